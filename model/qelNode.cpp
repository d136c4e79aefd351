/*
 * Keeps one node of the flow graph: its links to parents and children, its texts, its input/output
 * matching and its results. Each link is held twice, in the parent's m_children and in the child's
 * slots m_parents[1..nParent], and addChild and unlinkChild change both sides together. Slots
 * without a parent point to a shared empty node instead of null, so code tests isValid(). putMe
 * makes all its checks before it changes a link, and removeMe undoes the links before clearInfo
 * resets the node. Changes to links usually forget the child's results, match its inputs again and
 * redraw the arrows.
 */
#include "model/qelNode.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <unordered_set>

#include "model/AddOnObject.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/NodeIOText.h"
#include "model/NodeServices.h"
#include "model/clsInfoReader.h"
#include "platform/MsgBox.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace {

// Owns every empty node made so far. Renewing adds one and keeps the older ones, because slots of
// existing nodes may still point to them.
std::vector<std::unique_ptr<qelNode>>& emptyNodes() {
  static std::vector<std::unique_ptr<qelNode>> nodes;
  return nodes;
}
qelNode* g_emptyNode = nullptr;
bool g_makingEmptyNode = false;

const char* const kFormatRefused = "データ形式が異なるので、接続できません。";
const char* const kDataModelRefused = "分類モデルにモデル統合，予測アイコンとしか接続できません";
const char* const kNoNodeRefused = "接続するノードが指定されていません。";
const char* const kLoopRefused = "不正なLoopを形成するのでこの接続は無効です。";
const char* const kTooManyParents = "親ノードは30個までしか接続できません。";

using platform::equalsNoCase;

// These add-ons get the strict data format comparison in putMe.
bool isNonZeltoAddOn(const qelNode& n) { return nodekind::isAddOnKind(n.capType) && !n.isZeltoIcon(); }

}  // namespace

// ---------------------------------------------------------------- lifetime

qelNode* qelNode::emptyNode() {
  if (!g_emptyNode) renewEmptyNode();
  return g_emptyNode;
}

// The flag has to be set around the construction: the constructor runs clearInfo, which would
// otherwise ask emptyNode() for a node that does not exist yet and recurse without end.
void qelNode::renewEmptyNode() {
  g_makingEmptyNode = true;
  auto node = std::make_unique<qelNode>();
  g_makingEmptyNode = false;
  g_emptyNode = node.get();
  emptyNodes().push_back(std::move(node));
}

qelNode::qelNode() {
  clearInfo();
  m_IO_noParentFlg = -2;
}

// Exceptions must not leave a destructor, or the program would terminate, so they are logged here.
// The spreadsheet is closed only while its window is visible.
qelNode::~qelNode() {
  if (m_excelApp) {
    try {
      if (m_excelApp->windowVisible()) {
        m_excelApp->markFirstWorkbookSaved();
        m_excelApp->quit();
      }
    } catch (...) {
      platform::logCaught("closing the node's spreadsheet");
    }
  }
}

// Used by the constructor and as the last step of removeMe. The match info is replaced by a new
// object, so pointers to the former one are no longer valid afterwards. The key returns to 0,
// which lets setKey accept a key again. Caption, results and the flow window pointer are not
// touched here.
void qelNode::clearInfo() {
  myIoMatchInfo = std::make_unique<qelNodeIOMatchInfo>();
  myIoMatchInfo->myQelnode = this;
  m_children.clear();
  name.clear();
  x = 0;
  y = 0;
  m_key = 0;
  capType = 0;
  // While the first empty node is being made its own slots point to itself.
  qelNode* none = g_makingEmptyNode ? this : emptyNode();
  m_parents.fill(none);
  m_parentNo.clear();
  m_pastedParentOldKey.clear();
  nParent = 0;
  inFlowExecution = false;
  m_memo.clear();
  sgrFileNum = 0;
  pathName.clear();
  upTime.clear();
  sizeFolder = 0;
  folderElmsName.clear();
  folderElmsPath.clear();
  saveResultToQdt = true;
  folderElmsRunIter = 0;
  forgetAllChildrenResult = true;
  module_loop_info.reset();
  m_module_project = nullptr;
  m_viewObject.reset();
  textWidthFormObject.reset();
}

