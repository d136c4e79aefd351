#pragma once
// One Bayesian network open in the module.  The project wraps one engine
// network, remembers whether it changed since it was last saved, and is the
// one place through which the commands announce every change: each command
// calls a Notify... member, which raises the matching signal for the windows
// (diagram, browser, monitors).  Signals are raised on the calling thread and
// their listeners run before the call returns.
//
// The project keeps no name or file name of its own: name and fileName are
// the network's, and the project's settings are the network's attributes.
// Engine failures pass to the caller as EngineError.
#include <QObject>
#include <memory>
#include <string>

#include "platform/automation/Variant.h"

namespace cvapi {
class CNetwork;
class CNode;
}  // namespace cvapi

namespace cvmodule {

class StringArray2D;

using NetworkPtr = std::shared_ptr<cvapi::CNetwork>;
using NodePtr = std::shared_ptr<cvapi::CNode>;

class clsProject : public QObject {
  Q_OBJECT
 public:
  explicit clsProject(QObject* parent = nullptr);
  ~clsProject() override;

  // The project takes the network.  Every other member needs it (the
  // object-required error before).
  void Init(const NetworkPtr& bNet);

  // The network's Name.
  std::string name() const;
  // Raises OnRename(current name, newVal) first, so listeners still read the
  // old name; then renames the network and marks the project modified.
  void name(const std::string& newVal);
  // The network's FileName; setting it marks the project modified (no signal).
  std::string fileName() const;
  void fileName(const std::string& newFile);
  // Key/value pairs props(0, i) / props(1, i), i over the second dimension
  // from its lower bound, set as network attributes; others stay.  Then
  // marks the project modified and raises OnUpdateProperty (also for an
  // array without pairs).
  void Property(const StringArray2D& props);
  const NetworkPtr& Network() const { return network_; }
  bool IsModified() const { return modified_; }
  void IsModified(bool value) { modified_ = value; }

  // Each raises its signal, then marks the project modified, except
  // NotifySetEvidence (evidence is no change of the model).
  void NotifyAddNode(const NodePtr& node);
  // Raises OnRemoveNode while the node is still in the network, then removes
  // it from the network.
  void NotifyRemoveNode(const NodePtr& n);
  void NotifyConnectNodes(const NodePtr& Src, const NodePtr& tgt);
  void NotifyDisconnectNodes(const NodePtr& Src, const NodePtr& tgt);
  void NotifyRenameNode(const std::string& oldVal, const std::string& newVal);
  void NotifyUpdateNodeState(const NodePtr& node);
  void NotifyUpdateNodePos();
  void NotifyUpdateNodeProp(const NodePtr& node);
  void NotifySetCPTValue(const NodePtr& node);
  // Raises OnSetCPTValue (a normalised table is a set of its values).
  void NotifyNormalizeCPT(const NodePtr& node);
  void NotifySetEvidence(const NodePtr& node);

  // Saves the network to its own FileName in format Fmt (0: XMLBIF 0.3),
  // then marks the project not modified.
  void SaveToFile(int32_t Fmt);
  // The network's propagation by method (1 sampling, 2 loopy belief
  // propagation, 3 Markov chain) with Param (an engine parameter object or
  // empty), then OnInference.  The modified flag stays.
  void Propagate(int32_t method, const automation::Variant& Param);
  // The network's repeated propagation over the evidence file; MAPFile a
  // file name, HiddenStr an array of texts.  No signal; the flag stays.
  void RepeatedPropagation(const std::string& EvdFile, const std::string& BELFile,
                           const std::string& MAPFile, const automation::Variant& HiddenStr,
                           int32_t method, const automation::Variant& Param);

 signals:
  void OnRename(const std::string& oldVal, const std::string& newVal);
  void OnAddNode(const cvmodule::NodePtr& n);
  void OnRemoveNode(const cvmodule::NodePtr& n);
  void OnConnectNodes(const cvmodule::NodePtr& Src, const cvmodule::NodePtr& tgt);
  void OnDisconnectNodes(const cvmodule::NodePtr& Src, const cvmodule::NodePtr& tgt);
  void OnRenameNode(const std::string& oldVal, const std::string& newVal);
  void OnUpdateNodeState(const cvmodule::NodePtr& n);
  void OnUpdateNodePos();
  void OnUpdateNodeProperty(const cvmodule::NodePtr& n);
  void OnSetCPTValue(const cvmodule::NodePtr& n);
  void OnSetEvidence(const cvmodule::NodePtr& n);
  void OnUpdateProperty();
  void OnInference();

 private:
  // The network; the object-required error before Init.
  cvapi::CNetwork& net() const;

  NetworkPtr network_;
  bool modified_ = false;
};

using ProjectPtr = std::shared_ptr<clsProject>;

}  // namespace cvmodule
