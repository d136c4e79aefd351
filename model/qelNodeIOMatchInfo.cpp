/*
 * Keeps the input and output names of a node and binds each input to a parent node, that parent's
 * slot and one of its outputs. initEachCapType chooses the layout by node kind, mostly through
 * setIOInfoInput and setIOInfoOutput; tryAutoNodeIOMatch then pairs inputs with parent outputs and
 * sets m_matchingFixed when the pairing is complete. Changing inputs or bindings there also
 * forgets the owner's results, which can spread to its children. After links are rebuilt,
 * setParentNodeFromParentSeq and restoreParentNode recover the node pointers from stored slot
 * numbers and keys.
 */
#include "model/qelNodeIOMatchInfo.h"

#include <algorithm>

#include "model/NodeFlowWindow.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"

// Names and bindings are 1-based, so even an empty layout holds the unused slot 0.
qelNodeIOMatchInfo::qelNodeIOMatchInfo() { resizeInputs(0); m_outputName.assign(1, ""); }

// ---------------------------------------------------------------- add-on names

bool qelNodeIOMatchInfo::twoActiveXObjectNames() {
  // "prjSharedNode.clsStart:abc:def" gives "prjSharedNode.clsStart" and "abc"; text after a second
  // colon is dropped. Without a colon the second name is empty. With another first part both
  // stored names stay unchanged.
  auto colon = activeX_objectName.find(':');
  std::string first = activeX_objectName.substr(0, colon);
  if (first != "prjSharedNode.clsStart") return false;
  activeX_objectName1 = first;
  activeX_objectName2 = colon == std::string::npos ? "" : activeX_objectName.substr(colon + 1);
  auto next = activeX_objectName2.find(':');
  if (next != std::string::npos) activeX_objectName2.resize(next);
  return true;
}

bool qelNodeIOMatchInfo::isAddOnProcIcon() const {
  static const std::string prefix = "kbxAddOn";
  // The bare prefix does not count; at least one more character must follow.
  return activeX_objectName.size() > prefix.size() && activeX_objectName.compare(0, prefix.size(), prefix) == 0;
}

// The add-on work is done by handlers in nodeServices(). With no handler set this gives null, and
// the three functions below do nothing or return false.
std::shared_ptr<AddOnObject> qelNodeIOMatchInfo::createActiveXObject(const std::string& orgTxtPath) {
  auto& hook = nodeServices().createActiveXObject;
  return hook ? hook(*this, orgTxtPath) : nullptr;
}

void qelNodeIOMatchInfo::saveActiveXInfoToFile() {
  auto& hook = nodeServices().saveActiveXInfoToFile;
  if (hook) hook(*this);
}

bool qelNodeIOMatchInfo::setActiveXDetailFromFile() {
  auto& hook = nodeServices().setActiveXDetailFromFile;
  return hook ? hook(*this) : false;
}

void qelNodeIOMatchInfo::setActiveXDetail(bool doSetInOutInfo, const std::string& orgFullPath) {
  auto& hook = nodeServices().setActiveXDetail;
  if (hook) hook(*this, doSetInOutInfo, orgFullPath);
}

// ---------------------------------------------------------------- queries

int32_t qelNodeIOMatchInfo::getParentSeqNo(int i) const {
  return i >= 1 && i <= m_nInput ? m_parentSeqNo[i] : 0;
}

int32_t qelNodeIOMatchInfo::getParentOutputNumber(int i) const {
  return i >= 1 && i <= m_nInput ? m_parentOutputNumber[i] : 0;
}

qelNode* qelNodeIOMatchInfo::getParent(int i) const {
  // Out of range gives the empty node, not null, so a caller can test isValid() directly.
  if (i < 1 || i > m_nInput) return qelNode::emptyNode();
  return m_parentNode[i];
}

// Entry 0 of the list belongs to input 1. Caption "Sales", output "table" and parent slot 2 give
// "Sales.table(2)"; an unbound input has an empty output name and slot -1.
std::vector<std::string> qelNodeIOMatchInfo::getParentOutputFullName() const {
  std::vector<std::string> names;
  for (int i = 1; i <= m_nInput; ++i) {
    const qelNode* p = m_parentNode[i];
    names.push_back(p->captionN() + "." + p->myIoMatchInfo->getMyOutputName(m_parentOutputNumber[i]) + "(" +
                    std::to_string(m_parentSeqNo[i]) + ")");
  }
  return names;
}