// ---------------------------------------------------------------- identity and texts

void qelNode::setKey(int16_t k) {
  // Key 0 means that no key has been given yet. Links are looked up by key, so a key once set must
  // not change.
  if (m_key != 0) {
    nodeservice::prtMessage("ノードのKeyは一度しか指定できません。");
    return;
  }
  m_key = k;
}

// The flow counts as edited only when an existing caption really changes; giving a node its first
// caption does not mark it. A module node hands the caption on to its project as well.
void qelNode::setCaptionN(const std::string& caption) {
  if (m_prjFlow && caption != m_caption && !m_caption.empty()) m_prjFlow->setEditFLG(true);
  m_caption = caption;
  if (capType == nodekind::Module && m_module_project) m_module_project->setPrjName(caption);
}

// Commas become underscores, so "a,b" is stored as "a_b".
void qelNode::setMemoN(const std::string& memo) {
  m_memo = memo;
  std::replace(m_memo.begin(), m_memo.end(), ',', '_');
}

// getParent(1) gives the empty node when there is no parent, so it can be asked without a null
// test; the answer is then 0.
int16_t qelNode::parentNewKey() const {
  qelNode* p = getParent(1);
  return p->isValid() ? p->newKey : 0;
}

// The caption changes for every kind of node, but the script definition is renamed only for script
// kinds and only when a hook is installed.
void qelNode::setNodeName(const std::string& newName) {
  if (newName.empty()) return;
  setCaptionN(newName);
  if (capType == nodekind::Unknown) return;
  if (nodekind::isScriptKind(capType)) {
    auto& hook = nodeServices().renameScriptDefinition;
    if (hook) hook(*this, scriptDefinitionPath(), newName);
  }
}

void qelNode::dump_debug_info(std::ostream& out) const {
  out << "    qelNode name=" << m_caption << ", key=" << m_key << "\r\n";
  for (const auto& r : m_result)
    if (r) r->dump_debug_info(out);
}

// ---------------------------------------------------------------- flow window

NodeFlowWindow* qelNode::get_root_prjFlow() const {
  auto& hook = nodeServices().findRootPrjFlow;
  return hook ? hook(m_prjFlow) : m_prjFlow;
}

std::string qelNode::getSysWork() const {
  if (m_prjFlow) return m_prjFlow->getWorkPath();
  auto& active = nodeServices().activeEditProjectFlow;
  if (active) {
    if (NodeFlowWindow* w = active()) return w->getWorkPath();
  }
  return "";
}

// ---------------------------------------------------------------- links

qelNode* qelNode::getParent(int i) const {
  // Slots count from 1. A number out of range gives the empty node, so callers can go on with the
  // result without a null test.
  if (i < 1 || i > kMaxParents) return emptyNode();
  return m_parents[i];
}

// Works on this node's slots alone: neither nParent nor the other node's m_children follows. An
// invalid node closes the gap instead of leaving a hole; with three parents and i = 2, slot 3
// moves to slot 2 and slot 3 becomes empty.
void qelNode::setParent(int i, qelNode* node) {
  if (i < 1 || i > kMaxParents) return;
  m_pastedParentOldKey.clear();
  if (node && node->isValid()) {
    m_parents[i] = node;
    return;
  }
  for (int j = i + 1; j <= nParent && j <= kMaxParents; ++j) m_parents[j - 1] = m_parents[j];
  if (nParent >= i && nParent <= kMaxParents) m_parents[nParent] = emptyNode();
}

// The vector counts from 0 while i counts from 1; 0 means there is no number for that slot.
int16_t qelNode::getParentNo(int i) const {
  if (i < 1 || i > static_cast<int>(m_parentNo.size())) return 0;
  return m_parentNo[i - 1];
}

std::vector<qelNode*> qelNode::getParentArray() const {
  std::vector<qelNode*> v;
  for (int i = 1; i <= nParent; ++i) v.push_back(m_parents[i]);
  return v;
}

