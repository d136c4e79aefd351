// The checks a node passes before its parents run: whether it may run
// without parents and whether its inputs are matched, bound and of a number
// its kind accepts.
#include "execution/NodeRun.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"

namespace execution::nodeRun {
namespace {

namespace nk = nodekind;

// The bound parent of input i and whether its result is a data folder.
bool isFolderInput(const qelNodeIOMatchInfo& io, int i) {
  const qelNode* p = io.getParent(i);
  return p && p->isValid() && p->capType == nk::DataFolder;
}

bool isBound(const qelNodeIOMatchInfo& io, int i) {
  const qelNode* p = io.getParent(i);
  return p && p->isValid() && io.getParentOutputNumber(i) > 0;
}

}  // namespace

bool canRunWithoutParents(const qelNode& node) {
  const int32_t k = node.capType;
  const int32_t nInput = node.myIoMatchInfo->m_nInput;
  if (nk::isScriptKind(k) || nk::isModuleKind(k)) return nInput == 0;
  if (k == nk::OptimisationModel || node.isDatabase()) return true;
  if (nk::isAddOnKind(k)) return nInput == 0 || node.myIoMatchInfo->activeX_inputChangeAble;
  return false;
}

bool checkInputMatching(qelNode& node) {
  bool ok = node.doIOMatching();
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  for (int i = 1; ok && i <= io.m_nInput; ++i) ok = isBound(io, i);
  if (!ok) {
    nodeservice::prtMessage("入出力マッチング(" + node.captionN() + ")が失敗しました");
    // A node linked to no parent is told why: it has no input.
    if (node.nParent == 0)
      nodeservice::prtMessage("「" + node.captionN() + "」親アイコンからの入力がありません。");
    return false;
  }
  int folders = 0;
  for (int i = 1; i <= io.m_nInput; ++i)
    if (isFolderInput(io, i)) ++folders;
  // Two folder inputs pass here (a merge refuses them itself); three do not.
  if (folders >= 3) {
    nodeservice::prtMessage("２つ以上のフォルダデータは実行できません。");
    return false;
  }
  if (node.capType == nk::Merge) return checkMergeInputs(node);
  if (node.isPredictModel()) return checkModelInputCount(node);
  return true;
}

bool checkMergeInputs(qelNode& node) {
  if (node.capType != nk::Merge) return false;
  const qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  int folders = 0, files = 0;
  for (int i = 1; i <= io.m_nInput; ++i) {
    if (!isBound(io, i)) continue;
    if (isFolderInput(io, i))
      ++folders;
    else
      ++files;
  }
  const char* refusal = nullptr;
  if (folders > 0 && files > 0)
    refusal = "マージへは、フォルダとファイルは同時に入力できません。";
  else if (folders >= 2)
    refusal = "マージへは、２つ以上のフォルダは同時に入力できません。";
  else if (folders == 0 && files == 1)
    refusal = "マージへの入力データは2つ以上必要です。";
  if (!refusal) return true;
  nodeservice::prtMessage(refusal);
  return false;
}

bool checkModelInputCount(qelNode& node) {
  if (!node.isPredictModel()) return false;
  const int32_t nInput = node.myIoMatchInfo->m_nInput;
  if (node.isEnsembleModel() || nInput <= 1) return nInput >= 1;
  return false;  // a single model takes one input; refused without a message
}

}  // namespace execution::nodeRun