std::string qelNodeIOMatchInfo::getMyOutputName(int i) const {
  return i >= 1 && i <= m_nOutput ? m_outputName[i] : std::string();
}

std::string qelNodeIOMatchInfo::getMyInputName(int i) const {
  return i >= 1 && i <= m_nInput ? m_inputName[i] : std::string();
}

int32_t qelNodeIOMatchInfo::capType() const { return myQelnode ? myQelnode->capType : 0; }

bool qelNodeIOMatchInfo::numOfInputIsFixed() const {
  const int32_t k = capType();
  // Add-on objects state for themselves whether their inputs may change; for other nodes the kind
  // decides.
  if (nodekind::isAddOnKind(k)) return !activeX_inputChangeAble;
  return !nodekind::hasVariableInputs(k);
}

bool qelNodeIOMatchInfo::matchingFormIsAllowed() const {
  if (capType() == nodekind::OptimisationModel) return false;
  // A node with a fixed layout of no inputs has nothing to match; any other needs at least one
  // parent.
  if (m_nInput != 0 || !numOfInputIsFixed()) return myQelnode && myQelnode->nParent >= 1;
  return false;
}

// ---------------------------------------------------------------- changes

void qelNodeIOMatchInfo::resizeInputs(int n) {
  m_nInput = n;
  m_inputName.assign(n + 1, "");
  m_parentNode.assign(n + 1, nullptr);
  for (int i = 1; i <= n; ++i) m_parentNode[i] = qelNode::emptyNode();
  m_parentSeqNo.assign(n + 1, -1);
  m_parentOutputNumber.assign(n + 1, 0);
  m_parentKey.assign(n + 1, 0);
}

void qelNodeIOMatchInfo::bindInput(int i, qelNode* parent, int32_t seqNo, int32_t outputNumber) {
  if (i < 1 || i > m_nInput) return;
  m_parentNode[i] = parent ? parent : qelNode::emptyNode();
  m_parentSeqNo[i] = seqNo;
  m_parentOutputNumber[i] = outputNumber;
  // The key is kept beside the pointer because restoreParentNode finds the parent again by its old
  // key after a paste.
  m_parentKey[i] = m_parentNode[i]->key();
}

void qelNodeIOMatchInfo::clearInputArg() {
  resizeInputs(0);
  m_matchingFixed = false;
}

// The five arrays must grow together with m_nInput. The new input is unbound, yet m_matchingFixed
// is left alone, so the caller has to settle it.
void qelNodeIOMatchInfo::addInputArg(const std::string& inputName) {
  ++m_nInput;
  m_inputName.push_back(inputName);
  m_parentNode.push_back(qelNode::emptyNode());
  m_parentSeqNo.push_back(-1);
  m_parentOutputNumber.push_back(0);
  m_parentKey.push_back(0);
}

void qelNodeIOMatchInfo::addOutputArg(const std::string& outputName, bool doTryChildren) {
  ++m_nOutput;
  m_outputName.push_back(outputName);
  if (doTryChildren && myQelnode) myQelnode->tryChildrenAutoNodeIOMatch();
}

void qelNodeIOMatchInfo::forgetOwnerResult() {
  // Companion files stay and no parent is climbed to; the children's results go too while the
  // owner's forgetAllChildrenResult is on.
  if (myQelnode) myQelnode->funForgetResult(false, false);
}

// Replaces the whole input layout: bindings are lost even if the names are the same, and with an
// owner the matching has to be done again. Use setIOInfoInputX to spare an unchanged layout.
void qelNodeIOMatchInfo::setIOInfoInput(const std::vector<std::string>& inputName) {
  resizeInputs(static_cast<int>(inputName.size()));
  for (int i = 1; i <= m_nInput; ++i) m_inputName[i] = inputName[i - 1];
  if (myQelnode) {
    forgetOwnerResult();
    if (NodeFlowWindow* flow = myQelnode->getPrjFlow())
      flow->HasResult(myQelnode->key(), false, myQelnode->memoN());
    m_matchingFixed = false;
  }
}

