// The project definition file: writing in format "2.2" and reading formats
// "1.2", "1.3" and "2.2".
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "model/NodeIOText.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/ProjectFolder.h"
#include "model/ProjectServices.h"
#include "model/RLanguage.h"
#include "model/Ver21NodeContents.h"
#include "model/qelNodeVer21.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Variant.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/StartUpHooks.h"
#include "system/SystemParameters.h"
#include "system/initGSUtil.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace {

// The lines definitionText and saveProj put together end in CR LF; nextLine takes the CR off again
// when they are read.
const char* const kEol = "\r\n";
const char* const kTargetLabel = "m_externalExcelTargetNodeKey =";
const char* const kEditorLabel = "m_editorPathForZelto =";

// Gives false only when no line is left; an empty line is a success with empty text, so callers
// can tell the two apart. Texts with LF or CR LF line ends read the same.
bool nextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// The line (from 1) of `text` that the reading of `in` stopped in: the last
// one read, or the last one of the text when the reading met its end.
size_t lineReached(const std::string& text, std::istream& in) {
  // A getline that met the end leaves the stream failed, and tellg on a failed stream gives -1.
  // Clearing the state first lets it report the real position.
  in.clear();
  const std::streamoff at = in.tellg();
  const size_t end = at < 0 ? text.size() : std::min(text.size(), static_cast<size_t>(at));
  size_t line = static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
  // A text (or a reading) that ends without a line end is within one more.
  if (end > 0 && text[end - 1] != '\n') ++line;
  return std::max<size_t>(line, 1);
}

// For lines the format cannot do without. readTrailingLines uses nextLine instead, as its lines
// may be absent.
std::string requireLine(std::istream& in) {
  std::string line;
  if (!nextLine(in, line)) throw std::runtime_error("プロジェクトの定義が途中で終わっています");
  return line;
}

}  // namespace

// The text is made in full before either file is removed, so an exception while it is built leaves
// both files alone. The renumbering inside definitionText is not taken back when a write fails:
// the project then keeps its new keys although false is returned. The version file is written
// first, and the first failure ends the loop.
bool qelProject::saveProj(bool copyFromWorkToUserProj, ProjectFlow& tPrj, std::string* failure) {
  (void)copyFromWorkToUserProj;
  const std::string work = tPrj.getWorkPath();
  const std::string text = definitionText(tPrj);
  const std::pair<std::string, std::string> files[] = {
      {work + "/" + Module2::getVersionNumberFileName(), Module1::getSystemVersionNumber() + kEol},
      {work + "/projDefFile.txt", text}};
  for (const auto& [path, bytes] : files) {
    // The error code is not looked at, because a file that does not exist yet is no obstacle; the
    // overload that takes it also keeps remove from throwing.
    std::error_code ec;
    fs::remove(path, ec);  // a file linked into the project folder stays as it was
    if (const int error = platform::writeWholeFile(path, bytes)) {
      if (failure) *failure = platform::writeFailureText(path, error);
      return false;
    }
  }
  return true;
}

// Changes the project as well as describing it: after the call the keys and the external target
// key are the renumbered ones. The target is held as a node across renumber because its old key
// may by then belong to another node.
std::string qelProject::definitionText(ProjectFlow& tPrj) {
  qelNode* target = getExternalTargetNode();
  renumber(tPrj);
  std::ostringstream out;
  // The readers take this count as the number of node blocks that follow. It covers the keys up to
  // m_nKey while only valid nodes write a block, so the two agree only because renumber has closed
  // the gaps first.
  out << nodeiotext::printNumber(m_nKey) << kEol;
  for (int k = 1; k <= m_nKey; ++k) {
    qelNode* nd = getNode(k);
    if (nd->isValid()) nd->dumpToFile(out);
  }
  // Has to come before the target line is printed, since it puts the node's new key into
  // m_externalTargetKey. A target that is no longer valid is dropped.
  setExternalTargetNode(target && target->isValid() ? target : nullptr);
  out << kTargetLabel << kEol << nodeiotext::printNumber(m_externalTargetKey) << kEol;
  out << kEditorLabel << kEol << m_editorForZelto << kEol;
  return out.str();
}

void qelProject::prepareWorkFolder(ProjectFlow& prj) {
  projectfolder::prepareWorkFolder(prj.getWorkPath(), prj.getPrjPath());
}

