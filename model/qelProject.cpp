/*
 * Keeps a project's nodes in a table indexed by key and carries out the edits on it: linking,
 * removing, forgetting results, add-on calls and renumbering. Keys run from 1 to m_nKey, and
 * getNode answers a key outside that range with the empty node, so callers test isValid() and not
 * for null. Link edits check their rules first and change the graph only once these pass. renumber
 * closes the gaps left by invalid nodes, renames the work folder's files at once, and records how
 * keys in the project folder map to current ones; nameBeforeRenumbering reads that map.
 */
#include "model/qelProject.h"

#include <filesystem>

#include "model/AddOnObject.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace {

// Files (or folders) of a folder named "qelNode<key>." followed by anything.
std::vector<std::string> keyEntries(const std::string& folder, int key, bool folders) {
  // The closing dot keeps key 1 from matching the entries of key 12.
  const std::string head = "qelNode" + std::to_string(key) + ".";
  std::vector<std::string> out;
  for (const std::string& name : folders ? projectfolder::folderNames(folder) : projectfolder::fileNames(folder))
    if (name.compare(0, head.size(), head) == 0) out.push_back(name);
  return out;
}

}  // namespace

qelProject::qelProject() { qelNode::renewEmptyNode(); }

qelProject::~qelProject() = default;

// A nonzero n claims that number and is returned as given, with a mark only if it lies in the
// table. With 0 the lowest free number is taken: if 1 and 2 are in use, the result is 3. A result
// of 0 means that none is free.
int16_t qelProject::newSgrFileNum(int16_t n) {
  if (n != 0) {
    if (n >= 1 && n <= kGraphSheetNumbers) m_sgrUsed[n] = -1;
    return n;
  }
  for (int16_t i = 1; i <= kGraphSheetNumbers; ++i) {
    if (m_sgrUsed[i] == 0) {
      m_sgrUsed[i] = -1;
      return i;
    }
  }
  return 0;
}

// ---------------------------------------------------------------- graph edits

bool qelProject::addAafterB(int16_t key1, int16_t key2, bool doAutoMatching) {
  // a is the node to attach and b becomes its parent. The checks all come before putMe, so a
  // refusal leaves the graph as it was.
  qelNode* a = getNode(key1);
  qelNode* b = getNode(key2);
  if (!a->isValid() || !b->isValid() || a == b) return false;
  auto refuse = [](const std::string& text) {
    nodeservice::prtMessage(text);
    return false;
  };
  // Database functions and databases belong together in both directions: here such a function
  // accepts only a database as parent, and further down a database accepts only such a function as
  // child.
  if (!nodekind::isDbFunction(a->capType)) {
    if (a->isData() || a->capType == nodekind::DataEntryNoFile) return refuse("データには連結できません。");
    if (b->capType == nodekind::DataFolder && a->capType != nodekind::Module && a->capType != nodekind::TableDisplay)
      return refuse("フォルダはモジュール,テーブル表示アイコンとしか連結できません。");
    if (a->capType == nodekind::BatchRun) {
      // A parent may have only one batch-run child, so its present children are searched.
      for (qelNode* c : b->getChildNode())
        if (c->capType == nodekind::BatchRun) return refuse("「外部公開」はすでに連結ずみです。");
    }
  } else if (!b->isDatabase()) {
    return refuse("データ選択アイコンに連結できません。");
  }
  if (b->isRepresent()) return refuse("表示アイコンからの出力はありません。");
  if (b->myIoMatchInfo->m_nOutput == 0) return refuse(b->captionN() + " からの出力はありません。");
  // Having no inputs is a reason to refuse only when their number is fixed; otherwise the node may
  // still gain one by being linked.
  if (a->myIoMatchInfo->m_nInput == 0 && a->myIoMatchInfo->numOfInputIsFixed())
    return refuse(a->captionN() + " の入力はありません。");
  if (b->isDatabase()) {
    if (!nodekind::isDbFunction(a->capType)) return refuse("データベースに連結できません。");
  } else if (b->isZeltoDataNode()) {
    if (!nodekind::mayFollowZeltoData(a->capType)) return refuse("ZELTO用データに連結できません。");
  }
  a->putMe(b, qelNode::emptyNode(), doAutoMatching);
  return true;
}

