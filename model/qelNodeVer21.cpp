/*
 * Turns a node block of the old text layout into a record, links such records to one another, and
 * copies the outcome into a value for the current node. readFromFile consumes the stream in a
 * fixed order (node line, arguments, results, loop block), and each reader has to stop exactly
 * where the next one starts. Parent numbers and loop positions are first kept as plain numbers;
 * putMe and restoreQelNodeMember later deal in pointers to other records, which are not owned
 * here. contents() belongs at the end, because it reads those links and may unbind inputs on the
 * way. Argument and result lists carry a null slot 0, so their indexes start at 1.
 */
#include "model/qelNodeVer21.h"

#include <algorithm>
#include <stdexcept>

#include "model/CapType.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOCommon.h"
#include "model/NodeIOData.h"
#include "model/NodeIOText.h"
#include "model/NodeServices.h"
#include "model/Ver21NodeContents.h"
#include "model/qelNode.h"
#include "platform/automation/Variant.h"
#include "system/initGSUtil.h"

namespace {

// Numbers convert as the old reader converted them (CInt, CLng, CBool), so
// "12.0" is 12 and an out-of-range or non-numeric text is an error.
int16_t ver21Int16(const std::string& text) { return automation::Variant(text).toInt(); }
int32_t toInt32(const std::string& text) { return automation::Variant(text).toLong(); }
bool toFlag(const std::string& text) { return automation::Variant(text).toBool(); }

// Fields 1..count of the node line.
class NodeLine {
 public:
  explicit NodeLine(const std::string& line) { initGS::splitCsvLine(count_, items_, line); }
  // A missing text field reads as empty, so a line that ends early can still load. The static
  // string gives the returned reference something that outlives the call.
  const std::string& text(int i) const {
    static const std::string none;
    return i >= 1 && i <= count_ ? items_[i] : none;
  }
  // Unlike text(), this throws for a missing field, so a shortened line stops the read instead of
  // passing blank text to a number conversion.
  const std::string& number(int i) const {
    if (i < 1 || i > count_) throw std::runtime_error("missing numeric field in a node line");
    return items_[i];
  }

 private:
  int count_ = 0;
  std::vector<std::string> items_;
};

}  // namespace

// Setting the key back to 0 is what lets setKey accept a number again. The flow pointer from
// setPrjFlow is kept, and only this record's side of its links is dropped.
void qelNodeVer21::clearInfo() {
  m_key = 0;
  name.clear();
  x = y = 0;
  capType = 0;
  m_parentNo.clear();
  m_parents.fill(nullptr);
  nParent = 0;
  m_children.clear();
  m_maxChild = 0;
  memo.clear();
  sgrFileNum = 0;
  pathName.clear();
  upTime.clear();
  captionN.clear();
  objAttr = 100;
  isFolder = 0;
  sizeFolder = 0;
  folderElmsName.assign(1, "");
  folderElmsPath.assign(1, "");
  saveResultToQdt = true;
  m_input.assign(1, nullptr);
  m_output.assign(1, nullptr);
  m_result.assign(1, nullptr);
  loopNodePositions.clear();
  loopEndPosition = 0;
  loopNodes.clear();
  loopEndNode = nullptr;
}

void qelNodeVer21::setKey(int16_t key) {
  if (m_key != 0) {
    nodeservice::prtMessage("ノードのKeyは一度しか指定できません。");
    return;
  }
  m_key = key;
}

// ---------------------------------------------------------------- reading

void qelNodeVer21::readFromFile(std::istream& in, const qelNode& nd) {
  readNodeLine(in);

  NodeIOArgSet set;
  set.initWithFile02(in);
  ArgList inputs, outputs;
  int16_t nIn = 0, nOut = 0;
  set.getInputArg(inputs, nIn);
  set.getOutputArg(outputs, nOut);
  // The null in slot 0 is a filler. m_result gets one null per output below, so readResults can
  // assign by output index.
  m_input.assign(1, nullptr);
  m_output.assign(1, nullptr);
  m_result.assign(1, nullptr);
  for (int i = 1; i <= nIn && i < static_cast<int>(inputs.size()); ++i) m_input.push_back(inputs[i]);
  for (int i = 1; i <= nOut && i < static_cast<int>(outputs.size()); ++i) {
    m_output.push_back(outputs[i]);
    m_result.push_back(nullptr);
  }

  readResults(in, nd);
  readLoopInfo(in, nd);
}