void qelNodeIOMatchInfo::setIOInfoInputX(const std::vector<std::string>& inputName) {
  const int oldCount = m_nInput;
  const int newCount = static_cast<int>(inputName.size());
  if (newCount != oldCount) {
    m_matchingFixed = false;
  } else if (m_matchingFixed) {
    for (int i = 1; i <= newCount; ++i)
      if (m_inputName[i] != inputName[i - 1]) m_matchingFixed = false;
  }
  // A matching that is still fixed here means the same names in the same order, so bindings and
  // results stay. An unfixed one is laid out again even with equal names, unless there were and
  // are no inputs.
  if (!m_matchingFixed && (oldCount != 0 || newCount != 0)) setIOInfoInput(inputName);
}

void qelNodeIOMatchInfo::setIOInfoOutput(const std::vector<std::string>& outputName) {
  m_nOutput = static_cast<int>(outputName.size());
  m_outputName.assign(1, "");
  m_outputName.insert(m_outputName.end(), outputName.begin(), outputName.end());
  // The owner holds one result slot per output, so its array must follow the new count.
  if (myQelnode) myQelnode->redimMyResult();
}

void qelNodeIOMatchInfo::setIOInfoOutputX(const std::vector<std::string>& outputName) {
  // The count is compared first; the element comparison then cannot run past the stored names.
  bool equal = static_cast<int>(outputName.size()) == m_nOutput &&
               std::equal(outputName.begin(), outputName.end(), m_outputName.begin() + 1);
  if (equal) return;
  setIOInfoOutput(outputName);
  if (myQelnode) {
    forgetOwnerResult();
    // Children are bound to this node's outputs by number, and a changed layout can make those
    // numbers point elsewhere.
    myQelnode->tryChildrenAutoNodeIOMatch();
  }
}

void qelNodeIOMatchInfo::runMatchingForm() {
  auto& hook = nodeServices().runMatchingForm;
  if (hook && myQelnode) hook(*myQelnode);
}

// ---------------------------------------------------------------- automatic matching

void qelNodeIOMatchInfo::tryAutoNodeIOMatch() {
  // Nodes with variable inputs get one input per parent output; fixed inputs keep their names and
  // look for outputs that fit.
  if (!numOfInputIsFixed())
    matchAllParentOutputs();
  else
    matchByOutputName();
  if (matchingIsFixed()) {
    // Two inputs fed by one output of one parent need the dialog.
    for (int i = 1; i <= m_nInput && m_matchingFixed; ++i)
      for (int j = i + 1; j <= m_nInput; ++j)
        if (m_parentNode[i] == m_parentNode[j] && m_parentOutputNumber[i] == m_parentOutputNumber[j]) {
          m_matchingFixed = false;
          break;
        }
  }
  // Done whether or not the matching succeeded, as the old results belong to the earlier bindings.
  forgetOwnerResult();
}

// Builds the inputs anew from the parents, numbering across all of them: parents with 2 and 1
// outputs give table_1, table_2 and table_3, bound to slots 1, 1, 2 and outputs 1, 2, 1. With no
// parents there are no inputs and the matching counts as fixed.
void qelNodeIOMatchInfo::matchAllParentOutputs() {
  const std::string base =
      capType() == nodekind::OptimisationModel && myQelnode ? myQelnode->captionN() : std::string("table");
  clearInputArg();
  if (!myQelnode) return;
  bool complete = true;
  for (int j = 1; j <= myQelnode->nParent; ++j) {
    qelNode* p = myQelnode->getParent(j);
    for (int i = 1; i <= p->myIoMatchInfo->m_nOutput; ++i) {
      addInputArg(base + "_" + std::to_string(m_nInput + 1));
      // addInputArg has just raised m_nInput, so it is the index of the new input.
      bindInput(m_nInput, p, j, i);
      if (!p->isValid() || i <= 0) complete = false;
    }
  }
  m_matchingFixed = complete;
}

