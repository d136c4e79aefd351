// The work files of a node.  Every file of node k lives in the work folder of
// its flow window and is named "qelNode<k>." followed by an output name and
// an extension, or by an extension alone; the project renames them when it
// renumbers its nodes, so nothing else builds these names.
#include <algorithm>
#include <filesystem>

#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/clsInfoReader.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "system/Module2.h"

namespace {
// Name of the entry in the info file that holds the workbook's path. getExcelFilePath reads it and
// replaceExcelRefPath writes it, and existing info files carry it, so the text must not change.
const char* const kExcelEntry = "Excelファイル";
}

// Ends without a dot: key 7 in work folder /w gives "/w/qelNode7", and the callers add the rest.
// It is built from m_key at each call, so changing the key changes every path of the node at once.
std::string qelNode::nodeFilePrefix() const {
  std::string work = m_prjFlow ? m_prjFlow->getWorkPath() : std::string();
  return work + "/qelNode" + std::to_string(m_key);
}

// With key 7, output "out1" and extension "qdt" the name is qelNode7.out1.qdt. During run 3 over a
// folder's elements it becomes qelNode7.out1.elm3.qdt, provided elementPart is true, so the
// elements do not overwrite each other's files.
std::string qelNode::outputFilePath(const std::string& outputName, const std::string& ext, bool elementPart) const {
  std::string path = nodeFilePrefix() + "." + outputName;
  if (elementPart && folderElmsRunIter > 0) path += ".elm" + std::to_string(folderElmsRunIter);
  return path + "." + ext;
}

// ---------------------------------------------------------------- per output

std::string qelNode::myNodeQdtPathName(const std::string& outputName) const {
  // Tables, models and model lists get an element part on a data folder node alone; other nodes
  // keep one file per output whatever folderElmsRunIter says.
  return outputFilePath(outputName, "qdt", capType == nodekind::DataFolder);
}

std::string qelNode::myNodeModelPathName(const std::string& outputName) const {
  return outputFilePath(outputName, "mod", capType == nodekind::DataFolder);
}

std::string qelNode::myNodeModelListPathName(const std::string& outputName) const {
  return outputFilePath(outputName, "modlist", capType == nodekind::DataFolder);
}

std::string qelNode::myNodeTextPathName(const std::string& outputName) const {
  // Text files, like the dat files below, follow the opposite rule: every node but a data node
  // gets a file per element.
  return outputFilePath(outputName, "txt", !isData());
}

std::string qelNode::myNodeZeltoDataPathName(const std::string& outputName) const {
  return outputFilePath(outputName, "dat", !isData());
}

std::string qelNode::myNodeInfoPathName(const std::string& outputName) const {
  // The info file is shared by all elements of a folder run.
  return outputFilePath(outputName, "ifo", false);
}

// Gives a bare name without the work folder, unlike its neighbours. Key 7, index 2 and element 3
// give qelNode7.arg2.elm3.sbj.
std::string qelNode::myNodeSObjName(int index) const {
  std::string name = "qelNode" + std::to_string(m_key) + ".arg" + std::to_string(index);
  if (folderElmsRunIter > 0 && !isData()) name += ".elm" + std::to_string(folderElmsRunIter);
  return name + ".sbj";
}

// ---------------------------------------------------------------- per node

std::string qelNode::getMyInfoFullPath() const {
  // A node without outputs has no output name to build on, so a fixed name takes its place.
  if (myIoMatchInfo->m_nOutput < 1) return nodeFilePrefix() + ".noName.ifo";
  return myNodeInfoPathName(myIoMatchInfo->getMyOutputName(1));
}

std::string qelNode::myNodeQdtPathName1() const { return myNodeQdtPathName(myIoMatchInfo->getMyOutputName(1)); }
std::string qelNode::myNodeExpressionDefPathName() const { return nodeFilePrefix() + ".edf"; }
std::string qelNode::myNodeSDefPathName() const { return nodeFilePrefix() + ".sdf"; }
std::string qelNode::myNodeRDefPathName() const { return nodeFilePrefix() + ".rdf"; }
std::string qelNode::myNodeParPathName() const { return nodeFilePrefix() + ".par"; }
std::string qelNode::myNodeModuleIODefPathName() const { return nodeFilePrefix() + ".mio"; }
std::string qelNode::myNodeModulePathName() const { return nodeFilePrefix() + ".module"; }
std::string qelNode::myNodeWebDiagramPathName() const { return nodeFilePrefix() + ".wdg"; }
std::string qelNode::myNodeAddOnActiveFixDefPath() const { return nodeFilePrefix() + ".fix"; }
std::string qelNode::myNodeExcelBookPathName() const { return nodeFilePrefix() + ".xls"; }
std::string qelNode::myNodeZeltoFolderPathName() const { return nodeFilePrefix() + ".zelto"; }
std::string qelNode::myNodeZeltoModelDefPathName() const { return myNodeZeltoFolderPathName() + "/model.sbm"; }
std::string qelNode::myNodeZeltoLoadModulePathName() const {
  return myNodeZeltoFolderPathName() + "/load_module.exe";
}

