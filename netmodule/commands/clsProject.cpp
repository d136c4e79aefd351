/*
 * Wraps one engine network and turns changes to it into signals for the windows. Engine access
 * goes through net(), which refuses use before Init, and checkHr turns failed calls into
 * exceptions. Most Notify members report a change the command has already made in the engine;
 * removing a node is done here. The modified flag is set by model changes and cleared by a
 * successful save or through its setter, while evidence and inference leave it alone.
 */
#include "netmodule/commands/clsProject.h"

#include "bnengine/com/Network.h"
#include "bnengine/com/Node.h"
#include "bnengine/core/NetworkCheck.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/settings/EngineMessages.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/modSafeArray.h"
#include "platform/automation/Object.h"

namespace cvmodule {

clsProject::clsProject(QObject* parent) : QObject(parent) {}

clsProject::~clsProject() = default;

void clsProject::Init(const NetworkPtr& bNet) { network_ = bNet; }

cvapi::CNetwork& clsProject::net() const {
  // Throwing here gives callers an automation error where they would otherwise dereference a null
  // pointer.
  if (!network_) throw automation::Error(automation::kObjectRequired, "Object required");
  return *network_;
}

std::string clsProject::name() const {
  std::string text;
  checkHr(net().get_Name(&text));
  return text;
}

void clsProject::name(const std::string& newVal) {
  emit OnRename(name(), newVal);
  // The flag below is set only once the engine has accepted the new name.
  checkHr(net().put_Name(newVal));
  modified_ = true;
}

std::string clsProject::fileName() const {
  std::string text;
  checkHr(net().get_FileName(&text));
  return text;
}

void clsProject::fileName(const std::string& newFile) {
  checkHr(net().put_FileName(newFile));
  modified_ = true;
}

void clsProject::Property(const StringArray2D& props) {
  // Dimension 2 counts the pairs and dimension 1 holds key and value. With lower bounds of 0 and
  // three pairs, i runs from 0 to 2, with keys in row 0 and values in row 1.
  const int32_t first = modSafeArray::getLowerBound(props, 2);
  const int32_t count = modSafeArray::getArrayCount(props, 2);
  const int32_t keyRow = modSafeArray::getLowerBound(props, 1);
  for (int32_t i = first; i < first + count; ++i)
    checkHr(net().put_Attribute(props.at(keyRow, i), props.at(keyRow + 1, i)));
  modified_ = true;
  emit OnUpdateProperty();
}

void clsProject::NotifyAddNode(const NodePtr& node) {
  // The signal precedes the flag here and in the Notify members below, so a listener that reads
  // IsModified sees the state from before this change.
  emit OnAddNode(node);
  modified_ = true;
}

void clsProject::NotifyRemoveNode(const NodePtr& n) {
  emit OnRemoveNode(n);
  modified_ = true;
  // Must follow the signal, as listeners may still need the node inside the network.
  // clsRemoveNodeCmd has dropped the links by then.
  checkHr(net().RemoveNode(n));
}

void clsProject::NotifyConnectNodes(const NodePtr& Src, const NodePtr& tgt) {
  emit OnConnectNodes(Src, tgt);
  modified_ = true;
}

void clsProject::NotifyDisconnectNodes(const NodePtr& Src, const NodePtr& tgt) {
  emit OnDisconnectNodes(Src, tgt);
  modified_ = true;
}

void clsProject::NotifyRenameNode(const std::string& oldVal, const std::string& newVal) {
  emit OnRenameNode(oldVal, newVal);
  modified_ = true;
}

void clsProject::NotifyUpdateNodeState(const NodePtr& node) {
  emit OnUpdateNodeState(node);
  modified_ = true;
}

void clsProject::NotifyUpdateNodePos() {
  emit OnUpdateNodePos();
  modified_ = true;
}

void clsProject::NotifyUpdateNodeProp(const NodePtr& node) {
  emit OnUpdateNodeProperty(node);
  modified_ = true;
}

void clsProject::NotifySetCPTValue(const NodePtr& node) {
  emit OnSetCPTValue(node);
  modified_ = true;
}

void clsProject::NotifyNormalizeCPT(const NodePtr& node) {
  emit OnSetCPTValue(node);
  modified_ = true;
}

void clsProject::NotifySetEvidence(const NodePtr& node) { emit OnSetEvidence(node); }

void clsProject::SaveToFile(int32_t Fmt) {
  checkHr(net().SaveToFile(Fmt));
  // Reached only when the save succeeded; a failure throws above and leaves the flag as it was.
  modified_ = false;
  // Cells not set yet are saved as they are (a table may be learned later);
  // the user is told which table holds them, as no inference can run on it.
  if (const std::string unset = bn::unsetTableText(net().engine()); !unset.empty())
    modSingleton::getLogger().Log(LogWarning, userText("network saved; " + unset));
}

void clsProject::Propagate(int32_t method, const automation::Variant& Param) {
  // A failure throws before the signal, so OnInference tells listeners that the propagation has
  // succeeded.
  checkHr(net().Propagate(method, Param));
  emit OnInference();
}

void clsProject::RepeatedPropagation(const std::string& EvdFile, const std::string& BELFile,
                                     const std::string& MAPFile, const automation::Variant& HiddenStr,
                                     int32_t method, const automation::Variant& Param) {
  // The engine takes method and parameter first, while this member takes the files first. An empty
  // MAPFile is still passed as a text, not as an empty Variant.
  checkHr(net().RepeatedPropagation(method, Param, EvdFile, BELFile, automation::Variant(MAPFile),
                                        HiddenStr));
}

}  // namespace cvmodule
