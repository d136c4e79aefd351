// The input/output block of the node block, and the conversion of the
// input/output arguments of a version-1.3 node.
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/NodeIOText.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "platform/Encoding.h"
#include "platform/FileNames.h"
#include "platform/TextCase.h"
#include "platform/FailureLog.h"

namespace {

// The line end is written out as two characters, so a stream opened in binary mode holds the same
// bytes on any platform; readLine below drops the '\r' again.
const char* const kEol = "\r\n";

// Accepts both "\r\n" and "\n" endings by dropping one trailing '\r'. An empty line is a valid
// value, such as an empty object name; only the end of the stream throws.
std::string readLine(std::istream& in) {
  std::string line;
  if (!std::getline(in, line)) throw std::runtime_error("unexpected end of the input/output block");
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int32_t readNumber(std::istream& in) { return static_cast<int32_t>(nodeiotext::parseNumberLine(readLine(in))); }

// Takes "True" or "False" in any letter case, and otherwise reads the line as a number where
// anything but zero is true, so "-1" counts as true.
bool readFlag(std::istream& in) {
  std::string t = platform::trimSpace(readLine(in));
  const std::string lower = platform::lowerAscii(t);
  if (lower == "true") return true;
  if (lower == "false") return false;
  return nodeiotext::parseNumberLine(t) != 0;
}

}  // namespace

// The order of lines here is the format: object name, flag, input count, inputs, output count,
// outputs. restoreFromFile reads by position alone, so a line added or moved here must be added or
// moved there too.
void qelNodeIOMatchInfo::dumpToFile(std::ostream& out) {
  const bool fixed = m_matchingFixed;
  out << activeX_objectName << kEol;
  out << (fixed ? "True" : "False") << kEol;
  out << nodeiotext::printNumber(m_nInput) << kEol;
  for (int i = 1; i <= m_nInput; ++i) {
    // The three binding lines exist only when the flag line above says True. With two inputs a
    // fixed block has eight input lines, an unfixed one has two.
    if (fixed) {
      // A block read but not yet bound to parent objects keeps its stored keys.
      const qelNode* p = m_parentNode[i];
      // Pointers cannot be stored, so the parent's key stands for it. p is used without a null
      // test, which means m_parentNode must hold a node object, such as the empty node, even for
      // an unbound input.
      out << nodeiotext::printNumber(p->isValid() ? p->key() : m_parentKey[i]) << kEol;
      out << nodeiotext::printNumber(m_parentSeqNo[i]) << kEol;
      out << nodeiotext::printNumber(m_parentOutputNumber[i]) << kEol;
    }
    out << m_inputName[i] << kEol;
  }
  out << nodeiotext::printNumber(m_nOutput) << kEol;
  for (int i = 1; i <= m_nOutput; ++i) out << m_outputName[i] << kEol;
  if (nodekind::isAddOnKind(capType())) saveActiveXInfoToFile();
}

void qelNodeIOMatchInfo::restoreFromFile(std::istream& in, qelNode* nd) {
  activeX_objectName = readLine(in);
  const bool fixed = readFlag(in);
  const int nInput = readNumber(in);
  // A negative count would skip the loop below and reach resizeInputs as a size.
  if (nInput < 0) throw std::runtime_error("negative input count in the input/output block");
  // The entries are read before anything is sized by the count, so a count
  // the block has no lines for ends at the block's end, not in an allocation.
  struct Entry {
    int32_t key = 0, seqNo = 0, outputNumber = 0;
    std::string name;
  };
  // A block that breaks off among the inputs throws from this loop, before the input arrays of
  // this object are touched.
  std::vector<Entry> entries;
  for (int i = 1; i <= nInput; ++i) {
    Entry& e = entries.emplace_back();
    if (fixed) {
      e.key = readNumber(in);
      e.seqNo = readNumber(in);
      e.outputNumber = readNumber(in);
    }
    e.name = readLine(in);
  }
  resizeInputs(nInput);
  for (int i = 1; i <= nInput; ++i) {
    const Entry& e = entries[static_cast<size_t>(i - 1)];
    // Only the key is known at this point. The pointer to the parent is bound later, once the
    // other nodes exist. For an unfixed block key, sequence number and output number are all 0.
    m_parentKey[i] = e.key;
    m_parentSeqNo[i] = e.seqNo;
    m_parentOutputNumber[i] = e.outputNumber;
    m_inputName[i] = e.name;
  }
  const int nOutput = readNumber(in);
  if (nOutput < 0) throw std::runtime_error("negative output count in the input/output block");
  m_nOutput = nOutput;
  // Slot 0 is a filler, so that the first output name lands at index 1.
  m_outputName.assign(1, "");
  for (int i = 1; i <= nOutput; ++i) m_outputName.push_back(readLine(in));
  m_matchingFixed = fixed;
  myQelnode = nd;
  if (nodekind::isAddOnKind(capType())) {
    // The details kept on file are tried first. If they cannot be had, setActiveXDetail is called
    // with doSetInOutInfo false, as the names have just come from the block.
    if (!setActiveXDetailFromFile()) setActiveXDetail(false, "");
  }
}

// Fills this object from the old node's 0-based lists, shifting each name up by one. It also
// writes to its argument: old.capType becomes AddOn65 when the node turns into an add-on node.
void qelNodeIOMatchInfo::setContentsFromVer21(Ver21NodeIO& old) {
  resizeInputs(static_cast<int>(old.inputNames.size()));
  for (int i = 1; i <= m_nInput; ++i) m_inputName[i] = old.inputNames[i - 1];

  // A module output node takes its input names as its output names as well, so what goes in under
  // a name can be asked for under the same name.
  const std::vector<std::string>& outputs =
      old.capType == nodekind::ModuleOutput ? old.inputNames : old.outputNames;
  m_nOutput = static_cast<int>(outputs.size());
  m_outputName.assign(1, "");
  m_outputName.insert(m_outputName.end(), outputs.begin(), outputs.end());

  auto& saveMio = nodeServices().saveModuleIODefinition;
  if (saveMio && myQelnode) {
    // The last argument tells the two sides of a module apart: 1 for the module's input node, 2
    // for its output node.
    if (old.capType == nodekind::ModuleInput) saveMio(*myQelnode, outputs, 1);
    if (old.capType == nodekind::ModuleOutput) saveMio(*myQelnode, old.inputNames, 2);
  }

  m_matchingFixed = old.ioMatchingIsFixed;
  if (m_matchingFixed) {
    // Bounded by both counts, because the old node may bring fewer bindings than input names; the
    // inputs beyond them are not bound here.
    for (int j = 1; j <= m_nInput && j <= static_cast<int>(old.inputs.size()); ++j) {
      const Ver21NodeIO::InputBinding& b = old.inputs[j - 1];
      int32_t outNo = 0;
      // Turns the output's name into its 1-based number. The loop runs to the end, so the last of
      // several equal names counts: "a" in {"a", "b", "a"} gives 3. A name not in the list leaves
      // 0.
      for (size_t p = 0; p < b.parentOutputNames.size(); ++p)
        if (b.parentOutputNames[p] == b.parentOutputName) outNo = static_cast<int32_t>(p + 1);
      qelNode* parent = myQelnode ? myQelnode->getParent(b.parentNumber) : qelNode::emptyNode();
      bindInput(j, parent, b.parentNumber, outNo);
    }
  }

  // Old optimisation nodes become add-on nodes served by their node server.
  std::string objectName;
  if (old.capType == nodekind::OptimisationModel) objectName = "ZeltoSbm.clsStart";
  else if (old.capType == nodekind::Spreadsheet) objectName = "ZeltoExcel.clsStart";
  else if (old.capType == nodekind::Report38) objectName = "ZeltoDisplay.clsStart";
  else if (old.capType == nodekind::DataFile || old.capType == nodekind::NotSet) {
    if (platform::lowerExtensionAfterLastDot(old.pathName) == "dat") objectName = "ZeltoDat.clsStart";
  }
  // Nodes that match none of the cases above keep their kind and are finished here.
  if (objectName.empty()) return;
  activeX_objectName = objectName;
  auto& import = nodeServices().importOldAddOn;
  if (import) {
    // A failing import is logged and the conversion goes on, so the node still becomes an add-on
    // node with its object name set.
    try {
      import(*this, objectName, old.caption);
    } catch (...) {
      platform::logCaught("importing the node's object");
    }
  }
  // The owner's kind is replaced directly, so the owner must set its own capType before calling
  // this method, as qelNode::setContentsFromVer21 does.
  if (myQelnode) myQelnode->capType = nodekind::AddOn65;
  old.capType = nodekind::AddOn65;
  setActiveXDetail(false, "");
}