// The parent list has variable length, so later fields are counted from b. With 2 parents, their
// numbers are fields 3 and 4, b is 4, x is field 5, capType field 8, and the first folder name and
// path are fields 17 and 18.
void qelNodeVer21::readNodeLine(std::istream& in) {
  const NodeLine f(nodeiotext::requireLine(in));
  name = f.text(1);
  const int16_t p = ver21Int16(f.number(2));
  // This is the listed count, whereas putMe takes nParent as the number of filled slots and
  // appends after it. It therefore has to be 0 again before linking starts; the listed numbers
  // stay available in m_parentNo.
  nParent = p;
  m_parentNo.clear();
  for (int i = 1; i <= p; ++i) m_parentNo.push_back(ver21Int16(f.number(2 + i)));
  // A negative count is taken as 0 here, in step with the loop above, which then reads no parent
  // numbers.
  const int b = 2 + std::max<int>(p, 0);
  // The coordinate is converted to 32 bits and then narrowed through Variant, so a value beyond 16
  // bits is an error and does not wrap round.
  x = static_cast<int16_t>(automation::Variant(toInt32(f.number(b + 1))).toInt());
  y = static_cast<int16_t>(automation::Variant(toInt32(f.number(b + 2))).toInt());
  captionN = f.text(b + 3);
  capType = toInt32(f.number(b + 4));
  memo = f.text(b + 5);
  sgrFileNum = ver21Int16(f.number(b + 6));
  pathName = f.text(b + 7);
  upTime = f.text(b + 8);
  objAttr = ver21Int16(f.number(b + 9));
  isFolder = ver21Int16(f.number(b + 10));
  sizeFolder = ver21Int16(f.number(b + 11));
  // Only the exact text "True" sets the flag; a missing field gives false, although clearInfo
  // starts it as true.
  saveResultToQdt = f.text(b + 12) == "True";
  folderElmsName.assign(1, "");
  folderElmsPath.assign(1, "");
  // Pairs missing from the line become empty strings, so both lists keep sizeFolder + 1 entries.
  for (int i = 1; i <= sizeFolder; ++i) {
    folderElmsName.push_back(f.text(b + 11 + 2 * i));
    folderElmsPath.push_back(f.text(b + 12 + 2 * i));
  }
}

void qelNodeVer21::readResults(std::istream& in, const qelNode& nd) {
  const std::string line = nodeiotext::requireLine(in);
  if (line == "HasResult = True") {
    const std::string work = nd.getSysWork();
    // One result is read per output argument, so the argument lists must be complete by now. With
    // "HasResult = False" the slots stay null.
    for (int i = 1; i <= outputCount(); ++i) {
      auto r = std::make_shared<NodeIOData>();
      r->initFromFile02(in, work);
      m_result[i] = r;
    }
  } else if (line != "HasResult = False") {
    NodeIOCommon::NodeIOCommon_showMessage("internal error : qelNodeVer21::NodeIO_restoreFromFile()");
  }
}

void qelNodeVer21::readLoopInfo(std::istream& in, const qelNode& nd) {
  // A wrong opening line is only noted here and reported after the last line. Lines whose text is
  // not needed are still read one by one, since everything in this block is found by its position.
  bool wellFormed = nodeiotext::requireLine(in) == "Begin of loopInfo";
  nodeiotext::requireLine(in);
  const int16_t n = ver21Int16(nodeiotext::requireLine(in));
  nodeiotext::requireLine(in);
  loopNodePositions.clear();
  for (int i = 0; i < n; ++i) loopNodePositions.push_back(ver21Int16(nodeiotext::requireLine(in)));
  nodeiotext::requireLine(in);
  loopEndPosition = 0;
  // The number line is present only after "is exist"; otherwise reading it would swallow the line
  // that follows.
  if (nodeiotext::requireLine(in) == "is exist") loopEndPosition = ver21Int16(nodeiotext::requireLine(in));
  nodeiotext::requireLine(in);
  const std::string work = nd.getSysWork();
  // The logs are read only to move the stream past them. An entry other than "is exist" takes up
  // just its one line.
  for (int i = 0; i < n; ++i) {
    if (nodeiotext::requireLine(in) != "is exist") continue;
    NodeIOData log;
    log.initFromFile02(in, work);
  }
  // Two argument lists follow, each with a heading and a count. They are parsed and dropped to
  // reach the end of the block.
  for (int pass = 0; pass < 2; ++pass) {
    nodeiotext::requireLine(in);
    const int16_t k = ver21Int16(nodeiotext::requireLine(in));
    for (int i = 0; i < k; ++i) {
      NodeIOArg arg;
      arg.initWithFile02(in);
    }
  }
  nodeiotext::requireLine(in);
  // The value is not kept, but the conversion still turns unreadable text into an error.
  toFlag(nodeiotext::requireLine(in));
  if (nodeiotext::requireLine(in) != "End of loopInfo") wellFormed = false;
  if (!wellFormed) NodeIOCommon::NodeIOCommon_showMessage("internal error : loopInfo_restoreFromFile()");
}

