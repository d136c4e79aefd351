/*
 * Runs five commands on a node's probability table or evidence. SetArg resolves the project and
 * node names and stores the arguments, so it has to come before Desc and Run, which dereference
 * the results. Run then writes the start line, passes each engine call's result to checkHr, has
 * the project announce the change where there is something to announce, and writes the end line.
 */
#include "netmodule/commands/clsTableCmds.h"

#include <cmath>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "platform/RealText.h"

namespace cvmodule {
namespace {

// The commands keep only the node and fetch its table anew on each Run, so they work on the table
// the node has at that moment.
std::shared_ptr<cvapi::CCPTable> tableOf(const NodePtr& node) {
  std::shared_ptr<cvapi::CCPTable> table;
  checkHr(node->get_CPT(&table));
  return table;
}

}  // namespace

void clsSetCPTValueCmd::SetArg(const std::string& PrjName, const std::string& NdName, int16_t row, int16_t col,
                               double val) {
  // The project is resolved first because the node name is looked up inside it.
  prj_ = cmdsupport::findProject(PrjName);
  node_ = cmdsupport::findNode(prj_, NdName);
  row_ = row;
  col_ = col;
  value_ = val;
}

std::string clsSetCPTValueCmd::Desc() {
  return commandDesc({"SetCPTVal", prj_->name(), cmdsupport::nodeName(node_), std::to_string(row_),
                      std::to_string(col_), platform::realText(value_)});
}

void clsSetCPTValueCmd::Run() {
  writeStartLine();
  // The cell is written before the project is told, so the notice goes out with the new value
  // already in place.
  checkHr(tableOf(node_)->put_Data(row_, col_, value_));
  prj_->NotifySetCPTValue(node_);
  writeEndLine("SetCPTVal");
}

void clsNormalizeCPTCmd::SetArg(const std::string& PrjName, const std::string& NdName) {
  prj_ = cmdsupport::findProject(PrjName);
  node_ = cmdsupport::findNode(prj_, NdName);
}

std::string clsNormalizeCPTCmd::Desc() {
  return commandDesc({"NormalizeCPT", prj_->name(), cmdsupport::nodeName(node_)});
}

void clsNormalizeCPTCmd::Run() {
  writeStartLine();
  checkHr(tableOf(node_)->Normalize());
  prj_->NotifyNormalizeCPT(node_);
  writeEndLine("NormalizeCPT");
}

void clsSetEvidenceCmd::SetArg(const std::string& PrjName, const std::string& NdName, const std::string& EvdSt) {
  prj_ = cmdsupport::findProject(PrjName);
  node_ = cmdsupport::findNode(prj_, NdName);
  label_ = EvdSt;
}

std::string clsSetEvidenceCmd::Desc() {
  return commandDesc({"SetEvidence", prj_->name(), cmdsupport::nodeName(node_), label_});
}

void clsSetEvidenceCmd::Run() {
  writeStartLine();
  int32_t count = 0;
  checkHr(node_->get_NumberOfStates(&count));
  // The engine takes a state index, so the label is translated by an exact, case-sensitive
  // comparison. Should two states carry the same label, the lower index wins because the loop
  // stops at the first match.
  for (int32_t i = 0; i < count; ++i) {
    std::string label;
    checkHr(node_->get_StateLabel(i, &label));
    if (label == label_) {
      checkHr(node_->put_EvidenceState(i));
      break;
    }
  }
  prj_->NotifySetEvidence(node_);
  writeEndLine("SetEvidence");
}

void clsUnsetEvidenceCmd::SetArg(const std::string& PrjName, const std::string& NdName) {
  prj_ = cmdsupport::findProject(PrjName);
  // An empty name resets node_ to null, which Desc and Run read as all nodes; this also drops a
  // node left from an earlier SetArg.
  node_ = NdName.empty() ? nullptr : cmdsupport::findNode(prj_, NdName);
}

std::string clsUnsetEvidenceCmd::Desc() {
  return commandDesc({"UnsetEvidence", prj_->name(), node_ ? cmdsupport::nodeName(node_) : ""});
}

void clsUnsetEvidenceCmd::Run() {
  writeStartLine();
  if (node_) {
    checkHr(node_->ClearEvidence());
    prj_->NotifySetEvidence(node_);
  } else {
    std::shared_ptr<cvapi::CNodeCollection> nodes;
    checkHr(prj_->Network()->get_Nodes(&nodes));
    const size_t n = nodes->items().size();
    // Counting from 1 lets the percentage end at 100, while items() starts at 0, hence the i - 1.
    // With 8 nodes the first gives 12.5, stored as 12, and the third 37.5, stored as 38. With no
    // nodes the loop is skipped, so nothing is divided by zero.
    for (size_t i = 1; i <= n; ++i) {
      auto item = std::dynamic_pointer_cast<cvapi::CNode>(nodes->items()[i - 1]);
      checkHr(item->ClearEvidence());
      prj_->NotifySetEvidence(item);
      // Nearest integer, a half to the even one.
      procRate_ = static_cast<int16_t>(std::nearbyint(static_cast<double>(i) * 100.0 / static_cast<double>(n)));
    }
  }
  writeEndLine("UnsetEvidence");
}

void clsUpdateCPTFromDataCmd::SetArg(const std::string& PrjName, const std::string& NdName,
                                     const std::string& DataFile) {
  prj_ = cmdsupport::findProject(PrjName);
  node_ = cmdsupport::findNode(prj_, NdName);
  dataFile_ = DataFile;
}

std::string clsUpdateCPTFromDataCmd::Desc() {
  return commandDesc({"UpdateCPT", prj_->name(), cmdsupport::nodeName(node_), dataFile_});
}

int16_t clsUpdateCPTFromDataCmd::ProcRate() {
  // Progress can be asked for before SetArg has supplied a node.
  if (!node_) return 0;
  int32_t rate = 0;
  checkHr(node_->get_LearningProcRate(&rate));
  return static_cast<int16_t>(rate);
}

void clsUpdateCPTFromDataCmd::Run() {
  writeStartLine();
  checkHr(node_->LearnCPT(dataFile_));
  writeEndLine("UpdateCPT");
}

}  // namespace cvmodule
