/*
 * Lets the user bind a node's inputs to the outputs of its parents. The parents' outputs are
 * flattened into one 1-based list, and the present bindings become indexes into it. A dialog for
 * fixed or variable inputs edits these indexes, and on acceptance each one is turned back into a
 * parent and an output number and bound. The node's result is then dropped, the matching marked as
 * fixed and the arrows redrawn. The arrow text put up before the checks is taken down again on
 * each later way out.
 */
#include "flow/NodeIOMatchingRun.h"

#include <filesystem>

#include "flow/NodeIOMatchingForm.h"
#include "flow/PrjFlow.h"
#include "model/NodeIOText.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"

namespace flow {

namespace {

// One entry of the parents' outputs: its display name, the parent's
// position among the node's parents and the raw output name (1-based lists).
struct ParentOutputs {
  // The three lists run in parallel, so an entry index found in display also picks its parent and
  // raw name.
  std::vector<std::string> display{""};
  std::vector<int> parentNo{0};
  std::vector<std::string> raw{""};
  int count() const { return static_cast<int>(display.size()) - 1; }
  // Equal labels resolve to the earliest entry; -1 is also the dialogs' value for no choice.
  int find(const std::string& name) const {
    for (int e = 1; e <= count(); ++e)
      if (display[e] == name) return e;
    return -1;
  }
};

ParentOutputs parentOutputs(qelNode& node) {
  ParentOutputs all;
  for (int p = 1; p <= node.nParent; ++p) {
    qelNode* parent = node.getParent(p);
    // A skipped parent still uses up its position: with parent 1 invalid and parent 2 having two
    // outputs, entries 1 and 2 both carry parentNo 2.
    if (!parent || !parent->isValid()) continue;
    const qelNodeIOMatchInfo& pio = *parent->myIoMatchInfo;
    for (int o = 1; o <= pio.m_nOutput; ++o) {
      all.display.push_back(nodeiotext::parentOutputLabel(p, *parent, pio.getMyOutputName(o)));
      all.parentNo.push_back(p);
      all.raw.push_back(pio.getMyOutputName(o));
    }
  }
  return all;
}

// The position of the input's bound parent among the node's parents, 0 when
// it is unbound or no longer a parent.
int boundParentNo(qelNode& node, int i) {
  qelNode* bound = node.myIoMatchInfo->getParent(i);
  if (!bound || !bound->isValid()) return 0;
  for (int p = 1; p <= node.nParent; ++p)
    if (node.getParent(p) == bound) return p;
  return 0;
}

}  // namespace

void runMatchingForm(qelNode& node) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  PrjFlow* window = dynamic_cast<PrjFlow*>(node.getPrjFlow());
  if (window) {
    if (window->isHidden()) window->show();
    window->setFocus();
  }
  // A variable node with no inputs goes on, since rows can be added in its dialog.
  if (io.m_nInput == 0 && io.numOfInputIsFixed()) return;
  // Script nodes without parents go on to the message below, while other nodes return silently.
  if (node.nParent == 0 && node.capType != nodekind::SScript && node.capType != nodekind::RScript) return;
  if (window) window->iconInputArrowTextDrow(node.key(), "");
  auto arrowsOff = [&] {
    if (window) window->iconInputArrowTextDelete(node.key());
  };

  int16_t nInput = static_cast<int16_t>(io.m_nInput);
  std::vector<std::string> myInputArg{""};
  for (int i = 1; i <= nInput; ++i) myInputArg.push_back(io.getMyInputName(i));
  const ParentOutputs outputs = parentOutputs(node);
  if (outputs.count() == 0) {
    nodeservice::prtMessage("「" + node.name + "」親アイコンからの入力がありません。");
    return arrowsOff();
  }
  if (outputs.count() < nInput) {
    nodeservice::prtMessage("「" + node.name + "」入力に必要なパラメータが足りません。");
    return arrowsOff();
  }

  std::vector<int16_t> choice(static_cast<size_t>(nInput) + 1, -1);
  std::vector<qelNode*> before(static_cast<size_t>(nInput) + 1, nullptr);
  for (int i = 1; i <= nInput; ++i) {
    before[i] = io.getParent(i);
    const int p = boundParentNo(node, i);
    // An unbound input is offered the first entry, which exists because an empty list has already
    // returned.
    if (p == 0) {
      choice[i] = 1;
      continue;
    }
    qelNode* parent = node.getParent(p);
    const int out = io.getParentOutputNumber(i);
    const std::string name = out == 0 ? outputs.raw[1] : parent->myIoMatchInfo->getMyOutputName(out);
    // The label is rebuilt just as parentOutputs built it, so a search by text finds the entry; a
    // label not in the list gives -1.
    choice[i] = static_cast<int16_t>(outputs.find(nodeiotext::parentOutputLabel(p, *parent, name)));
  }

  bool accepted = false;
  if (io.numOfInputIsFixed()) {
    NodeIOMatchingForm form(window);
    accepted = form.runForm(myInputArg, nInput, outputs.display, static_cast<int16_t>(outputs.count()), choice);
  } else {
    NodeIOMatchingWithUnfixInputForm form(window);
    int16_t n = nInput;
    accepted = form.runForm(outputs.display, static_cast<int16_t>(outputs.count()), myInputArg, choice, n);
    if (accepted && n > 0) {
      nInput = n;
      // Slot 0 is left out of the names passed on.
      io.setIOInfoInput(std::vector<std::string>(myInputArg.begin() + 1, myInputArg.begin() + 1 + n));
      // Added rows get a null former parent, so that before can be indexed up to the new count.
      before.resize(static_cast<size_t>(n) + 1, nullptr);
    } else if (accepted) {
      platform::msgBox("入力数を 0 に設定することはできません。", platform::vbOKOnly);
      accepted = false;
    }
  }

  if (accepted) {
    for (int i = 1; i <= nInput; ++i) {
      const int e = choice[i];
      // An input without a choice is not bound here.
      if (e < 1 || e > outputs.count()) continue;
      const int p = outputs.parentNo[e];
      qelNode* parent = node.getParent(p);
      // The present output number stays in use when the name is not found below.
      int32_t out = io.getParentOutputNumber(i);
      const qelNodeIOMatchInfo& pio = *parent->myIoMatchInfo;
      for (int o = 1; o <= pio.m_nOutput; ++o)
        if (pio.getMyOutputName(o) == outputs.raw[e]) {
          out = o;
          break;
        }
      io.bindInput(i, parent, p, out);
    }
    node.funForgetResult(false, false);
    // Fixed first, so that the redrawn arrows lose their unmatched marks.
    io.set_machingFixedFlg(true);
    if (NodeFlowWindow* f = node.getPrjFlow()) f->reCreateAllArrow();
    // A prediction node whose model input now comes from another node sets
    // its parameters again for that model.
    if (node.capType == nodekind::Prediction && nInput > 1 && before[1] != io.getParent(1)) {
      const std::string info = node.getMyInfoFullPath();
      std::error_code ec;
      // With the error code overload a failed removal is ignored instead of throwing.
      if (platform::fileExists(info)) std::filesystem::remove(info, ec);
    }
  }
  arrowsOff();
}

void installMatchingForms() { nodeServices().runMatchingForm = runMatchingForm; }

}  // namespace flow
