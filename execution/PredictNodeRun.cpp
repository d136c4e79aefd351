/*
 * Runs a prediction node through its dialog and turns the dialog's call record into the node's
 * result sheets. runPredict refuses fewer than two inputs, connects the node-run server, loads the
 * parameters into the dialog, then shows it or runs it directly. On success takeOutputs brings the
 * output list in line before it fills the results, because names, results and handles are paired
 * by position. A null form marks a dialog already released, and the run then counts as failed.
 */
#include "execution/PredictNodeRun.h"

#include <filesystem>
#include <memory>

#include "execution/MethodRun.h"
#include "execution/NodeDialogInterface.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "model/CapType.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/OpenPrjFlows.h"
#include "system/RunResult.h"
#include "system/SystemPaths.h"

namespace execution::predictNode {
namespace {

constexpr int32_t kKind = nodekind::Prediction;

// Nulls the caller's pointer, so a second release does nothing; runPredict relies on this when a
// failed run has already released the form.
void release(nodedlg::NodeDialog*& form) {
  if (!form) return;
  if (auto& releaseForm = methodRunServices().releaseNodeForm) releaseForm(kKind, form);
  form = nullptr;
}

void showModal(qelNode& node, nodedlg::NodeDialog& form) {
  Module1::showNodePrjFlow(&node);
  if (auto& show = methodRunServices().showModal) show(form);
}

// The ".pre" file beside the info file: its last three characters replaced.
std::string preFileOf(const std::string& info) {
  // "model.prm" gives "model.pre"; a path shorter than three characters comes back unchanged.
  return info.size() >= 3 ? info.substr(0, info.size() - 3) + "pre" : info;
}

// Order counts: the same names in another order are a change. Outputs are numbered from 1, names
// from 0.
bool sameOutputs(const qelNode& node, const std::vector<std::string>& names) {
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  if (static_cast<int>(names.size()) != io.m_nOutput) return false;
  for (int i = 1; i <= io.m_nOutput; ++i)
    if (io.getMyOutputName(i) != names[i - 1]) return false;
  return true;
}

// No outputs; with the flag every child's input matching is cleared.
void clearOutputMatching(qelNode& node, bool clearChildren) {
  node.myIoMatchInfo->setIOInfoOutput({});
  if (!clearChildren) return;
  for (qelNode* child : node.getChildNode())
    if (child->isValid()) child->clearInputMatching();
}

// One more output of that name, and a result slot for it; with the flag
// the children are matched again.
void addOutputResult(qelNode& node, const std::string& name, bool tryChildren) {
  node.myIoMatchInfo->addOutputArg(name, false);
  node.redimMyResult();
  if (tryChildren) node.tryChildrenAutoNodeIOMatch();
}

// Step 5 on success: the new outputs and their results.  The errno of a
// result table the disk refused, else 0.
int takeOutputs(qelNode& node, const DllCallRec& record, const std::vector<std::string>& names) {
  // Decided before the list is replaced, since afterwards the names would match and the children
  // would not be matched again.
  const bool changed = !sameOutputs(node, names);
  if (changed) {
    // Children are left alone here and in the loop, so they are matched once at the end, when the
    // results are in place.
    clearOutputMatching(node, false);
    for (const auto& name : names) addOutputResult(node, name, false);
  }
  std::vector<std::shared_ptr<NodeIOData>> results;
  for (size_t i = 0; i < names.size(); ++i) results.push_back(std::make_shared<NodeIOData>());
  node.setResultFromArray(static_cast<int>(names.size()), results);

  // The call record's handles, one per output while they last.
  const auto& handles = record.lngArgs;
  // The recorded length is held between 0 and the handles present: length 3 with two handles gives
  // 2, length -1 gives 0.
  const size_t nHandles = std::min(handles.size(), static_cast<size_t>(std::max<int>(0, record.lngLen)));
  int refusal = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    NodeIOData& r = *results[i];
    const std::string qdt = node.myNodeQdtPathName(names[i]);
    r.setDataSheetP(0);
    // An output with no handle, or a zero one, refers to its qdt file by path instead of a sheet.
    const int32_t handle = i < nHandles ? handles[i] : 0;
    if (handle != 0) {
      r.setDataSheetP(handle);
      // After the first refusal no further sheet is written, but later outputs still receive their
      // handles.
      if (node.saveResultToQdt && refusal == 0) r.getDataAsQdtPath(qdt, node.getPrjFlow(), &refusal);
    } else {
      r.setQdtPathName(qdt);
    }
  }
  if (changed) node.tryChildrenAutoNodeIOMatch();
  return refusal;
}

}  // namespace

bool runPredict(qelNode& node, int16_t& setParFlg) {
  if (node.myIoMatchInfo->m_nInput < 2) {
    nodeservice::prtMessage("予測への入力は最低２つを選択して下さい");
    return false;
  }
  std::error_code ec;
  std::filesystem::remove(initGS::runResultFilePath(), ec);
  connection::connectDllRunNode();

  auto& get = methodRunServices().getNodeForm;
  nodedlg::NodeDialog* form = get ? get(kKind, setParFlg > 0) : nullptr;
  // Both pointers name the same dialog object, so predict must not be used once form is released.
  auto* predict = dynamic_cast<PredictionNodeDialog*>(form);
  if (!predict) {
    release(form);
    return false;
  }
  // Set before loading, which binds the inputs of this node.
  form->myQelnode = &node;
  const std::string info = node.getMyInfoFullPath();
  if (!predict->loadPrediction(info, false)) {
    release(form);
    return false;
  }

  // A positive flag forces the dialog open; otherwise an existing info or ".pre" file lets the
  // node run without showing it.
  if (setParFlg > 0) {
    showModal(node, *form);
  } else if (platform::fileExists(info) || platform::fileExists(preFileOf(info))) {
    if (!form->run(false)) release(form);
  } else {
    showModal(node, *form);
    node.setPar = true;  // the node now runs in parameter mode
  }

  bool success = false;
  if (form) {
    success = predict->runSucceeded();
    const int refusal = success ? takeOutputs(node, form->callRecord(), predict->outputNames()) : 0;
    if (refusal != 0) success = runRefusal::dropRefusedResults(node, refusal);
  }
  // The flow is told after failed runs too, but not after the early returns above.
  if (NodeFlowWindow* flow = node.getPrjFlow()) flow->HasResult(node.key(), node.HasResult(), node.memoN());
  release(form);
  return success;
}

void install() { runServices().kindRoutines[kKind] = runPredict; }

}  // namespace execution::predictNode