std::string qelNode::myNodeLoopParameterPathName() const {
  // This file lies in the work folder of the module's own sub-project, not in that of the window
  // the node stands in, so without a loaded sub-project there is no path to give.
  if (capType != nodekind::Module || !m_module_project) return "";
  return m_module_project->getWorkPath() + "/thisModel.lpr";
}

std::string qelNode::scriptDefinitionPath() const {
  // An empty path tells the caller that this kind of node has no script definition.
  switch (capType) {
    case nodekind::Script: return myNodeExpressionDefPathName();
    case nodekind::SScript: return myNodeSDefPathName();
    case nodekind::RScript: return myNodeRDefPathName();
    default: return "";
  }
}

// ---------------------------------------------------------------- real results

std::string qelNode::realResultWalk(int i, bool dir) {
  // Follows output i back to the node that really produced it, stepping through nodes that only
  // pass results on. At each step i is an output number of the node being asked. An empty string
  // means that the chain is broken somewhere.
  switch (capType) {
    case nodekind::Module: {
      // Going into a module, the number stays the same: output 2 of the module is entry 2 of the
      // output node inside it.
      qelNode* out = m_module_project ? m_module_project->getModuleOutputNode() : nullptr;
      if (!out || !out->isValid()) return "";
      return out->realResultWalk(i, dir);
    }
    case nodekind::ModuleInput: {
      // Going out of a module, entry i of the input node is input i of the module node in the
      // outer window. The walk goes on at the parent bound there, with the number of the parent's
      // output that feeds it.
      qelNode* module = m_prjFlow ? m_prjFlow->getModuleNode() : nullptr;
      if (!module || !module->isValid()) return "";
      int32_t outputNo = module->myIoMatchInfo->getParentOutputNumber(i);
      qelNode* next = module->getParent(i);
      if (!next->isValid()) return "";
      return next->realResultWalk(outputNo, dir);
    }
    case nodekind::ModuleOutput:
    case nodekind::DataFolder: {
      // These nodes hand on what their input i receives, so the walk moves to that parent and
      // swaps i for the parent's output number. Input 1 fed by the parent's output 3 continues as
      // output 3.
      qelNode* next = myIoMatchInfo->getParent(i);
      if (!next || !next->isValid()) return "";
      return next->realResultWalk(myIoMatchInfo->getParentOutputNumber(i), dir);
    }
    default: {
      // The producing node ends the walk. For dir it answers with the project folder of the window
      // it stands in, which may be a module's sub-project rather than the one the walk began in.
      return platform::toSlashPath(dir ? (m_prjFlow ? m_prjFlow->getPrjPath() : std::string())
                                       : myNodeQdtPathName(myIoMatchInfo->getMyOutputName(i)));
    }
  }
}

std::string qelNode::getMyRealResultQdtPath(int i) { return realResultWalk(i, false); }
std::string qelNode::getMyRealResultDir(int i) { return realResultWalk(i, true); }

bool qelNode::getFolderElmPathList(std::vector<std::string>& vPath) {
  // Entries are 1-based like the element lists, with slot 0 empty; the max keeps a negative
  // sizeFolder from becoming a huge size.
  vPath.assign(static_cast<size_t>(std::max<int16_t>(sizeFolder, 0)) + 1, std::string());
  folderElmsRunIter = 1;
  // The member itself is the loop counter because myNodeQdtPathName1 reads it to put the element
  // part in the name; a local counter would give the same path for each element.
  for (; folderElmsRunIter <= sizeFolder; ++folderElmsRunIter)
    vPath[folderElmsRunIter] = modTransDataFormat::resolveDataFilePath(myNodeQdtPathName1(), m_prjFlow);
  return false;
}

// ---------------------------------------------------------------- spreadsheet nodes

std::string qelNode::getExcelFilePath() const {
  if (!isExcelIcon()) return "";
  clsInfoReader reader;
  // An info file that cannot be read gives the same empty answer as a node that is no spreadsheet
  // node.
  if (!reader.read_info_file(getMyInfoFullPath())) return "";
  return reader.get_full_content_by_name(kExcelEntry);
}

void qelNode::replaceExcelRefPath(const std::string& newPath) {
  const std::string info = getMyInfoFullPath();
  if (!platform::fileExists(info)) return;
  clsInfoReader reader;
  reader.read_info_file(info);
  reader.replace_content(kExcelEntry, newPath);
  // The changed text goes to a temporary file first, since the old info file is still the source
  // make_new_info works from; the result is then copied over it.
  const std::string temp = Module2::getTempFileName();
  if (temp.empty()) return;
  reader.make_new_info(info, temp);
  std::error_code ec;
  std::filesystem::copy_file(temp, info, std::filesystem::copy_options::overwrite_existing, ec);
}

bool qelNode::twoFilesEqContents(const std::string& oldOne, const std::string& newOne) {
  const bool a = platform::fileExists(oldOne), b = platform::fileExists(newOne);
  // Two absent files count as equal, and one absent file as a difference.
  if (!a && !b) return true;
  if (a != b) return false;
  auto x = platform::readTextLines(oldOne);
  auto y = platform::readTextLines(newOne);
  // Compares line by line. A file that exists but cannot be read counts as different, even if both
  // fail.
  return x && y && *x == *y;
}