// Puts this node between afterV and beforeV, turning afterV -> beforeV into afterV -> this ->
// beforeV; without a beforeV it is just hung under afterV. When it already hangs under afterV the
// call succeeds at once and leaves beforeV alone.
bool qelNode::putMe(qelNode* afterV, qelNode* beforeV, bool& doAutoMatching) {
  if (!afterV) afterV = emptyNode();
  if (!beforeV) beforeV = emptyNode();

  // Already hanging under afterV: nothing to do.
  for (int i = 1; i <= nParent; ++i)
    if (m_parents[i]->key() == afterV->key()) return true;

  // Data formats towards the new parent and the new child.
  bool formatOk = afterV->isZeltoIcon() || !nodekind::isAddOnKind(afterV->capType) ||
                  equalsNoCase(afterV->myIoMatchInfo->outputDataFormat, myIoMatchInfo->inputDataFormat) ||
                  (capType == nodekind::ModuleOutput && afterV->isPerlTextProcIcon());
  // When this node is such an add-on, the exceptions above do not count and the formats must be
  // equal.
  if (formatOk && isNonZeltoAddOn(*this))
    formatOk = equalsNoCase(afterV->myIoMatchInfo->outputDataFormat, myIoMatchInfo->inputDataFormat);
  // Towards the child the formats are compared only if one of the two nodes is such an add-on.
  if (formatOk && beforeV->isValid() && (isNonZeltoAddOn(*beforeV) || isNonZeltoAddOn(*this)) &&
      !equalsNoCase(myIoMatchInfo->outputDataFormat, beforeV->myIoMatchInfo->inputDataFormat))
    formatOk = false;
  if (!formatOk) {
    nodeservice::prtMessage(kFormatRefused);
    return false;
  }

  // A display node, a batch-run node, or a one-input node under the
  // re-connect setting moves from its first parent to the new one.  The
  // move is decided here and made only after every check has passed.
  const bool reconnect = nodeservice::reconnectOneInputIcon();
  bool replaceFirst =
      nParent > 0 && capType != nodekind::Merge && capType != nodekind::Prediction && !nodekind::isAddOnKind(capType) &&
      (isRepresent() || capType == nodekind::BatchRun || (myIoMatchInfo->m_nInput == 1 && reconnect));

  // The parent that will be first among the remaining ones: slot 2 when slot 1 is about to be
  // given up, otherwise slot 1.
  qelNode* firstParent = emptyNode();
  if (nParent > (replaceFirst ? 1 : 0)) firstParent = getParent(replaceFirst ? 2 : 1);
  if ((firstParent->capType == nodekind::DataModel || afterV->capType == nodekind::DataModel) &&
      !(capType == nodekind::Prediction || capType == nodekind::Script || isEnsembleModel())) {
    nodeservice::prtMessage(kDataModelRefused);
    return false;
  }
  if (!afterV->isValid()) {
    nodeservice::prtMessage(kNoNodeRefused);
    return false;
  }
  // Three ways to close a loop: this node is above afterV, beforeV is above this node, or beforeV
  // is above afterV. A node counts as its own ancestor, so hanging a node under itself is refused
  // too. The slot about to be given up is left out of the second test.
  if (afterV->hasAncestorKey(m_key) || hasAncestorKeyFrom(beforeV->key(), replaceFirst ? 2 : 1) ||
      (beforeV->isValid() && afterV->hasAncestorKey(beforeV->key()))) {
    nodeservice::prtMessage(kLoopRefused);
    return false;
  }
  // The limit is tested on the counts after the move. A node with kMaxParents parents that gives
  // up its first still has room for the new one, and beforeV gains no parent when afterV is
  // replaced by this node.
  int myParentsAfter = nParent - (replaceFirst ? 1 : 0);
  bool beforeLosesAfter = false;
  if (beforeV->isValid()) {
    for (int i = 1; i <= beforeV->nParent; ++i)
      if (beforeV->m_parents[i] == afterV) beforeLosesAfter = true;
  }
  if (myParentsAfter >= kMaxParents ||
      (beforeV->isValid() && beforeV->nParent - (beforeLosesAfter ? 1 : 0) >= kMaxParents)) {
    nodeservice::prtMessage(kTooManyParents);
    return false;
  }

  if (replaceFirst) getParent(1)->removeChild(this, false, doAutoMatching);

  // The old direct link goes first, which frees a slot in beforeV before addChild fills one. With
  // an empty beforeV, the first and the third call change nothing.
  afterV->removeChild(beforeV, false, doAutoMatching);
  afterV->addChild(this, doAutoMatching);
  addChild(beforeV, doAutoMatching);
  if (beforeV->isValid()) beforeV->funForgetResult(false, false);
  return true;
}

