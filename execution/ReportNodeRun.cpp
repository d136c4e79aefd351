/*
 * Runs the report node by looking at its first parent. For a valid Zelto data or
 * optimisation-model parent, the inputs become text files whose paths, titles and protection flags
 * go together to the showSheets hook. Any other first parent, or none, sends the node to the
 * routine registered for the table display. So a run needs either the connected hook or that
 * registered routine, and without the one it needs it answers false.
 */
#include "execution/ReportNodeRun.h"

#include "execution/DataResultText.h"

#include <filesystem>

#include "execution/RunServices.h"
#include "model/CapType.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "system/Module1Util.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace execution::reporting {
namespace {

// The title of an input's sheet, by the rules of the table display.
std::string sheetTitle(qelNode& node, qelNode& parent, int32_t output) {
  const std::string outputName = parent.myIoMatchInfo->getMyOutputName(output);
  // The run position is used as an index without an offset. A negative value turns into a huge
  // size_t, so it fails the range check and falls back to the output name just like a position
  // past the end.
  if (parent.capType == nodekind::DataFolder) {
    const auto i = static_cast<size_t>(parent.folderElmsRunIter);
    return i < parent.folderElmsName.size() ? parent.folderElmsName[i] : outputName;
  }
  if (nodekind::isScriptKind(parent.capType)) return outputName;
  if (!parent.isVariableNOutput() && (parent.isData() || node.myIoMatchInfo->m_nInput == 1))
    return parent.captionN();
  return outputName;
}

}  // namespace

ReportNodeHooks& reportNodeHooks() {
  static ReportNodeHooks hooks;
  return hooks;
}

bool runPrintTableAndReport(qelNode& node, int16_t& setParFlg) {
  qelNode* first = node.getParent(1);
  if (first && first->isValid() && (first->isZeltoDataNode() || first->capType == nodekind::OptimisationModel))
    return runPrintTableAndReportCore(node);
  auto& routines = runServices().kindRoutines;
  // Looking up with find leaves the routine table unchanged when the kind is absent. A missing or
  // empty entry gives false and is never called.
  auto display = routines.find(nodekind::TableDisplay);
  return display != routines.end() && display->second && display->second(node, setParFlg);
}

bool runPrintTableAndReportCore(qelNode& node) {
  // The matching is cleared and redone first, because the loop takes the input count, parents and
  // output numbers from it.
  node.clearInputMatching();
  node.tryAutoNodeIOMatch();
  ReportSheets sheets;
  for (int i = 1; i <= node.myIoMatchInfo->m_nInput; ++i) {
    qelNode* parent = node.myIoMatchInfo->getParent(i);
    if (!parent || !parent->isValid()) continue;
    const int32_t output = node.myIoMatchInfo->getParentOutputNumber(i);
    const std::string temp = Module1::makeUniqTempPath(initGS::systemTemp, "txt");
    std::string path;
    if (parent->isData()) {
      path = dataNode::setDataResultToTextForTemporary(*parent, false, temp);
    } else {
      std::shared_ptr<NodeIOData> r = parent->getMyResult(output);
      if (!r) {
        nodeservice::prtMessage("[" + parent->captionN() + "] の結果を開けません。");
        return false;
      }
      path = r->getDataAsTextPath(temp, parent->getPrjFlow(), "", "", false, true);
    }
    if (path.empty()) {
      nodeservice::prtMessage("関数" + node.name + "の結果を開けません。");
      return false;
    }
    // The three vectors grow together, and only for an input that was turned into text, so one
    // index means the same sheet in all of them even when invalid parents were skipped.
    sheets.names.push_back(sheetTitle(node, *parent, output));
    sheets.paths.push_back(path);
    sheets.protectedFlags.push_back(parent->isData());
  }
  // Stays behind the loop, which still reads the parents' results; the early returns above do not
  // reach it.
  node.clearParentResultIfNeed();
  if (sheets.paths.empty()) {
    nodeservice::prtMessage("表示されるデータが存在しません。");
    return false;
  }
  qelNode* first = node.getParent(1);
  auto& show = reportNodeHooks().showSheets;
  if (!show || !show(node, sheets, first ? first->captionN() : std::string())) {
    nodeservice::prtMessage("関数" + node.name + "の結果を開けません。");
    return false;
  }
  if (first && first->isValid() && !first->saveResultToQdt) first->funForgetMyResult(false);
  return true;
}

void installReportNode() { runServices().kindRoutines[nodekind::Report38] = runPrintTableAndReport; }

}  // namespace execution::reporting
