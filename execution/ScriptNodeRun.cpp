// The node side of a script node run: the parents' results collected, the
// hidden script editor's run, the results kept and the parents' sheets freed.
#include "execution/ScriptNodeRun.h"

#include <memory>

#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunRefusal.h"
#include "execution/RunServices.h"
#include "execution/SplusNodeRun.h"
#include "execution/modSplus.h"
#include "model/CapType.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"

namespace execution::scriptNode {

namespace {

using nodeservice::prtMessage;
namespace nk = nodekind;

}  // namespace

ScriptEditorHooks& scriptEditorHooks() {
  static ScriptEditorHooks hooks;
  return hooks;
}

bool runScriptNode(qelNode& node, int16_t& /*setParFlg*/) {
  const bool sScript = node.capType == nk::SScript;
  if (sScript && !modSplus::splusIsAlive()) {
    prtMessage(splusNode::kNoSplus);
    return false;
  }
  connection::connectDllRunNode();
  modSplus::captureSError(node.name, true);
  std::vector<std::shared_ptr<NodeIOData>> pResult;
  if (!nodeRun::collectParentResult(node, pResult, node.capType == nk::Script ? "kbx" : "all", true)) return false;
  pResult.resize(node.myIoMatchInfo->m_nInput);  // one per input, in input order
  const std::string name = node.captionN();

  prtMessage("スクリプト(" + name + ")が開始...");
  // A hidden script editor loads the node's definition and runs it.
  std::vector<std::shared_ptr<NodeIOData>> results;
  auto& runHidden = scriptEditorHooks().runHidden;
  bool ok = runHidden && runHidden(node, pResult, results);
  prtMessage("スクリプト(" + name + ")の実行が終了しました。");
  // Results are made anew once the run got as far as making them.
  const bool remade = !results.empty();

  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  NodeFlowWindow* flow = node.getPrjFlow();
  if (remade) {
    // A failed run keeps none of the sheets it made: a node with only some
    // of its outputs would count as run.
    for (int j = 1; j <= io.m_nOutput; ++j)
      node.setMyResult(j, ok && j < static_cast<int>(results.size()) ? results[j] : nullptr);
  }
  if (ok && sScript && !splusNode::saveSScriptOutputs(node)) {
    ok = false;
  } else if (ok && node.saveResultToQdt && !sScript) {
    // A result the disk refused is told in the node's one line, and the run
    // keeps none of its results.
    int refusal = 0;
    for (int j = 1; j <= io.m_nOutput && refusal == 0; ++j)
      if (auto r = node.getMyResult(j)) r->getDataAsQdtPath(node.myNodeQdtPathName(io.getMyOutputName(j)), flow, &refusal);
    if (refusal != 0) ok = runRefusal::dropRefusedResults(node, refusal);
  }
  if (ok && sScript && !node.saveResultToQdt) {
    for (int j = 1; j <= io.m_nOutput; ++j) {
      if (auto r = node.getMyResult(j)) {
        r->setTxtPathName("");
        r->setQdtPathName("");
      }
    }
  }
  // The parents' sheets were taken over by the run.
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* p = io.getParent(i);
    if (!p || !p->isValid()) continue;
    if (!p->saveResultToQdt) p->funForgetMyResult(false);
    p->deleteResultDataSheetPointer();
  }
  node.clearParentResultIfNeed();
  if (flow) flow->HasResult(node.key(), node.HasResult(), node.memoN());
  return ok;
}

void install() {
  // A script node takes its input and output names from its definition, as
  // the script editor reads it.
  auto& load = nodeServices().loadScriptDefinition;
  if (!load) {
    load = [](qelNode& node, const std::string& defPath, std::vector<std::string>& inputs,
              std::vector<std::string>& outputs) {
      auto& read = scriptEditorHooks().readNames;
      return read && read(&node, defPath, inputs, outputs);
    };
  }
  auto& routines = runServices().kindRoutines;
  routines[nk::Script] = runScriptNode;
  routines[nk::SScript] = runScriptNode;
  routines[nk::RScript] = runScriptNode;
}

}  // namespace execution::scriptNode