// Makes no check for loops or duplicates; putMe does that beforehand. The full-slots test comes
// before any change, so a refusal leaves both nodes as they were.
bool qelNode::addChild(qelNode* node, bool& doAutoMatching) {
  if (!node || !node->isValid()) return false;
  if (node->nParent >= kMaxParents) return false;
  m_children.push_back(node);
  // The count is raised first because slots start at 1: the new parent goes into slot nParent.
  node->nParent++;
  node->m_parents[node->nParent] = this;
  node->m_pastedParentOldKey.clear();
  // The flag is narrowed and handed back: matching runs if it is not fixed yet, if the node kind
  // asks for it, or if this is the child's first parent. As putMe passes the same variable to two
  // calls, a false from the first also turns matching off in the second.
  if (doAutoMatching) {
    const int32_t k = node->capType;
    doAutoMatching = !node->myIoMatchInfo->matchingIsFixed() || nodekind::matchesOnConnect(k) ||
                     (nodekind::isAddOnKind(k) && node->myIoMatchInfo->activeX_inputChangeAble) ||
                     node->nParent == 1;
    if (doAutoMatching) node->tryAutoNodeIOMatch();
  }
  if (m_prjFlow) m_prjFlow->reCreateAllArrow();
  return true;
}

// chd must be in m_children, since the iterator found is erased without a test; unlinkValidChild
// makes sure of it.
void qelNode::unlinkChild(qelNode* chd) {
  auto it = std::find_if(m_children.begin(), m_children.end(),
                         [&](qelNode* c) { return c->key() == chd->key(); });
  m_children.erase(it);
  for (int i = 1; i <= chd->nParent; ++i) {
    if (chd->m_parents[i]->key() == m_key) {
      // Later parents move down so that slots 1..nParent stay without holes: A, this, C becomes A,
      // C, empty, and nParent drops from 3 to 2.
      for (int j = i + 1; j <= chd->nParent; ++j) chd->m_parents[j - 1] = chd->m_parents[j];
      chd->m_parents[chd->nParent] = emptyNode();
      break;
    }
  }
  chd->nParent--;
  chd->m_pastedParentOldKey.clear();
}

bool qelNode::unlinkValidChild(qelNode* chd) {
  if (!chd || !chd->isValid()) return false;
  bool found = std::any_of(m_children.begin(), m_children.end(),
                           [&](qelNode* c) { return c->key() == chd->key(); });
  if (!found) {
    nodeservice::writeDebugMessageLog("子ノードが見つかりません。(" + m_caption + ")");
    return false;
  }
  unlinkChild(chd);
  return true;
}

// The child is unlinked before its results are forgotten and its inputs matched, so the matching
// already sees the remaining parents. For product kind 2, forgetPar has no effect.
void qelNode::removeChild(qelNode* chd, bool forgetPar, bool doAutoMatching) {
  if (!unlinkValidChild(chd)) return;
  bool alsoPar = nodeservice::getProductKind() == 2 ? false : forgetPar;
  chd->funForgetResult(alsoPar, false);
  if (doAutoMatching) chd->tryAutoNodeIOMatch();
  if (m_prjFlow) m_prjFlow->reCreateAllArrow();
}

// Cuts the link and nothing else: results, matching and arrows stay as they are.
void qelNode::fremoveChild(qelNode* chd, bool doAutoMatching) { unlinkValidChild(chd); }

