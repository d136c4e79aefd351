/*
 * Collects a node's outputs, graph pictures and inputs into one list, turns the list into three
 * delimited texts, and passes these to an automation object along with the node's caption, message
 * and definition file name. The reporting flag is held on disk as a marker file beside the info
 * file, not in the node. A blank icon extension yields an empty marker path, on which both setting
 * the flag and making the report return at once.
 */
#include "execution/Reporting.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "model/NodeFlowWindow.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "system/SystemInit.h"
#include "platform/TextCase.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace execution::reporting {
namespace {

bool startsWithNoCase(const std::string& text, const std::string& head) {
  return text.size() >= head.size() && platform::lowerAscii(text.substr(0, head.size())) == platform::lowerAscii(head);
}

std::string workOf(const NodeFlowWindow* flow) { return flow ? flow->getWorkPath() : std::string(); }

// The graph pictures "<info base>.graphResult*.bmp" beside the info file,
// in name order.
void graphPictures(const qelNode& node, ReportingList& list) {
  const fs::path info(node.getMyInfoFullPath());
  // Only the last extension is dropped: "qelNode12.ifo" gives the head "qelNode12.graphResult",
  // which keeps the pictures of other nodes in the folder out of the list.
  const std::string head = info.stem().string() + ".graphResult";
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a folder that is missing or can't be read ends the loop instead of
  // throwing, and the node simply has fewer pictures or none.
  for (fs::directory_iterator it(info.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file(ec) && startsWithNoCase(name, head) && platform::lowerAscii(it->path().extension().string()) == ".bmp")
      names.push_back(name);
  }
  // The order is by characters, not by number: "graphResult10" comes before "graphResult2".
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The entry's name is what follows the last dot of the stem, so "qelNode12.graphResult3.bmp"
    // is listed as "graphResult3".
    const std::string base = fs::path(name).stem().string();
    list.push_back({"Graph", base.substr(base.rfind('.') + 1), info.parent_path().string() + "/" + name});
  }
}

}  // namespace

ReportingHooks& reportingHooks() {
  static ReportingHooks hooks;
  return hooks;
}

std::string getReportingFilePath(const qelNode& node) {
  const std::string& ext = initGS::iconFileExtension;
  if (ext.find_first_not_of(' ') == std::string::npos) return "";
  const fs::path folder = fs::path(node.getMyInfoFullPath()).parent_path();
  // The extension is joined to ".for" without a separator: key 12 and extension "abc" give
  // "qelNode12.forabc".
  return folder.string() + "/qelNode" + std::to_string(node.key()) + ".for" + ext;
}

bool getReportingFG(const qelNode& node) { return platform::pathExists(getReportingFilePath(node)); }

void setReportingFlg(const qelNode& node, bool flag) {
  const std::string marker = getReportingFilePath(node);
  if (marker.empty()) return;
  std::error_code ec;
  if (flag) {
    // The unnamed stream creates an empty file and closes it at the end of the statement. The
    // check before it matters, since opening would truncate a marker that already has content.
    if (!fs::exists(marker, ec)) std::ofstream(marker, std::ios::binary);
  } else if (fs::exists(marker, ec)) {
    fs::remove(marker, ec);
  }
}

void getAllReportingResultFileListOneItem(qelNode& node, int outputIndex, const std::string& kind, bool withCaption,
                                          ReportingList& list) {
  std::string name = node.myIoMatchInfo->getMyOutputName(outputIndex);
  if (withCaption) name += "." + node.captionN();
  list.push_back({kind, name, node.getMyRealResultQdtPath(outputIndex)});
}

void getAllReportingFileList(qelNode& node, ReportingList& list) {
  for (int i = 1; i <= node.myIoMatchInfo->m_nOutput; ++i)
    getAllReportingResultFileListOneItem(node, i, "Result", false, list);
  graphPictures(node, list);
  for (int i = 1; i <= node.myIoMatchInfo->m_nInput; ++i) {
    qelNode* parent = node.myIoMatchInfo->getParent(i);
    if (!parent || !parent->isValid()) continue;
    // An input is listed under its parent's output name and caption, with the parent's result
    // path, so the entry points to the parent's file and not to a copy.
    getAllReportingResultFileListOneItem(*parent, node.myIoMatchInfo->getParentOutputNumber(i), "Input", true, list);
  }
}

ReportingTexts reportingTexts(const ReportingList& list, const std::string& rootWork, const std::string& delimiter) {
  ReportingTexts t;
  const std::string prefix = rootWork + "/";
  for (const ReportingItem& item : list) {
    // With the root "C:/work" (7 characters), paths of up to 8 characters are dropped, which
    // covers an empty path and the bare folder "C:/work/". The test comes before the split by
    // kind, so it applies to graphs too.
    if (item.path.size() <= rootWork.size() + 1) continue;
    if (item.kind == "Graph") {
      t.graphs += item.name + delimiter + item.path + "\r";
      continue;
    }
    // A path outside the top-level work folder stays whole.
    const std::string path = item.path.compare(0, prefix.size(), prefix) == 0 ? item.path.substr(prefix.size())
                                                                              : item.path;
    (item.kind == "Input" ? t.inputs : t.results) += item.name + delimiter + path + "\r";
  }
  t.graphs = platform::trimBlanks(t.graphs);
  t.results = platform::trimBlanks(t.results);
  t.inputs = platform::trimBlanks(t.inputs);
  return t;
}

void makeReportingFile(qelNode& node) {
  const std::string marker = getReportingFilePath(node);
  if (marker.empty()) return;
  // This folder, from the root flow, shortens the result and input paths; SetRootPath below is
  // given the folder of the node's own flow instead.
  const std::string rootWork = workOf(node.get_root_prjFlow());
  automation::ObjectPtr writer = automation::createObject(kWriterProgId);
  if (!writer) return;
  automation::tryCall(writer, "SetRootPath", {workOf(node.getPrjFlow())});

  const std::string markerBase = fs::path(marker).stem().string();
  std::string message;
  if (auto& m = reportingHooks().reportingMessage) message = m(node.getPrjFlow(), node);
  // The expression definition wins over the S definition, and the info file serves when neither
  // exists. Only the file name is handed over, without its folder.
  std::string definition = node.getMyInfoFullPath();
  if (platform::pathExists(node.myNodeExpressionDefPathName()))
    definition = node.myNodeExpressionDefPathName();
  else if (platform::pathExists(node.myNodeSDefPathName()))
    definition = node.myNodeSDefPathName();
  definition = fs::path(definition).filename().string();

  ReportingList list;
  getAllReportingFileList(node, list);
  // Must be read before the texts are built, as it goes into each of their lines. It stays empty
  // when the writer offers none or the conversion throws, and name and path then follow each other
  // directly.
  std::string delimiter;
  if (auto d = automation::tryGet(writer, "delimiter")) {
    try {
      delimiter = d->toString();
    } catch (...) {
      platform::logCaught("reading the report delimiter; the default stays");
    }
  }
  const ReportingTexts t = reportingTexts(list, rootWork, delimiter);
  automation::tryCall(writer, "OutputIconOption",
                      {markerBase, node.captionN(), message, definition, t.graphs, t.results, t.inputs,
                       kTableRowLimit, false});
  writer.reset();
}

}  // namespace execution::reporting
