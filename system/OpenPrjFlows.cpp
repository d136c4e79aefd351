/*
 * Keeps two records of the open project windows: an ordered list that the lookups walk, and a map
 * from each window to its locked work folder. newPrjFlow fills both and closePrjFlow clears one
 * window from both, while the host makes, names and unloads the windows themselves.
 * getModulePrjFlow looks for a window already on the module, then checks the limit, and only then
 * makes one.
 */
#include "system/OpenPrjFlows.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/MsgBox.h"
#include "system/FlowHost.h"
#include "system/NodeKinds.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "system/TextCase.h"
#include "system/WorkFolderLock.h"
#include "platform/FailureLog.h"

namespace Module1 {
namespace {
std::vector<PrjFlow*> g_flows;
// The work folders of the open windows stay locked while they are open, so
// that the start-up of another workbench process leaves them alone.
struct WorkFolder {
  std::string path;
  shell::WorkFolderLock lock;
};
std::map<PrjFlow*, WorkFolder> g_workFolders;

}  // namespace

PrjFlow* newPrjFlow() {
  shell::FlowHost* host = shell::flowHost();
  if (!host) return nullptr;
  PrjFlow* flow = host->createPrjFlow();
  if (!flow) return nullptr;
  const std::string workPath = host->makeUniqWorkPath(*flow);
  host->setWorkPath(*flow, workPath);
  g_workFolders[flow] = WorkFolder{workPath, shell::WorkFolderLock(workPath)};
  // Listed before the hook runs, so a hook that asks for the open windows finds this one.
  g_flows.push_back(flow);
  if (auto& created = shellHooks::hooks().prjFlowCreated) created(flow);
  return flow;
}

bool closePrjFlow(PrjFlow* flow) {
  if (!flow) return false;
  // The window leaves the list before the hook and the unload, so code they call no longer finds
  // it there.
  g_flows.erase(std::remove(g_flows.begin(), g_flows.end(), flow), g_flows.end());
  if (auto& closing = shellHooks::hooks().prjFlowClosing) closing(flow);
  if (shell::FlowHost* host = shell::flowHost()) {
    try {
      host->unloadPrjFlow(*flow);
    } catch (...) {
      platform::logCaught("unloading the project window");
    }
  }
  // Dropped last, so the folder's entry and its lock outlive the unload, even one that throws.
  g_workFolders.erase(flow);
  return true;
}

void removeOpenWorkFolders() {
  for (auto& [flow, folder] : g_workFolders) {
    folder.lock.release();
    std::error_code ec;
    // The error_code form turns a failed delete into a log line, so the remaining folders still
    // get their turn.
    std::filesystem::remove_all(folder.path, ec);
    if (ec) platform::logFailure("the work folder " + folder.path + " stays: " + ec.message());
  }
  // Only the folder records go; g_flows still lists the windows.
  g_workFolders.clear();
}

void getOpenPrjFlows(int& count, std::vector<PrjFlow*>& flows) {
  flows = g_flows;
  count = static_cast<int>(flows.size());
}

std::vector<PrjFlow*> getOpenPrjFlows() { return g_flows; }

PrjFlow* findOpenPrjFlow(const std::string& fullPath) {
  shell::FlowHost* host = shell::flowHost();
  if (!host) return nullptr;
  for (PrjFlow* flow : g_flows)
    if (shell::equalsNoCase(host->getProjectName(*flow), fullPath)) return flow;
  return nullptr;
}

bool isOpenProjectUnder(const std::string& folderPath) {
  shell::FlowHost* host = shell::flowHost();
  if (!host) return false;
  for (PrjFlow* flow : g_flows) {
    std::string name = host->getProjectName(*flow);
    // The strict size test keeps the folder's own path out: for "C:\prj\" the name "C:\prj\a"
    // matches on its first 7 characters, "C:\prj\" itself does not.
    if (name.size() > folderPath.size() &&
        shell::equalsNoCase(name.substr(0, folderPath.size()), folderPath))
      return true;
  }
  return false;
}

bool canOpenAnotherPrjFlow(bool showMessage) {
  // With a limit of 3, two open windows give 3 >= 3 and pass; three give 3 >= 4 and fail.
  if (maxOpenProjects == 0 || maxOpenProjects >= static_cast<int>(g_flows.size()) + 1)
    return true;
  if (showMessage) {
    platform::msgBox(std::to_string(maxOpenProjects) +
                     " 個を超えるプロジェクト同時に編集、実行することはできません。\n"
                     "同時編集プロジェクト数を増やしたい場合は、メニューの[ツール]->[プロパティ]"
                     "で値を設定してください。");
  }
  return false;
}

PrjFlow* getModulePrjFlow(qelNode* moduleNode, bool noCreate) {
  shell::FlowHost* host = shell::flowHost();
  if (!moduleNode || !host) return nullptr;
  try {
    if (host->capType(*moduleNode) != nodekind::Module) return nullptr;
    const long key = host->key(*moduleNode);
    const std::string caption = host->caption(*moduleNode);
    PrjFlow* home = host->flowOfNode(*moduleNode);
    for (PrjFlow* flow : g_flows) {
      qelNode* m = host->getModuleNode(*flow);
      if (!m) continue;
      // Compares key, caption and home window rather than node pointers, so another node object
      // for the same module still finds its window.
      if (host->key(*m) == key && host->caption(*m) == caption && host->flowOfNode(*m) == home)
        return flow;
    }
    // noCreate is tested first, so a pure lookup never shows the limit message.
    if (noCreate || !canOpenAnotherPrjFlow(true)) return nullptr;
    PrjFlow* flow = newPrjFlow();
    if (flow) host->setModuleNode(*flow, moduleNode);
    return flow;
  } catch (...) {
    return nullptr;
  }
}

void showNodePrjFlow(qelNode* node) {
  shell::FlowHost* host = shell::flowHost();
  if (!node || !host) return;
  if (PrjFlow* flow = host->flowOfNode(*node)) host->showIfHidden(*flow);
}

}  // namespace Module1