// Puts a below b and above c. Since a needs both a parent and a child, kinds that lack one side
// are refused: databases and data on the input side, display nodes on the output side.
bool qelProject::insertAbetweenBC(int16_t key1, int16_t key2, int16_t key3) {
  qelNode* a = getNode(key1);
  qelNode* b = getNode(key2);
  qelNode* c = getNode(key3);
  if (!a->isValid() || !b->isValid() || !c->isValid() || a == b || a == c) return false;
  auto refuse = [](const std::string& text) {
    nodeservice::prtMessage(text);
    return false;
  };
  auto moduleOrTable = [](const qelNode* n) {
    return n->capType == nodekind::Module || n->capType == nodekind::TableDisplay;
  };
  if (a->isDatabase()) return refuse("データベースには連結できません。");
  if (nodekind::isDbFunction(a->capType)) return refuse("テーブル選択には連結できません。");
  if (a->isData() || a->capType == nodekind::DataEntryNoFile) return refuse("データには連結できません。");
  // The folder rule is tested for both new links, a to c and b to a.
  if ((a->capType == nodekind::DataFolder && !moduleOrTable(c)) ||
      (b->capType == nodekind::DataFolder && !moduleOrTable(a)))
    return refuse("フォルダはモジュール,テーブル表示アイコンとしか連結できません。");
  if (a->isRepresent()) return refuse("表示アイコンからの出力はありません。");
  if (a->myIoMatchInfo->m_nOutput == 0) return refuse(a->captionN() + " からの出力はありません。");
  a->putMe(b, c, true);
  return true;
}

bool qelProject::brkConnection(int16_t key1, int16_t key2) {
  qelNode* p = getNode(key1);
  qelNode* c = getNode(key2);
  const bool keptNotForget = c->notForget;
  // The destructor puts the flag back on each way out, including the early returns below and an
  // exception.
  struct Restore {
    qelNode* node;
    bool flag;
    ~Restore() { node->notForget = flag; }
  } restore{c, keptNotForget};
  // key1 is the parent and key2 the child. The flag is raised just for this call, when the child
  // does not use this parent's data.
  if (!c->isUseParentData(p)) c->notForget = true;
  if (!p->isValid() || !c->isValid()) return false;
  bool isParent = false;
  for (int i = 1; i <= c->nParent; ++i)
    if (c->getParent(i)->key() == p->key()) isParent = true;
  if (!isParent) return false;
  // A child that has a result and loses its only parent, a database, is turned into a data icon
  // after the link is cut, instead of going through removeChild.
  if (p->isDatabase() && c->nParent == 1 && c->HasResult()) {
    p->fremoveChild(c, true);
    c->changeMeToDataIcon();
    return true;
  }
  p->removeChild(c, false, true);
  return true;
}

bool qelProject::removeNode(int16_t key) {
  qelNode* nd = getNode(key);
  if (!nd->isValid()) return false;
  // Must come before removeMe, while the node still has the children that are to be changed.
  if (nd->isDatabase()) nd->changeChildrenIconToData();
  nd->close_view_object(true);
  nd->removeMe();
  return true;
}

// Only the count is reset. The node objects stay in the table and allocNode hands them out again,
// so a qelNode pointer kept across this call may later refer to a different node.
void qelProject::ClearProj() {
  m_nKey = 0;
  m_sgrUsed.fill(0);
}

void qelProject::ClearResultProj(bool startIconReserved) {
  for (int k = 1; k <= m_nKey; ++k) {
    // Caught per node, so a failure in one does not keep the rest from being cleared.
    try {
      qelNode* nd = getNode(k);
      const int m = nd->myIoMatchInfo ? nd->myIoMatchInfo->m_nInput : 0;
      // With startIconReserved, nodes without inputs keep their results. The call into a module's
      // sub-project passes false, so there the nodes without inputs are handled like the others.
      if (startIconReserved && m <= 0) continue;
      if (nd->capType == nodekind::Module) {
        nd->funForgetMyResult(false);
        if (ProjectFlow* sub = ProjectFlow::subProjectOf(*nd))
          if (sub->getProject()) sub->getProject()->ClearResultProj(false);
      } else if (nd->isValid() && !nd->isData()) {
        nd->funForgetMyResult(false);
      }
    } catch (...) {
      platform::logCaught("forgetting a node's result");
    }
  }
}

// ---------------------------------------------------------------- data placeholders