void qelNodeVer21::restoreQelNodeMember(const std::vector<qelNodeVer21*>& list, int n) {
  auto at = [&](int pos) -> qelNodeVer21* {
    // A position outside the list gives null instead of being left out, so loopNodes keeps the
    // length and order of loopNodePositions.
    return pos >= 1 && pos <= n && pos < static_cast<int>(list.size()) ? list[pos] : nullptr;
  };
  loopNodes.clear();
  for (int16_t pos : loopNodePositions) loopNodes.push_back(at(pos));
  loopEndNode = loopEndPosition > 0 ? at(loopEndPosition) : nullptr;
}

// ---------------------------------------------------------------- links

int16_t qelNodeVer21::getParentNo(int i) const {
  return i >= 1 && i <= static_cast<int>(m_parentNo.size()) ? m_parentNo[i - 1] : 0;
}

qelNodeVer21* qelNodeVer21::getParent(int i) const {
  // The bound is the array's size, not nParent; unfilled slots hold null.
  return i >= 1 && i <= kMaxParents ? m_parents[i] : nullptr;
}

qelNodeVer21* qelNodeVer21::getChild(int i) const {
  return i >= 1 && i <= nChild() ? m_children[i - 1] : nullptr;
}

// Requires nParent to be at least 1, since the count is lowered unconditionally. Parents A, B, C
// become B, C with nParent going from 3 to 2, so the slot numbers of the remaining parents change.
void qelNodeVer21::unlinkFirstParent() {
  qelNodeVer21* first = m_parents[1];
  if (first) {
    auto& c = first->m_children;
    auto it = std::find(c.begin(), c.end(), this);
    if (it != c.end()) c.erase(it);
  }
  for (int i = 1; i < kMaxParents; ++i) m_parents[i] = m_parents[i + 1];
  m_parents[kMaxParents] = nullptr;
  --nParent;
}

bool qelNodeVer21::putMe(qelNodeVer21* afterV, qelNodeVer21* beforeV) {
  (void)beforeV;
  if (!afterV) return false;
  // Duplicates are found by key, not by pointer, so records need their keys before they are
  // linked: two records still at key 0 would count as the same parent.
  for (int i = 1; i <= nParent; ++i)
    if (m_parents[i] && m_parents[i]->key() == afterV->key()) return false;
  if (nParent >= 1 && capType != nodekind::Merge) {
    if (nodekind::isDisplay(capType)) {
      // A display node keeps a single parent: the new one replaces the old. The count goes from 1
      // to 0 here and back to 1 below.
      unlinkFirstParent();
    } else if (capType == nodekind::Prediction) {
      // A prediction node takes at most two parents, and at least one of the pair must be of a
      // kind that makes a model. The order in which they are linked does not matter.
      if (nParent >= 2) {
        nodeservice::prtMessage("既に親ノードが存在します。");
        return false;
      }
      if (!nodekind::makesModel(m_parents[1]->capType) && !nodekind::makesModel(afterV->capType)) {
        nodeservice::prtMessage("この接続は行えません。");
        return false;
      }
    }
  }
  if (nParent >= kMaxParents) {
    nodeservice::prtMessage("親ノードは30個までしか接続できません。");
    return false;
  }
  // Grows in steps of 5: the first child makes it 5, the sixth makes it 10. The vector manages its
  // own storage, so this is only the figure that maxchild() returns.
  if (afterV->nChild() >= afterV->m_maxChild) afterV->m_maxChild += 5;
  // Both directions of the link are set together; unlinkFirstParent relies on finding this record
  // in the parent's list.
  afterV->m_children.push_back(this);
  ++nParent;
  m_parents[nParent] = afterV;
  return true;
}

// ---------------------------------------------------------------- queries

std::shared_ptr<NodeIOArg> qelNodeVer21::getInputArg(int i) const {
  return i >= 1 && i <= inputCount() ? m_input[i] : nullptr;
}

std::shared_ptr<NodeIOArg> qelNodeVer21::getOutputArg(int i) const {
  return i >= 1 && i <= outputCount() ? m_output[i] : nullptr;
}

void qelNodeVer21::getOutputArgInfo(ArgList& outputArg, int16_t& nOutputArg) const {
  nOutputArg = static_cast<int16_t>(outputCount());
  // With no outputs the caller's list is left as it was, so nOutputArg has to be checked first.
  // Otherwise the copy includes the null slot 0.
  if (nOutputArg > 0) outputArg = m_output;
}

std::shared_ptr<NodeIOData> qelNodeVer21::getmyResultByIndex(int i) const {
  return i >= 1 && i <= outputCount() ? m_result[i] : nullptr;
}