// The parents are walked over a copy, because each removeChild shifts the slots of this node.
void qelNode::removeMe() {
  // Unlink from every parent.
  for (qelNode* p : getParentArray())
    if (p->isValid()) p->removeChild(this, false, true);
  nParent = 0;
  m_parents.fill(emptyNode());
  m_pastedParentOldKey.clear();

  qelNode* module = m_prjFlow ? m_prjFlow->getModuleNode() : nullptr;
  // An input or output icon stands for the arguments of the surrounding module node, so those are
  // emptied with it. After the inputs are emptied, the module is also matched again.
  if (capType == nodekind::ModuleInput) {
    if (module) {
      module->myIoMatchInfo->setIOInfoInput({});
      module->tryAutoNodeIOMatch();
      if (module->getPrjFlow()) module->getPrjFlow()->reCreateAllArrow();
    }
  } else if (capType == nodekind::ModuleOutput) {
    if (module) module->myIoMatchInfo->setIOInfoOutput({});
  } else if (nodekind::isScriptKind(capType)) {
    if (m_prjFlow) m_prjFlow->destory_editwin_by_vnode(this);
  }

  funForgetResult(false, false);

  // The number of passes is fixed beforehand, and each pass takes the front child.
  const size_t n = m_children.size();
  for (size_t k = 0; k < n && !m_children.empty(); ++k) {
    qelNode* c = m_children.front();
    try {
      c->funForgetResult(false, false);
      removeChild(c, false, true);
    } catch (...) {
      platform::logCaught("removing a child node");
    }
    // If the unlinking failed or threw, the child is still in front; taking it out here lets the
    // next pass reach another child.
    if (!m_children.empty() && m_children.front() == c) m_children.erase(m_children.begin());
  }
  m_children.clear();
  // Has to come last: it sets m_key to 0, and unlinkChild finds this node in a child's slots by
  // that key.
  clearInfo();
}

// Rebuilds the links of a pasted node by translating old keys into the new nodes. Parents and
// children outside the pasted set are dropped and the slots close up. With oldKey {5, 7}, newKey
// {12, 13} and oldParentKey {3, 7}, key 3 is dropped, node 13 takes slot 1 and the remembered old
// keys are {7}. Only this node's side is written, so the other pasted nodes need their own call.
bool qelNode::remakeIOMatch(int nNode, const std::vector<int16_t>& oldKey, const std::vector<int16_t>& newKey,
                            int nOldChildKey, const std::vector<int16_t>& oldChildKey, int nOldParentKey,
                            const std::vector<int16_t>& oldParentKey) {
  auto pastedNode = [&](int16_t old) -> qelNode* {
    for (int j = 0; j < nNode && j < static_cast<int>(oldKey.size()) && j < static_cast<int>(newKey.size()); ++j)
      if (oldKey[j] == old) return m_prjFlow ? m_prjFlow->getQelNode(newKey[j]) : nullptr;
    return nullptr;
  };
  m_parents.fill(emptyNode());
  m_pastedParentOldKey.clear();
  int np = 0;
  for (int i = 0; i < nOldParentKey && i < static_cast<int>(oldParentKey.size()); ++i) {
    qelNode* p = pastedNode(oldParentKey[i]);
    if (p && np < kMaxParents) {
      m_parents[++np] = p;
      m_pastedParentOldKey.push_back(oldParentKey[i]);
    }
  }
  nParent = static_cast<int16_t>(np);
  m_children.clear();
  for (int i = 0; i < nOldChildKey && i < static_cast<int>(oldChildKey.size()); ++i) {
    qelNode* c = pastedNode(oldChildKey[i]);
    if (c) m_children.push_back(c);
  }
  return false;
}

int qelNode::pastedParentSlot(int16_t oldKey) const {
  // The old keys are usable only while they match the slots one to one. setParent, addChild and
  // unlinkChild clear them, and after that a node with parents answers 0.
  if (static_cast<int>(m_pastedParentOldKey.size()) != nParent) return 0;
  for (int i = 0; i < nParent; ++i)
    if (m_pastedParentOldKey[i] == oldKey) return i + 1;
  return 0;
}

