/*
 * Keeps the open projects unique by name when they are added and passes on signals of the active
 * one, so a window can connect once to the manager and stay connected when the active project
 * changes. The list and the active pointer are independent: activating does not check that the
 * project is held, and adding or removing leaves the active one alone.
 */
#include "netmodule/commands/clsPrjManager.h"

#include <algorithm>

#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modCVError.h"

namespace cvmodule {
namespace {

constexpr int kMsgSameProjectName = 101;  // "同名のプロジェクトが既に存在します"

}  // namespace

clsPrjManager::clsPrjManager(QObject* parent) : QObject(parent) {}

clsPrjManager::~clsPrjManager() {
  // Projects are shared and may outlive the manager, so the relays that capture it are cut while
  // its members still exist.
  if (active_) disconnect(active_.get(), nullptr, this, nullptr);
}

ProjectPtr clsPrjManager::Project(const std::string& pName) const {
  for (const ProjectPtr& prj : projects_)
    if (prj->name() == pName) return prj;
  return nullptr;
}

void clsPrjManager::ActivePrj(const ProjectPtr& Prj) {
  // Without this the old project would keep signalling under the new project's name, and
  // activating the same project twice would relay each signal twice.
  if (active_) disconnect(active_.get(), nullptr, this, nullptr);
  active_ = Prj;
  if (active_) relay(active_.get());
  // Raised last, so a listener that asks for the active project already gets the new one.
  emit OnChangeActivePrj(Prj);
}

void clsPrjManager::AddProject(const ProjectPtr& Prj) {
  // Prj must not be null and needs its network already, since name() throws before Init.
  const std::string name = Prj->name();
  for (const ProjectPtr& held : projects_)
    if (held->name() == name) modCVError::raiseAppError(2, loadResString(kMsgSameProjectName), "");
  projects_.push_back(Prj);
  emit OnAddProject(Prj);
}

void clsPrjManager::RemoveProject(const ProjectPtr& Prj) {
  const auto it = std::find(projects_.begin(), projects_.end(), Prj);
  if (it == projects_.end()) return;
  // The project is still held here, so listeners can look it up by name.
  emit OnRemoveProject(Prj);
  // A listener may have changed the collection: remove the entry where it is now.
  const auto now = std::find(projects_.begin(), projects_.end(), Prj);
  if (now != projects_.end()) projects_.erase(now);
}

void clsPrjManager::relay(clsProject* prj) {
  // The relayed signals carry the project active when they are raised.
  connect(prj, &clsProject::OnAddNode, this, [this](const NodePtr& n) { emit OnAddNode(active_, n); });
  connect(prj, &clsProject::OnRemoveNode, this, [this](const NodePtr& n) { emit OnRemoveNode(active_, n); });
  // Forwarded signal to signal, because the manager's rename signal carries just the two names and
  // no project.
  connect(prj, &clsProject::OnRename, this, &clsPrjManager::OnRenameProject);
  connect(prj, &clsProject::OnUpdateProperty, this, [this] { emit OnUpdateProperty(active_); });
  connect(prj, &clsProject::OnRenameNode, this,
          [this](const std::string& o, const std::string& n) { emit OnRenameNode(active_, o, n); });
  connect(prj, &clsProject::OnUpdateNodeState, this,
          [this](const NodePtr& n) { emit OnUpdateNodeState(active_, n); });
  connect(prj, &clsProject::OnUpdateNodeProperty, this,
          [this](const NodePtr& n) { emit OnUpdateNodeProperty(active_, n); });
  connect(prj, &clsProject::OnSetEvidence, this, [this](const NodePtr& n) { emit OnSetEvidence(active_, n); });
  connect(prj, &clsProject::OnInference, this, [this] { emit OnInference(active_); });
}

}  // namespace cvmodule