// During the search m_parentOutputNumber also carries the state of an input: -1 not found yet, 0
// ambiguous, 1 or more bound. Only the last lets the matching become fixed.
void qelNodeIOMatchInfo::matchByOutputName() {
  for (int k = 1; k <= m_nInput; ++k) {
    m_parentNode[k] = qelNode::emptyNode();
    m_parentSeqNo[k] = -1;
    m_parentOutputNumber[k] = -1;
    m_parentKey[k] = 0;
  }
  const int nParent = myQelnode ? myQelnode->nParent : 0;
  for (int j = 1; j <= nParent; ++j) {
    qelNode* p = myQelnode->getParent(j);
    const qelNodeIOMatchInfo& pio = *p->myIoMatchInfo;
    for (int i = 1; i <= pio.m_nOutput; ++i) {
      const std::string& s = pio.m_outputName[i];
      int k = 0;
      // A single parent with a single output feeds input 1 whatever the names are. With two inputs
      // the second stays at -1, so the matching is not fixed.
      if (m_nInput >= 1 && nParent == 1 && pio.m_nOutput == 1) {
        k = 1;
      } else {
        // An input already marked ambiguous is passed over, so a third output of the same name
        // cannot bind it again.
        for (int c = 1; c <= m_nInput; ++c)
          if (m_inputName[c] == s && m_parentOutputNumber[c] != 0) {
            k = c;
            break;
          }
      }
      if (k == 0) continue;
      if (m_parentOutputNumber[k] < 1)
        bindInput(k, p, j, i);
      else
        m_parentOutputNumber[k] = 0;  // a second output of that name: ambiguous
    }
  }
  bool allBound = true;
  for (int k = 1; k <= m_nInput; ++k)
    if (m_parentOutputNumber[k] <= 0) allBound = false;
  m_matchingFixed = allBound;
}

// ---------------------------------------------------------------- layouts per kind

void qelNodeIOMatchInfo::initEachCapType() {
  const int32_t k = capType();
  qelNode* n = myQelnode;
  if (k == nodekind::Unknown) return;
  if (nodekind::isScriptKind(k)) return initAsSFunc();
  if (k == nodekind::BatchRun) return initAsBatchRunIcon();
  if (n && n->isData()) return initAsDataNode();
  if (n && n->isRepresent()) return initAsDisplayIcon();
  if (k == nodekind::Spreadsheet) return initAsExcelApp();
  if (k == nodekind::OptimisationModel) return initAsSabrelModel();
  if (k == nodekind::FileDivide) return initAsFileDivide();
  if (k == nodekind::Optics) return initAsOPTICS();
  if (k == nodekind::KMeans || k == nodekind::Birch) return initAsCluster();
  if (k == nodekind::ModuleInput || k == nodekind::ModuleOutput) return initAsModuleIO();
  if (k == nodekind::Module) return initAsModule();
  if (k == nodekind::Prediction) return initAsPredict();
  if (nodekind::isAddOnKind(k)) return;
  if (k == nodekind::DatabaseOld40 || k == nodekind::DatabaseOld22) return initAsDataBaseNode();
  initAs1In1OutNode();
}

void qelNodeIOMatchInfo::initAsDataNode() {
  setIOInfoInput({});
  setIOInfoOutput({"table"});
}
void qelNodeIOMatchInfo::initAsDisplayIcon() {
  setIOInfoInput({"table"});
  setIOInfoOutput({});
}
void qelNodeIOMatchInfo::initAsExcelApp() {
  setIOInfoInput({"table"});
  setIOInfoOutput({});
}
void qelNodeIOMatchInfo::initAsBatchRunIcon() {
  setIOInfoInput({"table"});
  setIOInfoOutput({});
}
void qelNodeIOMatchInfo::initAs1In1OutNode() {
  setIOInfoInput({"table"});
  setIOInfoOutput({capType() == nodekind::SMenuFunction ? "kbxSFunctionPubResult" : "result"});
}
void qelNodeIOMatchInfo::initAsDataBaseNode() {
  setIOInfoInput({});
  setIOInfoOutput({"DB"});
}
void qelNodeIOMatchInfo::initAsFileDivide() {
  setIOInfoInput({"table"});
  setIOInfoOutput({"学習用Data", "検証用Data"});
}
void qelNodeIOMatchInfo::initAsOPTICS() {
  setIOInfoInput({"table"});
  setIOInfoOutput({"orderd file", "cluster file"});
}
void qelNodeIOMatchInfo::initAsCluster() {
  setIOInfoInput({"table"});
  setIOInfoOutput({"result", "cluster info"});
}
void qelNodeIOMatchInfo::initAsSabrelModel() {
  setIOInfoInput({});
  setIOInfoOutput({});
}

