#pragma once
// The open projects, in the order they were added, and the active one.  The
// manager relays nine signals of the active project, with that project, to
// listeners that follow whatever project is active (OnConnectNodes,
// OnDisconnectNodes, OnUpdateNodePos and OnSetCPTValue are not relayed, nor
// any signal of a project that is not active).  Signals are raised on the
// calling thread and their listeners run before the call returns.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "netmodule/commands/clsProject.h"

namespace cvmodule {

class clsPrjManager : public QObject {
  Q_OBJECT
 public:
  explicit clsPrjManager(QObject* parent = nullptr);
  // Drops the active project without a signal.
  ~clsPrjManager() override;

  // The first project whose name equals pName exactly (letter case
  // counts), else null.
  ProjectPtr Project(const std::string& pName) const;
  const std::vector<ProjectPtr>& Projects() const { return projects_; }
  const ProjectPtr& ActivePrj() const { return active_; }
  // Stops relaying the previous active project, makes Prj (or none) active,
  // relays its signals and raises OnChangeActivePrj(Prj).
  void ActivePrj(const ProjectPtr& Prj);
  // Appends Prj and raises OnAddProject; a project of the same name (letter
  // case counts) already held is the application error "同名のプロジェクト
  // が既に存在します" (level 2), and nothing is added.  The active project
  // stays.
  void AddProject(const ProjectPtr& Prj);
  // Raises OnRemoveProject, then removes the entry that is that very
  // object; nothing when it is not held.  The active project stays.
  void RemoveProject(const ProjectPtr& Prj);

 signals:
  void OnChangeActivePrj(const cvmodule::ProjectPtr& Prj);
  void OnAddProject(const cvmodule::ProjectPtr& Prj);
  void OnRemoveProject(const cvmodule::ProjectPtr& Prj);
  void OnRenameProject(const std::string& oldVal, const std::string& newVal);
  void OnAddNode(const cvmodule::ProjectPtr& Prj, const cvmodule::NodePtr& cvNode);
  void OnRemoveNode(const cvmodule::ProjectPtr& Prj, const cvmodule::NodePtr& cvNode);
  void OnUpdateProperty(const cvmodule::ProjectPtr& Prj);
  void OnRenameNode(const cvmodule::ProjectPtr& Prj, const std::string& oldVal, const std::string& newVal);
  void OnUpdateNodeState(const cvmodule::ProjectPtr& Prj, const cvmodule::NodePtr& cvNode);
  void OnUpdateNodeProperty(const cvmodule::ProjectPtr& Prj, const cvmodule::NodePtr& cvNode);
  void OnSetEvidence(const cvmodule::ProjectPtr& Prj, const cvmodule::NodePtr& cvNode);
  void OnInference(const cvmodule::ProjectPtr& Prj);

 private:
  void relay(clsProject* prj);

  std::vector<ProjectPtr> projects_;
  ProjectPtr active_;
};

}  // namespace cvmodule
