#include "execution/WholeRun.h"

#include <algorithm>
#include <memory>

#include "framework/NodeRunEnd.h"
#include "model/DataFormatLink.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/WorkCopy.h"
#include "model/qelNode.h"
#include "platform/Paths.h"

namespace execution {
namespace {

using Results = std::vector<std::shared_ptr<NodeIOData>>;

Results resultsOf(qelNode& node) {
  const int n = node.myIoMatchInfo ? node.myIoMatchInfo->m_nOutput : 0;
  Results results(n + 1);
  for (int j = 1; j <= n; ++j) results[j] = node.getMyResult(j);
  return results;
}

// True when the result names one of the run's output files (its table or
// its text) that is not there.
bool namesAGoneOutput(const NodeIOData& r, const std::vector<std::string>& outputs, NodeFlowWindow* flow) {
  std::vector<std::string> files;
  if (!r.storedQdtPathName().empty())
    files.push_back(modTransDataFormat::resolveDataFilePath(r.storedQdtPathName(), flow));
  if (!r.getTxtPathName().empty()) files.push_back(r.getTxtPathName());
  return std::any_of(files.begin(), files.end(), [&](const std::string& file) {
    return std::find(outputs.begin(), outputs.end(), file) != outputs.end() && !platform::fileExists(file);
  });
}

// What a run not kept leaves, whether its routine answered false or threw:
// the files it made go (all of the outputs when it changed an earlier one),
// the node holds the results it had before the run, less any naming an
// output that is gone, and its mark shows what it holds.
void leaveAsBefore(qelNode& node, nodeRunEnd::NodeRun& run, const std::vector<std::string>& outputs,
                   const Results& before) {
  const bool removed = !run.drop().empty();
  NodeFlowWindow* flow = node.getPrjFlow();
  const Results left = resultsOf(node);
  bool changed = removed;
  for (int j = 1; j < static_cast<int>(before.size()); ++j) {
    std::shared_ptr<NodeIOData> r = before[j];
    if (r && namesAGoneOutput(*r, outputs, flow)) r = nullptr;
    if (j < static_cast<int>(left.size()) && left[j] == r) continue;
    node.setMyResult(j, r);
    changed = true;
  }
  if (changed && flow) flow->HasResult(node.key(), node.HasResult(), node.memoN());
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
  const std::vector<std::string> outputs = outputPaths(node);
  const Results before = resultsOf(node);
  nodeRunEnd::NodeRun run(node.captionN(), outputs);
  bool kept = false;
  try {
    kept = routine();
  } catch (...) {
    leaveAsBefore(node, run, outputs, before);
    throw;
  }
  if (kept)
    run.succeeded();
  else
    leaveAsBefore(node, run, outputs, before);
  nodeRunEnd::step("run-told");
  return kept;
}

}  // namespace execution