void qelNodeIOMatchInfo::initAsSFunc() {
  if (!myQelnode || !nodekind::isScriptKind(capType())) {
    nodeservice::writeDebugMessageLog("qelNode::initAsSFunc()");
    return;
  }
  auto& hook = nodeServices().loadScriptDefinition;
  std::vector<std::string> inputs, outputs;
  // The names are read into local lists first, so a missing handler or a failed load leaves the
  // old layout and results untouched.
  if (!hook || !hook(*myQelnode, myQelnode->scriptDefinitionPath(), inputs, outputs)) return;
  setIOInfoInput(inputs);
  setIOInfoOutput(outputs);
}

void qelNodeIOMatchInfo::initAsModuleIO() {
  const int32_t k = capType();
  if (!myQelnode || (k != nodekind::ModuleInput && k != nodekind::ModuleOutput)) {
    nodeservice::writeDebugMessageLog("qelNode::initAsModuleIO()");
    return;
  }
  // The handler lays out the node from its definition; without one the layout stays as it is.
  auto& hook = nodeServices().applyModuleIODefinition;
  if (hook) hook(*myQelnode);
}

void qelNodeIOMatchInfo::initAsPredict() {
  // Set directly: the flag, the node's results and its icon stay as they are.
  resizeInputs(2);
  // The order is fixed: input 1 takes the model and input 2 the data. Both start unbound after
  // resizeInputs.
  m_inputName[1] = "予測モデル";
  m_inputName[2] = "データ";
  m_nOutput = 1;
  // The leading empty entry is the unused slot 0, which makes "result" output 1.
  m_outputName = {"", "result"};
}

void qelNodeIOMatchInfo::initAsModule() {
  // A module's inputs and outputs come from its sub-project; nothing to lay out.
}

// ---------------------------------------------------------------- rebinding

void qelNodeIOMatchInfo::setParentNodeFromParentSeq() {
  for (int i = 1; i <= m_nInput; ++i) m_parentNode[i] = qelNode::emptyNode();
  if (!matchingIsFixed() || !myQelnode) return;
  for (int i = 1; i <= m_nInput; ++i) m_parentNode[i] = myQelnode->getParent(m_parentSeqNo[i]);
}

// Rebinds after a paste, all or nothing: if the old parent of one input is not among the copied
// keys, the result is false with every input on the empty node and the matching not fixed. A node
// without inputs succeeds at once.
bool qelNodeIOMatchInfo::restoreParentNode(int nOldParentKey, const std::vector<int16_t>& oldParentKey) {
  m_matchingFixed = false;
  for (int i = 1; i <= m_nInput; ++i) m_parentNode[i] = qelNode::emptyNode();
  // The count is capped at the list's length, and max(0, n) below turns a negative count into an
  // empty range.
  const int n = std::min<int>(nOldParentKey, static_cast<int>(oldParentKey.size()));
  for (int i = 1; i <= m_nInput; ++i) {
    if (std::find(oldParentKey.begin(), oldParentKey.begin() + std::max(0, n), m_parentKey[i]) ==
        oldParentKey.begin() + std::max(0, n))
      return false;
  }
  for (int i = 1; i <= m_nInput; ++i) {
    // When a parent ahead of a bound one was not pasted, the stored sequence
    // numbers have moved: take the slot the bound parent really went to.
    if (int slot = myQelnode ? myQelnode->pastedParentSlot(static_cast<int16_t>(m_parentKey[i])) : 0)
      m_parentSeqNo[i] = slot;
    m_parentNode[i] = myQelnode ? myQelnode->getParent(m_parentSeqNo[i]) : qelNode::emptyNode();
  }
  m_matchingFixed = true;
  return true;
}