// Turns a node into a data source that stands without its parents. The parents' m_children are not
// changed here; changeChildrenIconToData clears the list on its side. A node without a result
// loses its links and keeps its kind.
void qelNode::changeMeToDataIcon() {
  nParent = 0;
  m_parents.fill(emptyNode());
  m_pastedParentOldKey.clear();
  if (!HasResult()) return;
  if (capType == nodekind::TableSelection) {
    // A reader of its own leaves the contents of the shared one untouched.
    clsInfoReader reader;
    if (!reader.read_info_file(getMyInfoFullPath())) return;
    int32_t n = 0;
    std::vector<std::string> items;
    reader.get_contents_by_name("table_name", n, items);
    std::optional<std::string> table = items.empty() ? std::string() : items[0];
    capType = nodekind::DataFile;
    name = "データ." + *table;
    // An empty table name falls back to the caption of the parent matched to input 1, so this must
    // be read before clearInputArg.
    setCaptionN(table->empty() ? myIoMatchInfo->getParent(1)->captionN() : *table);
    myIoMatchInfo->clearInputArg();
  } else if (capType == nodekind::SqlQuery) {
    capType = nodekind::DataFile;
    name = "データ.SQLテーブル";
    setCaptionN("SQLテーブル");
    myIoMatchInfo->clearInputArg();
  }
  if (auto first = getMyResult(1)) first->setTxtPathName("");
  pathName.clear();
  upTime.clear();
  sizeFolder = 0;
  setPar = false;
  saveResultToQdt = true;
  forgetAllChildrenResult = true;
  if (m_prjFlow) m_prjFlow->setIconPicture(this);
}

void qelNode::changeChildrenIconToData() {
  for (qelNode* c : m_children) c->changeMeToDataIcon();
  m_children.clear();
}

// ---------------------------------------------------------------- graph queries

bool qelNode::hasAncestorKey(int key) const { return hasAncestorKeyFrom(key, 1); }

// The node itself counts as a match. A negative key asks instead whether this node can be reached
// again from its own parents, that is, whether it lies on a loop. firstParentSlot holds for the
// starting node only; further up, the search begins at slot 1. The set of seen nodes ends the
// search even when there is a loop.
bool qelNode::hasAncestorKeyFrom(int key, int firstParentSlot) const {
  if (m_key == key) return true;
  if (key < 0) key = m_key;
  // Depth-first over the ancestors; each node is asked once.
  std::unordered_set<const qelNode*> seen;
  std::function<bool(const qelNode*, int)> up = [&](const qelNode* n, int from) -> bool {
    for (int i = from; i <= n->nParent; ++i) {
      const qelNode* p = n->m_parents[i];
      if (!p->isValid() || !seen.insert(p).second) continue;
      if (p->m_key == key || up(p, 1)) return true;
    }
    return false;
  };
  return up(this, firstParentSlot);
}

// Collects the nearest data nodes upstream: the walk stops at a data node and does not look behind
// it. Other nodes are walked once, however many paths lead to them.
std::vector<qelNode*> qelNode::getAllDataInPath() {
  std::vector<qelNode*> list;
  std::unordered_set<const qelNode*> walked;
  std::function<void(qelNode*)> walk = [&](qelNode* n) {
    for (int i = 1; i <= n->nParent; ++i) {
      qelNode* p = n->m_parents[i];
      if (p->isValid() && p->isData()) {
        bool listed = std::any_of(list.begin(), list.end(), [&](qelNode* d) { return d->key() == p->key(); });
        if (!listed) list.push_back(p);
      } else if (walked.insert(p).second) {
        walk(p);
      }
    }
  };
  walk(this);
  return list;
}

// A node without parents gives its own name, the others join the names of their parents with
// commas. A source reached over two branches appears twice, as in "A,A".
std::string qelNode::getDataSetName() const {
  if (!getParent(1)->isValid() && nParent < 2) return name;
  std::string s;
  bool first = true;
  for (int i = 1; i <= nParent; ++i) {
    const qelNode* p = m_parents[i];
    if (!p->isValid()) continue;
    if (!first) s += ",";
    s += p->getDataSetName();
    first = false;
  }
  return s;
}

