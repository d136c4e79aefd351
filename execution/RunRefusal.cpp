/*
 * Turns a write the disk refused during a node run into one message that names the node. The errno
 * found by takeRunRefusal can be handed to tellRefusedRun, while dropRefusedResults first lets go
 * of the node's own results and then ends in that same telling.
 */
#include "execution/RunRefusal.h"

#include "framework/RunFailure.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "system/RunResult.h"
#include "system/SystemPaths.h"

namespace execution::runRefusal {

int takeRunRefusal() {
  // The kept failure decides first; the run's result file is asked only when that failure holds no
  // refusal.
  runFailure::Kept failure = runFailure::takeKept();
  if (failure.refusal == 0 && !failure.text.empty()) nodeservice::prtMessage(failure.text);
  if (failure.refusal != 0) {
    platform::logFailure("a library run met a refused write: " + failure.text);
    return failure.refusal;
  }
  return initGS::runResultRefusal(initGS::runResultFilePath());
}

std::string refusalLine(const std::string& name, int refusal) {
  return nodeservice::refusedOutputLine(name, refusal);
}

bool tellRefusedRun(qelNode& node, int refusal, const std::string& detail) {
  platform::logFailure("the run of " + node.name + " met a refused write" + (detail.empty() ? "" : ": " + detail));
  nodeservice::prtMessage(refusalLine(node.name, refusal));
  node.clearParentResultIfNeed();
  return false;
}

bool dropRefusedResults(qelNode& node, int refusal) {
  for (int j = 1; j <= node.myIoMatchInfo->m_nOutput; ++j) {
    // The sheet goes before the slot is cleared, because its handle is read from the result.
    if (auto r = node.getMyResult(j))
      if (const int32_t handle = r->getDataSheetP()) modTransDataFormat::deleteDataSheet(handle);
    node.setMyResult(j, nullptr);
  }
  return tellRefusedRun(node, refusal);
}

}  // namespace execution::runRefusal