// The project is cleared before anything is checked, so a refused folder does not leave the
// previous flow in place. The folder is prepared next, because both the definition and the version
// number are read from the work folder.
bool qelProject::loadProj(ProjectFlow& prj) {
  ClearProj();
  prepareWorkFolder(prj);
  const std::string work = prj.getWorkPath();
  const std::string defFile = work + "/projDefFile.txt";
  if (!platform::fileExists(defFile)) {
    nodeservice::prtMessage(name + "はプロジェクトではありません。");
    nodeservice::prtMessage("  work_directory=" + work);
    platform::msgBox("「" + defFile + "」が存在しません", platform::vbOKOnly, "Kobix Studio");
    return false;
  }
  if (nodeservice::getProductKind() == 2) {
    if (auto& clean = projectServices().cleanModelCompiler) clean();
  }
  const std::string version = platform::trimBlanks(Module2::readVersionNumber(work));
  auto text = platform::readTextFile(defFile);
  const std::string all = text ? *text : std::string();
  std::istringstream in(all);
  try {
    // The version must match exactly after trimming. Another one falls through to the last return
    // and gives false without an exception.
    if (version == "1.2") return readProjectV12(prj, in);
    if (version == "1.3") return readProjectV13(prj, in);
    if (version == "2.2") return readProjectV22(prj, in);
  } catch (const std::exception& e) {
    // Named by the project's own file (the work folder's copy is the
    // workbench's) and the line the reading stopped at.
    const std::string own = prj.getPrjPath().empty() ? defFile : prj.getPrjPath() + "/projDefFile.txt";
    throw std::runtime_error(own + "の" + std::to_string(lineReached(all, in)) + "行目を読めません(" + e.what() + ")");
  }
  return false;
}

// Counting restarts at 0 so that the i-th block gets key i. The parent numbers stored in the
// blocks are such keys, so a skipped or reordered block would link the wrong nodes.
void qelProject::readNodes(ProjectFlow& prj, std::istream& in, int n) {
  m_nKey = 0;
  for (int i = 0; i < n; ++i) {
    qelNode* nd = allocNode();
    nd->setPrjFlow(&prj);
    nd->readFromFile(in);
    // Marks the stored number as used so that it is not handed out again. A 0 must not be passed
    // on, as newSgrFileNum would take it as a request for a free number.
    if (nd->sgrFileNum > 0) newSgrFileNum(nd->sgrFileNum);
  }
}

// Runs only after all n nodes exist, since a parent may have a higher key than its child. A node 3
// that lists parents 1 and 5 has its keys copied as {1, 5}, its count set to 0, and is then
// attached to node 1 and node 5 through putMe.
void qelProject::linkNodes(int n) {
  for (int k = 1; k <= n; ++k) {
    qelNode* nd = getNode(k);
    const int a = nd->nParent;
    std::vector<int16_t> keys;
    for (int j = 1; j <= a; ++j) keys.push_back(nd->getParentNo(j));
    nd->nParent = 0;
    for (int16_t key : keys) nd->putMe(getNode(key), qelNode::emptyNode(), false);
  }
}

// Each value stands below a label line, which is read and dropped without being compared. Lines
// that are missing leave target 0 and no editor, and a target that cannot be parsed is logged, so
// the nodes already read are still kept.
void qelProject::readTrailingLines(std::istream& in) {
  m_externalTargetKey = 0;
  m_editorForZelto.clear();
  try {
    std::string line;
    if (!nextLine(in, line) || !nextLine(in, line)) return;
    m_externalTargetKey = static_cast<int16_t>(nodeiotext::parseNumberLine(line));
    if (!nextLine(in, line) || !nextLine(in, line)) return;
    m_editorForZelto = line;
    // A path that does not exist on this machine is forgotten.
    if (!platform::fileExists(m_editorForZelto)) m_editorForZelto.clear();
  } catch (...) {
    platform::logCaught("reading the editor line of the project file");
  }
}

bool qelProject::readProjectV22(ProjectFlow& prj, std::istream& in) {
  const int n = static_cast<int>(nodeiotext::parseNumberLine(requireLine(in)));
  // Keys are int16_t, so 32767 is the highest count they can number.
  if (n < 0 || n > 32767) throw std::runtime_error("アイコンの数が範囲を超えています");
  readNodes(prj, in, n);
  linkNodes(n);
  // Done in a pass of its own after linkNodes, when the parent lists of all nodes are complete.
  for (int k = 1; k <= n; ++k) getNode(k)->myIoMatchInfo->setParentNodeFromParentSeq();
  readTrailingLines(in);
  const std::string data = prj.getWorkPath() + "/_Data";
  if (platform::folderExists(data)) initGS::clearAttributesTree(data);
  return true;
}