// All direct parents are tested before the search goes deeper, so a direct link is found ahead of
// a longer path. The node's own key is not tested.
qelNode* qelNode::searchParent(int16_t nodeKey) const {
  for (int i = 1; i <= nParent; ++i)
    if (m_parents[i]->isValid() && m_parents[i]->key() == nodeKey) return m_parents[i];
  for (int i = 1; i <= nParent; ++i) {
    if (!m_parents[i]->isValid()) continue;
    if (qelNode* found = m_parents[i]->searchParent(nodeKey)) return found;
  }
  return nullptr;
}

// Gives the nodes on the paths from the node with nodeKey down to this one, without that node but
// including this one; empty when it is not upstream. For A -> B -> C -> this and the key of A, the
// result is B, C, this.
std::vector<qelNode*> qelNode::getAllParentNodeUntil(int16_t nodeKey) const {
  std::function<std::vector<qelNode*>(const qelNode*)> gather = [&](const qelNode* n) {
    std::vector<qelNode*> out;
    if (n->nParent == 0 || n->m_key == nodeKey) return out;
    qelNode* self = const_cast<qelNode*>(n);
    for (int i = 1; i <= n->nParent; ++i) {
      const qelNode* p = n->m_parents[i];
      if (p->m_key == nodeKey) {
        out.push_back(self);
      } else {
        std::vector<qelNode*> sub = gather(p);
        if (!sub.empty()) {
          out.insert(out.end(), sub.begin(), sub.end());
          out.push_back(self);
        }
      }
    }
    return out;
  };
  std::vector<qelNode*> all = gather(this);
  std::vector<qelNode*> unique;
  // Branches that meet repeat their common nodes, and the first occurrence keeps its place: for A
  // -> B -> D and A -> C -> D the gathered B, D, C, D becomes B, D, C.
  for (qelNode* n : all) {
    if (!n) {
      platform::msgBox("internal error : getAllParentNodeUntil()", platform::vbOKOnly);
      continue;
    }
    if (std::none_of(unique.begin(), unique.end(), [&](qelNode* u) { return u->key() == n->key(); }))
      unique.push_back(n);
  }
  return unique;
}

// ---------------------------------------------------------------- matching

void qelNode::clearInputArg() { myIoMatchInfo->clearInputArg(); }

void qelNode::tryChildrenAutoNodeIOMatch() {
  for (qelNode* c : m_children)
    if (c->isValid()) c->tryAutoNodeIOMatch();
}

// The order matters: the result slots are sized by the number of outputs that the match info sets
// up first.
void qelNode::initEachCapType() {
  myIoMatchInfo->initEachCapType();
  redimMyResult();
}

// The form is opened only when automatic matching leaves something undecided. The return value
// tells whether the matching is fixed in the end.
bool qelNode::doIOMatching() {
  if (myIoMatchInfo->matchingIsFixed()) return true;
  myIoMatchInfo->tryAutoNodeIOMatch();
  if (!myIoMatchInfo->matchingIsFixed()) myIoMatchInfo->runMatchingForm();
  return myIoMatchInfo->matchingIsFixed();
}

// Looks at the matched inputs, not at the links, so a linked parent whose outputs no input uses
// counts as unmatched.
bool qelNode::isUnMatched(const qelNode* parentNode) const {
  for (int i = 1; i <= myIoMatchInfo->m_nInput; ++i)
    if (myIoMatchInfo->getParent(i) == parentNode) return false;
  return true;
}

bool qelNode::isUseParentData(const qelNode* pNode) const {
  if (!pNode) return false;
  return !isUnMatched(pNode);
}