std::string qelProject::getOldQdtNameFromNewQdtName(const std::string& newQdtName, int nKeyCnt,
                                                    const std::vector<int16_t>& oldKey,
                                                    const std::vector<int16_t>& newKey) const {
  // A name is taken as 7 characters, the key's digits, a dot and the rest. If the lists pair new
  // key 12 with old key 7, "qelNode12.a.qdt" becomes "qelNode7.a.qdt". Both lists start at index
  // 1. A name without a match, or whose key part is no number, comes back unchanged.
  try {
    if (newQdtName.size() < 8) return newQdtName;
    const std::string stem = newQdtName.substr(0, 7);
    const std::string rest = newQdtName.substr(7);
    const size_t dot = rest.find('.');
    if (dot == std::string::npos || dot == 0) return newQdtName;
    const int k = std::stoi(rest.substr(0, dot));
    const std::string tail = rest.substr(dot);
    for (int j = 1; j <= nKeyCnt && j < static_cast<int>(newKey.size()) && j < static_cast<int>(oldKey.size()); ++j)
      if (newKey[j] == k) return stem + std::to_string(oldKey[j]) + tail;
  } catch (...) {
    platform::logCaught("rewriting a key in a result name");
  }
  return newQdtName;
}

void qelProject::moveRefQdtFileToTempDir(int nKeyCnt, const std::vector<int16_t>& oldKey,
                                         const std::vector<int16_t>& newKey, ProjectFlow& tPrj) {
  const std::string tempDir = initGS::systemTemp + "/tempQdtFileDir";
  std::error_code ec;
  // Files left from an earlier call are deleted, so they cannot mix with those moved now.
  if (fs::is_directory(tempDir, ec)) {
    for (const std::string& name : projectfolder::fileNames(tempDir)) fs::remove(tempDir + "/" + name, ec);
  } else {
    fs::create_directories(tempDir, ec);
  }
  const std::string work = tPrj.getWorkPath();
  const std::string project = tPrj.getPrjPath();
  for (const char* ext : {"qdt", "tr1"}) {
    for (const std::string& name : projectfolder::fileNames(work)) {
      if (projectfolder::extensionOf(name) != ext) continue;
      // Only empty work files are looked up in the project folder; one with content, or whose size
      // cannot be read, is passed over.
      if (fs::file_size(work + "/" + name, ec) != 0 || ec) continue;
      // The project folder still uses the old key, so the file is found under the old name but
      // stored under the new one.
      const std::string old = getOldQdtNameFromNewQdtName(name, nKeyCnt, oldKey, newKey);
      if (fs::is_regular_file(project + "/" + old, ec)) initGS::myMoveFile(project + "/" + old, tempDir + "/" + name);
    }
  }
}

// ---------------------------------------------------------------- nodes

qelNode* qelProject::allocNode() {
  // Capacity grows by 5 beyond the keys in use, plus the unused slot 0: at 5 nodes it becomes 10
  // and the table has 11 slots. Since the table holds pointers, resizing it does not move the
  // nodes, and qelNode pointers given out earlier stay valid.
  if (m_nKey >= m_capacity) {
    m_capacity = static_cast<int16_t>(m_nKey + 5);
    m_nodes.resize(static_cast<size_t>(m_capacity) + 1);
    for (size_t i = 1; i < m_nodes.size(); ++i)
      if (!m_nodes[i]) m_nodes[i] = std::make_unique<qelNode>();
  }
  ++m_nKey;
  qelNode* nd = m_nodes[m_nKey].get();
  // The slot may hold a node used before m_nKey was lowered, so its old content is cleared before
  // it gets the key.
  nd->clearInfo();
  nd->setKey(m_nKey);
  return nd;
}

qelNode* qelProject::newNode(const std::string& caption, const std::string& workPath) {
  qelNode* nd = allocNode();
  nd->name = caption;
  std::error_code ec;
  // Keys are reused, so work files of an earlier node with this key are deleted before the new one
  // could be taken to own them.
  for (const std::string& name : keyEntries(workPath, nd->key(), false)) fs::remove(workPath + "/" + name, ec);
  return nd;
}

bool qelProject::readFlow(const std::string& flowName) {
  (void)flowName;
  nodeservice::prtMessage("qelProject::readFlow: to be built");
  return false;
}