bool qelProject::readProjectV12(ProjectFlow& prj, std::istream& in) {
  const int n = static_cast<int>(nodeiotext::parseNumberLine(requireLine(in)));
  if (n < 0 || n > 32767) throw std::runtime_error("アイコンの数が範囲を超えています");
  readNodes(prj, in, n);
  linkNodes(n);
  // The trailing lines are not read for this format, so both values are set here.
  m_externalTargetKey = -1;
  m_editorForZelto.clear();
  const std::string results = prj.getWorkPath() + "/projSplusResult.sdd";
  // A value above 0 means the results could not be restored. Without the hook, a stored result
  // file gives 1 and the load returns false; without hook and file, r stays 0 and the load
  // succeeds. The nodes are already in place either way.
  int r = 0;
  if (auto& call = startUpHooks::hooks().callSCommand) {
    r = call("kbxLoadAllSplusResults(" + rlang::stringLiteral(results) + ")");
  } else if (platform::fileExists(results)) {
    r = 1;  // S-PLUS is not there to restore the stored results
  }
  if (r <= 0) return true;
  platform::msgBox("Sの計算結果を復元できませんでした", platform::vbOKOnly);
  return false;
}

bool qelProject::readProjectV13(ProjectFlow& prj, std::istream& in) {
  initGS::showSplashMsg();
  m_nKey = 0;
  int n = 0;
  // This format begins with two folder lines before the count. If one of the three is missing or
  // the count cannot be converted, the project is read as having no nodes.
  try {
    Module1::lastOpenFolder = requireLine(in);
    Module1::lastSaveFolder = requireLine(in);
    n = automation::Variant(requireLine(in)).toInt();
  } catch (...) {
    n = 0;
  }

  // Every block is read into a staging record beside its new node.  A block
  // that cannot be read ends the reading: what follows it cannot be found
  // again, so only the nodes before it are kept.
  std::vector<std::unique_ptr<qelNodeVer21>> old;
  bool complete = true;
  for (int i = 1; i <= n; ++i) {
    qelNode* nd = allocNode();
    nd->setPrjFlow(&prj);
    auto v = std::make_unique<qelNodeVer21>();
    v->setKey(nd->key());
    v->setPrjFlow(&prj);
    try {
      v->readFromFile(in, *nd);
    } catch (...) {
      // Emptying the node and giving its key back keeps m_nKey equal to the number of staged
      // records. If block 5 fails, m_nKey returns to 4 and nodes 1 to 4 remain.
      nd->clearInfo();
      --m_nKey;
      nodeservice::prtMessage("プロジェクト定義ファイルの " + std::to_string(i) +
                              " 番目のノードを読み込めませんでした。以降のノードは読み込みません。");
      complete = false;
      break;
    }
    if (v->sgrFileNum > 0) newSgrFileNum(v->sgrFileNum);
    old.push_back(std::move(v));
  }

  const int read = static_cast<int>(old.size());
  // Slot 0 is a filler so that a record's position equals its node's key and the parent numbers
  // can be used as indexes.
  std::vector<qelNodeVer21*> list{nullptr};
  for (auto& v : old) list.push_back(v.get());
  for (auto& v : old) v->restoreQelNodeMember(list, read);
  for (auto& v : old) {
    // The listed count is taken before nParent is set to 0, as the links are built anew. Parents
    // beyond the records read are left out: with 4 records, a parent number 5 is skipped.
    const int listed = v->listedParentCount();
    v->nParent = 0;
    for (int j = 1; j <= listed; ++j) {
      const int16_t pos = v->getMyParentNo(j);
      if (pos >= 1 && pos <= read) v->putMe(list[pos], nullptr);
    }
  }
  // The contents move to the nodes only now, after the staged records have been restored and
  // linked among themselves; linkNodes then builds the links between the real nodes.
  for (int k = 1; k <= read; ++k) {
    Ver21NodeContents contents = list[k]->contents();
    getNode(k)->setContentsFromVer21(contents);
  }

  linkNodes(read);
  for (int k = 1; k <= read; ++k) getNode(k)->myIoMatchInfo->setParentNodeFromParentSeq();
  if (complete) {
    readTrailingLines(in);
  } else {
    // The stream stopped inside an unreadable block, so the lines after it cannot be taken for the
    // trailing ones.
    m_externalTargetKey = 0;
    m_editorForZelto.clear();
  }
  const std::string data = prj.getWorkPath() + "/_Data";
  if (platform::folderExists(data)) initGS::clearAttributesTree(data);
  initGS::hideSplashMsg();
  return true;
}

// The node gets the next new key, not the one it had when it was deleted, and the caller has to
// connect it again. A read failure passes on to the caller after the node is emptied.
qelNode* qelProject::undoDeletedNode(ProjectFlow& prj, std::istream& in) {
  qelNode* nd = allocNode();
  nd->setPrjFlow(&prj);
  try {
    nd->readFromFile(in);
  } catch (...) {
    // A block that cannot be read leaves no half-read node in the project.
    nd->clearInfo();
    throw;
  }
  if (nd->sgrFileNum > 0) newSgrFileNum(nd->sgrFileNum);
  // The restored node comes back without its links.
  nd->nParent = 0;
  nd->setParentNoList({});
  // Called with the parent list already empty, so that the matching information follows the
  // removed links.
  nd->myIoMatchInfo->setParentNodeFromParentSeq();
  return nd;
}