// Takes over the argument names an add-on reports. Names are compared by number and order, and
// matching is redone only on a difference: changed inputs concern this node, changed outputs its
// children. The two flags are stored in any case; addChild reads the input one.
void qelNode::reflectIOMatchingFromActiveX(const std::vector<std::string>& inputArg, bool inputChangable,
                                           const std::vector<std::string>& outputArg, bool outputChangable) {
  auto differ = [](int n, const std::vector<std::string>& names, auto nameOf) {
    if (n != static_cast<int>(names.size())) return true;
    for (int i = 1; i <= n; ++i)
      if (nameOf(i) != names[i - 1]) return true;
    return false;
  };
  qelNodeIOMatchInfo& io = *myIoMatchInfo;
  bool inputsDiffer = differ(io.m_nInput, inputArg, [&](int i) { return io.getMyInputName(i); });
  bool outputsDiffer = differ(io.m_nOutput, outputArg, [&](int i) { return io.getMyOutputName(i); });
  if (inputsDiffer) {
    io.setIOInfoInput(inputArg);
    tryAutoNodeIOMatch();
    if (m_prjFlow) m_prjFlow->reCreateAllArrow();
  }
  if (outputsDiffer) {
    io.setIOInfoOutput(outputArg);
    tryChildrenAutoNodeIOMatch();
    if (m_prjFlow) m_prjFlow->reCreateAllArrow();
  }
  io.activeX_inputChangeAble = inputChangable;
  io.activeX_outputChangeAble = outputChangable;
}

// One line per argument, joined by CR LF without one at the end. Two unmatched inputs a and b and
// an output c give " IN: a", " IN: b" and "OUT: c". A single input is shown without its name, and
// the parent's part is left out when its output has no name.
std::string qelNode::getNodeIOInfoStr() const {
  const qelNodeIOMatchInfo& io = *myIoMatchInfo;
  std::vector<std::string> lines;
  const bool single = io.m_nInput == 1;
  for (int i = 1; i <= io.m_nInput; ++i) {
    std::string part = single ? "" : io.getMyInputName(i);
    if (io.matchingIsFixed()) {
      qelNode* p = io.getParent(i);
      std::string outName = p->myIoMatchInfo->getMyOutputName(io.getParentOutputNumber(i));
      if (!outName.empty()) {
        if (!single) part += "  <-  ";
        part += nodeiotext::parentOutputLabel(io.getParentSeqNo(i), *p, outName);
      }
    }
    lines.push_back(" IN: " + part);
  }
  for (int i = 1; i <= io.m_nOutput; ++i) lines.push_back("OUT: " + io.getMyOutputName(i));
  std::string s;
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k) s += "\r\n";
    s += lines[k];
  }
  return s;
}

// ---------------------------------------------------------------- viewer object

void qelNode::close_view_object(bool doKill) {
  // The object is moved out first, so the member is already empty while disconnection() runs; the
  // local pointer keeps the object alive until then.
  std::shared_ptr<AddOnObject> obj = std::move(m_viewObject);
  m_viewObject.reset();
  if (doKill && obj) {
    try {
      obj->disconnection();
    } catch (...) {
      platform::logCaught("disconnecting the view object");
    }
  }
}

// ---------------------------------------------------------------- results

std::shared_ptr<NodeIOData> qelNode::getMyResult(int i) const {
  // Index 0 exists in the vector but is not an output number, so it gives nullptr like any number
  // out of range.
  if (i < 1 || i >= static_cast<int>(m_result.size())) return nullptr;
  return m_result[i];
}

bool qelNode::setMyResult(int i, std::shared_ptr<NodeIOData> result) {
  if (i < 1 || i > myIoMatchInfo->m_nOutput) return false;
  // The vector grows on demand, so a result can be stored even if redimMyResult has not run since
  // the number of outputs went up.
  if (static_cast<int>(m_result.size()) <= i) m_result.resize(i + 1);
  m_result[i] = std::move(result);
  return true;
}

// Two outputs give four entries, index 0 to 3; a negative number of outputs is treated as 0.
void qelNode::redimMyResult() {
  // Outputs 1..n and one spare entry; every result dropped.
  m_result.assign(static_cast<size_t>(std::max(0, myIoMatchInfo->m_nOutput)) + 2, nullptr);
}