bool qelProject::expandNode(int16_t key) {
  qelNode* nd = getNode(key);
  if (!nd->isValid()) return false;
  return readFlow(nd->name);
}

// Never returns null. A node in the table whose key is negative is also answered with the empty
// node.
qelNode* qelProject::getNode(int k) const {
  if (k <= 0 || k > m_nKey || k >= static_cast<int>(m_nodes.size())) return qelNode::emptyNode();
  qelNode* nd = m_nodes[k].get();
  return nd->key() < 0 ? qelNode::emptyNode() : nd;
}

void qelProject::nodeForgetResult(int16_t i, bool alsoPar, bool upToParent) {
  qelNode* nd = getNode(i);
  if (nd->isValid()) nd->funForgetResult(alsoPar, upToParent);
}

void qelProject::runAllNode() {
  // Running a node belongs to the run layer; without it there is nothing to run.
  if (auto& runAll = nodeServices().runAll) {
    // Nodes are started in key order, not in the order of their links.
    for (int16_t k = 1; k <= m_nKey; ++k) {
      qelNode* nd = getNode(k);
      if (nd->isValid()) runAll(*nd, 0);
    }
  }
  nodeservice::prtMessage("全てのアイコンの実行終了");
}

void qelProject::setExternalTargetNode(qelNode* node) {
  // Stored as a key, not a pointer; null clears the target by storing 0.
  m_externalTargetKey = node ? node->key() : 0;
}

qelNode* qelProject::getExternalTargetNode() const {
  // Here a missing target gives null, unlike getNode, so callers test the pointer.
  if (m_externalTargetKey <= 0 || m_externalTargetKey > m_nKey) return nullptr;
  return getNode(m_externalTargetKey);
}

void qelProject::getNode02(int32_t nodeCapType, const std::string& nodeCaption, std::vector<qelNode*>& nodeList,
                           int& nNodeList) const {
  // Slot 0 is a null filler: matches start at index 1 in key order, and nNodeList leaves the
  // filler out.
  nodeList.assign(1, nullptr);
  for (int k = 1; k <= m_nKey; ++k) {
    qelNode* nd = getNode(k);
    if (nd->capType == nodeCapType && nd->captionN() == nodeCaption) nodeList.push_back(nd);
  }
  nNodeList = static_cast<int>(nodeList.size()) - 1;
}

// ---------------------------------------------------------------- add-on data

void qelProject::addonCall(ProjectFlow& flow, bool isExport) {
  const std::string propertyFile = initGS::systemUserRoot + "/systemInformationsForActiveX.txt";
  for (int k = 1; k <= m_nKey; ++k) {
    try {
      qelNode* nd = getNode(k);
      if (!nd->isValid() || !(nd->isZeltoIcon() || nd->isExcelIcon())) continue;
      std::shared_ptr<AddOnObject> obj = nd->myIoMatchInfo->createActiveXObject("");
      if (!obj) continue;
      // A failed export or import is caught here, so the add-on is still disconnected below and
      // the loop goes on to the next node.
      try {
        if (isExport)
          obj->Export(propertyFile, nd->getMyInfoFullPath(), flow.getPrjPath(), nd->captionN());
        else
          obj->import(propertyFile, nd->getMyInfoFullPath(), flow.getPrjPath(), nd->captionN());
      } catch (...) {
        nodeservice::prtMessage("アイコン(" + nd->captionN() + ")の" + (isExport ? "エクスポート" : "インポート") + "ができませんでした。");
        platform::logCaught("calling the add-on export or import");
      }
      try {
        obj->disconnection();
      } catch (...) {
        platform::logCaught("disconnecting the add-on");
      }
    } catch (...) {
      platform::logCaught("calling an add-on node");
    }
  }
}

void qelProject::callAddonActiveXExport(ProjectFlow& flow) { addonCall(flow, true); }

void qelProject::callAddonActiveXImport(ProjectFlow& flow) {
  addonCall(flow, false);
  // Deleted only after the loop, because each import call is given this project folder to work
  // with.
  initGS::myDeleteFolder(flow.getPrjPath() + "/ExcelRealFile");
}

// ---------------------------------------------------------------- renumbering

