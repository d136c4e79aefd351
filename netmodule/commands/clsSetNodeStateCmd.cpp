/*
 * Swaps a node's state labels for a new list while the node is cut off from its children. SetArg
 * checks the list, then Run unlinks the children, calls relabel, clears the evidence, notifies the
 * project and links the children again. A failure on the way also restores the links before it is
 * passed on.
 */
#include "netmodule/commands/clsSetNodeStateCmd.h"

#include <algorithm>
#include <set>

#include "bnengine/com/ErrorInfo.h"
#include "bnengine/com/MessageTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/settings/modCVError.h"

namespace cvmodule {
namespace {

constexpr int kMsgTooFewStates = 108;  // "状態の数は 2 以上である必要があります"

}  // namespace

void clsSetNodeStateCmd::SetArg(const std::string& PrjName, const std::string& NdName,
                                const std::vector<std::string>& newStates) {
  prj_ = cmdsupport::findProject(PrjName);
  node_ = cmdsupport::findNode(prj_, NdName);
  // The checks come before newStates_ is assigned, so a refused list is never stored.
  if (newStates.size() < 2) cmdsupport::failWith(kMsgTooFewStates);
  std::set<std::string> seen;
  for (const std::string& label : newStates)
    if (!seen.insert(label).second)
      modCVError::raiseAppError(2, cvapi::formatMessage(cvapi::kMsgDuplicateState, {label}), "");
  newStates_ = newStates;
}

std::string clsSetNodeStateCmd::Desc() {
  return commandDesc({"SetNodeState", prj_->name(), cmdsupport::nodeName(node_), "..."});
}

// Works in four steps: park the changing labels, drop surplus states, write the final labels,
// append new states. From {a, b, c} to {b, a}, a and b become ~0 and ~1, c is removed, then the
// two states are named b and a.
void clsSetNodeStateCmd::relabel() {
  int32_t old = 0;
  checkHr(node_->get_NumberOfStates(&old));
  const int32_t wanted = static_cast<int32_t>(newStates_.size());
  const int32_t common = std::min(old, wanted);
  std::vector<std::string> labels(static_cast<size_t>(old));
  for (int32_t i = 0; i < old; ++i) checkHr(node_->get_StateLabel(i, &labels[static_cast<size_t>(i)]));

  // Every label that changes first takes a label no state holds or will hold.
  std::set<std::string> taken(labels.begin(), labels.end());
  // Both old and new labels count as taken. If one of them is already "~0", parking starts at
  // "~1".
  taken.insert(newStates_.begin(), newStates_.end());
  int32_t free = 0;
  for (int32_t i = 0; i < common; ++i) {
    if (labels[static_cast<size_t>(i)] == newStates_[static_cast<size_t>(i)]) continue;
    std::string parked;
    do parked = "~" + std::to_string(free++);
    while (taken.count(parked));
    taken.insert(parked);
    checkHr(node_->put_StateLabel(i, parked));
  }
  // Surplus states go from the end, so the indexes below common stay valid. This precedes the
  // final labels because a removed state may hold one of them: in {a, b, c} to {c, b}, the old c
  // must go first.
  for (int32_t count = old; count > wanted; --count) {
    int32_t now = 0;
    checkHr(node_->get_NumberOfStates(&now));
    checkHr(node_->RemoveState(now - 1));
  }
  for (int32_t i = 0; i < common; ++i)
    if (labels[static_cast<size_t>(i)] != newStates_[static_cast<size_t>(i)])
      checkHr(node_->put_StateLabel(i, newStates_[static_cast<size_t>(i)]));
  for (int32_t i = old; i < wanted; ++i) checkHr(node_->AddState(newStates_[static_cast<size_t>(i)]));
}

void clsSetNodeStateCmd::Run() {
  writeStartLine();
  std::shared_ptr<cvapi::CNodeCollection> children;
  // The same list serves for unlinking and relinking, so the code relies on it keeping its items
  // while DisconnectNodes runs.
  checkHr(node_->get_Children(&children));
  const NetworkPtr net = prj_->Network();
  // Counts finished disconnects only, so the handler relinks exactly those children and not the
  // one whose call failed.
  size_t unlinked = 0;
  try {
    for (const auto& child : children->items()) {
      checkHr(net->DisconnectNodes(node_, child));
      ++unlinked;
    }
    relabel();
    checkHr(node_->ClearEvidence());
    prj_->NotifyUpdateNodeState(node_);
  } catch (...) {
    // No link is lost: the children unlinked so far are linked again before
    // the failure passes on.
    for (size_t i = 0; i < unlinked; ++i) net->ConnectNodes(node_, children->items()[i]);
    // Relinking may have set error information of its own; the caller should see the failure that
    // is rethrown.
    cvapi::clearErrorInfo();
    throw;
  }
  for (const auto& child : children->items()) checkHr(net->ConnectNodes(node_, child));
  writeEndLine("SetNodeState");
}

}  // namespace cvmodule
