#include "execution/WholeRun.h"

#include <algorithm>

#include "framework/RunEnd.h"
#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/WorkCopy.h"
#include "model/qelNode.h"

namespace execution {
namespace {

// Results that name a file of the dropped run are no results any more.
void forgetDropped(qelNode& node, const std::vector<std::string>& removed) {
  if (removed.empty()) return;
  NodeFlowWindow* flow = node.getPrjFlow();
  for (int j = 1; j <= node.myIoMatchInfo->m_nOutput; ++j) {
    std::shared_ptr<NodeIOData> r = node.getMyResult(j);
    if (!r || r->storedQdtPathName().empty()) continue;
    const std::string file = modTransDataFormat::resolveDataFilePath(r->storedQdtPathName(), flow);
    if (std::find(removed.begin(), removed.end(), file) != removed.end()) node.setMyResult(j, nullptr);
  }
  if (flow) flow->HasResult(node.key(), node.HasResult(), node.memoN());
}

}  // namespace

std::vector<std::string> outputPaths(qelNode& node) {
  std::vector<std::string> paths;
  if (!node.myIoMatchInfo || node.getSysWork().empty()) return paths;
  for (int j = 1; j <= node.myIoMatchInfo->m_nOutput; ++j) {
    const std::string name = node.myIoMatchInfo->getMyOutputName(j);
    for (const std::string& path : {node.myNodeQdtPathName(name), node.myNodeModelPathName(name),
                                    node.myNodeModelListPathName(name), node.myNodeTextPathName(name),
                                    node.myNodeZeltoDataPathName(name)})
      paths.push_back(path);
  }
  return paths;
}

bool runWholeOrNone(qelNode& node, const std::function<bool()>& routine) {
  // Whatever path of its files the routine hands out or follows, the run
  // writes into the work folder only: the saved project changes at a save.
  if (!workcopy::takeSavedDataIntoWork(node)) return false;
  runend::NodeRun run(node.captionN(), outputPaths(node));
  const bool kept = routine();
  if (kept)
    run.succeeded();
  else
    forgetDropped(node, run.drop());
  runend::step("run-told");
  return kept;
}

}  // namespace execution