void qelProject::renameNodeFiles(int16_t oldKey, int16_t newKey, ProjectFlow& flow) {
  const std::string work = flow.getWorkPath();
  const std::string oldHead = "qelNode" + std::to_string(oldKey);
  const std::string newHead = "qelNode" + std::to_string(newKey);
  std::error_code ec;
  // Whatever bears the new key is deleted first, so the caller must make sure that no live node
  // still owns it. Then "qelNode7.a.qdt" becomes "qelNode5.a.qdt" when key 7 moves to 5.
  for (const std::string& name : keyEntries(work, newKey, false)) fs::remove(work + "/" + name, ec);
  for (const std::string& name : keyEntries(work, oldKey, false))
    fs::rename(work + "/" + name, work + "/" + newHead + name.substr(oldHead.size()), ec);
  for (const std::string& name : keyEntries(work, newKey, true)) fs::remove_all(work + "/" + name, ec);
  for (const std::string& name : keyEntries(work, oldKey, true)) {
    const std::string target = newHead + name.substr(oldHead.size());
    fs::remove_all(work + "/" + target, ec);
    fs::rename(work + "/" + name, work + "/" + target, ec);
    // The project folder's sub-project follows at the switch of the save.
    if (projectfolder::isModuleFolderName(name)) {
      bool planned = false;
      // Each pair keeps the project folder's name first and the latest work name second. If key 7
      // moves to 5 and later to 4, the pair for 7 and 5 becomes one for 7 and 4, so a single
      // rename is enough at the save.
      for (auto& pending : m_pendingProjectRenames) {
        if (pending.second == name) {  // renamed again before a save went through
          pending.second = target;
          planned = true;
        }
      }
      if (!planned) m_pendingProjectRenames.emplace_back(name, target);
    }
  }
}

// s walks the old keys and t counts the valid nodes, so t never exceeds s. If only key 3 of 1 to 5
// is invalid, 4 becomes 3, 5 becomes 4 and m_nKey ends at 4. Going upwards matters: a target key
// then belongs to an invalid node or to one already moved, so renameNodeFiles may clear its files.
void qelProject::renumber(ProjectFlow& tPrj) {
  // The map goes from a node's key in the project folder to its current key;
  // a renumbering that no save followed (a copy of the project) is kept in it.
  const auto storedKey = [this](int16_t key) {
    for (size_t j = 1; j < m_movedNewKeys.size() && j < m_movedOldKeys.size(); ++j)
      if (m_movedNewKeys[j] == key) return m_movedOldKeys[j];
    return key;
  };
  // The leading 0 fills slot 0, as the name lookup starts at index 1.
  std::vector<int16_t> oldKeys{0}, newKeys{0};
  int16_t t = 0;
  for (int16_t s = 1; s <= m_nKey; ++s) {
    qelNode* nd = m_nodes[s].get();
    if (!nd->isValid()) continue;
    ++t;
    nd->newKey = t;
    // Recorded before the test for an unmoved node, because an earlier move may still be unsaved.
    // If 6 became 5 earlier and 5 now becomes 4, the entry is 6 to 4; if 5 stays, the entry 6 to 5
    // is kept.
    if (const int16_t stored = storedKey(s); stored != t) {
      oldKeys.push_back(stored);
      newKeys.push_back(t);
    }
    if (t >= s) continue;
    nd->rewriteAllResultKeyNo(t);
    renameNodeFiles(s, t, tPrj);
    nd->renumberKeyOnlyFromSaveProc(t);
    if (ProjectFlow* sub = ProjectFlow::subProjectOf(*nd)) sub->reNumbering(s, t);
    // Done last, when the node bears key t, so that slot and key agree again. The invalid node
    // drifts upwards and ends beyond m_nKey, where allocNode can reuse it.
    std::swap(m_nodes[t], m_nodes[s]);
  }
  // Count and maps are replaced only after the loop, which is bounded by the old count and reads
  // the old maps through storedKey.
  m_nKey = t;
  m_movedOldKeys = std::move(oldKeys);
  m_movedNewKeys = std::move(newKeys);
}

// The filler in slot 0 is not counted. Before the first renumbering the lists may be empty; the
// count is then -1, nothing is searched and the name is returned unchanged.
std::string qelProject::nameBeforeRenumbering(const std::string& fileName) const {
  return getOldQdtNameFromNewQdtName(fileName, static_cast<int>(m_movedOldKeys.size()) - 1, m_movedOldKeys,
                                     m_movedNewKeys);
}