int32_t qelNodeVer21::getCaptype() const {
  // objAttr counts only while capType is not set: with objAttr 2 the kind is then DataFolder, and
  // with the initial 100 it is Unknown.
  if (capType != nodekind::NotSet) return capType;
  // The old files' object attribute (on the left) names the kind.
  switch (objAttr) {
    case 1: return nodekind::DataFile;
    case 2: return nodekind::DataFolder;
    case 3: return nodekind::DatabaseOld22;
    case 4: return nodekind::SMenuFunction;
    case 5: return nodekind::BinaryData;
    case 6: return nodekind::SScript;
    case 7: return nodekind::Script;
    case 11: return nodekind::OptimisationModel;
    default: return nodekind::Unknown;
  }
}

// The first pass looks for an unbound input or an output name that the linked parent lacks, and
// stops at the first one. The second looks for inputs sharing a source. A call can change the
// record, because a shared source clears the bindings.
bool qelNodeVer21::ioMatchingIsFixed() {
  bool fixed = true;
  for (int i = 1; i <= inputCount() && fixed; ++i) {
    int16_t pn = -1;
    std::shared_ptr<NodeIOArg> po;
    m_input[i]->getParentOutput(pn, po);
    const qelNodeVer21* parent = pn == -1 ? nullptr : getParent(pn);
    if (!parent || !po) {
      fixed = false;
      break;
    }
    bool found = false;
    for (int k = 1; k <= parent->outputCount() && !found; ++k)
      found = parent->m_output[k]->getName() == po->getName();
    fixed = found;
  }
  // Having no inputs passes the loop above, which is right for other kinds but not for a merge
  // node.
  if (getCaptype() == nodekind::Merge && inputCount() == 0) fixed = false;

  // Runs even when the first pass has failed, because shared bindings must be cleared in either
  // case. Inputs 1 and 3 both bound to output "A" of parent 2 are such a pair.
  bool shared = false;
  for (int i = 1; i <= inputCount() && !shared; ++i)
    for (int j = i + 1; j <= inputCount() && !shared; ++j) {
      int16_t pi = -1, pj = -1;
      std::shared_ptr<NodeIOArg> oi, oj;
      m_input[i]->getParentOutput(pi, oi);
      m_input[j]->getParentOutput(pj, oj);
      shared = pi > 0 && pi == pj && oi && oj && oi->getName() == oj->getName();
    }
  if (shared) {
    for (int i = 1; i <= inputCount(); ++i) m_input[i]->setParentOutput(-1, nullptr);
    if (m_flow) m_flow->reCreateAllArrow();
    fixed = false;
  }
  return fixed;
}

Ver21NodeContents qelNodeVer21::contents() {
  Ver21NodeContents c;
  c.key = m_key;
  // Null results are copied too, so entry i - 1 here still belongs to output i.
  for (int i = 1; i <= outputCount(); ++i) c.results.push_back(m_result[i]);
  c.capType = getCaptype();
  c.name = name;
  c.captionN = captionN;
  c.x = x;
  c.y = y;
  c.pathName = pathName;
  c.upTime = upTime;
  c.memo = memo;
  c.sgrFileNum = sgrFileNum;
  c.saveResultToQdt = saveResultToQdt;
  c.sizeFolder = sizeFolder;
  c.folderElmsName = folderElmsName;
  c.folderElmsPath = folderElmsPath;
  // The parents the record was really linked to, in slot order, so that the
  // input bindings (slot numbers) and the links of the new node agree.
  c.nParent = nParent;
  // An empty slot is written as key 0 instead of being skipped, which keeps the later slot numbers
  // right.
  for (int i = 1; i <= nParent; ++i) c.parentKeys.push_back(m_parents[i] ? m_parents[i]->key() : 0);

  Ver21NodeIO& io = c.io;
  io.capType = c.capType;
  io.caption = captionN;
  io.pathName = pathName;
  for (int i = 1; i <= outputCount(); ++i) io.outputNames.push_back(m_output[i]->getName());
  // Must run before the inputs are copied below, so that they show any unbinding it has done.
  io.ioMatchingIsFixed = ioMatchingIsFixed();
  for (int i = 1; i <= inputCount(); ++i) {
    io.inputNames.push_back(m_input[i]->getName());
    Ver21NodeIO::InputBinding b;
    int16_t pn = -1;
    std::shared_ptr<NodeIOArg> po;
    m_input[i]->getParentOutput(pn, po);
    b.parentNumber = pn;
    if (po) b.parentOutputName = po->getName();
    // An unbound input, or one whose parent slot is empty, leaves parentOutputNames empty.
    if (const qelNodeVer21* parent = pn == -1 ? nullptr : getParent(pn))
      for (int k = 1; k <= parent->outputCount(); ++k) b.parentOutputNames.push_back(parent->m_output[k]->getName());
    io.inputs.push_back(std::move(b));
  }
  return c;
}
