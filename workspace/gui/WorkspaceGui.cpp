#include "workspace/gui/WorkspaceGui.h"

#include <sstream>

#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/PrjFlow.h"
#include "model/ProjectArchive.h"
#include "model/ProjectFolder.h"
#include "model/ProjectServices.h"
#include "platform/Paths.h"
#include "platform/qt/Modal.h"
#include "system/Module1Util.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "system/SystemPaths.h"
#include "system/FlowHost.h"
#include "system/OpenPrjFlows.h"
#include "system/StartUpHooks.h"
#include "system/MainWindowHooks.h"
#include "workspace/ClientServerFiles.h"
#include "workspace/CommonFolder.h"
#include "workspace/FileRoutines.h"
#include "workspace/WorkspaceServices.h"
#include "workspace/gui/SelPrjName.h"
#include "workspace/gui/TrVw.h"
#include "workspace/gui/TrVwFolders.h"
#include "workspace/gui/TrVwPublication.h"
#include "workspace/gui/TrVwResultSave.h"
#include "workspace/gui/frmObjBrwPathInput.h"
#include "workspace/gui/CommonFolderDialog.h"
#include "platform/qt/FileDialog.h"
#include "system/ContextMenus.h"
#include "commonui/MessageWindow.h"
#include "system/SystemParameters.h"
#include "platform/FailureLog.h"

namespace workspace {

namespace {

// Opens the project in a flow window, or brings its open window forward.
bool openProjectInFlow(const std::string& treePath, const std::string& projectFolder) {
  if (PrjFlow* open = Module1::findOpenPrjFlow(treePath)) {
    if (shell::FlowHost* host = shell::flowHost()) host->setFocus(*open);
    return true;
  }
  if (!Module1::canOpenAnotherPrjFlow(true)) return false;
  PrjFlow* flow = Module1::newPrjFlow();
  if (!flow) return false;
  if (!flow->mnuPrjFlowLoad(treePath, projectFolder, nullptr)) {
    Module1::closePrjFlow(flow);
    return false;
  }
  if (shell::FlowHost* host = shell::flowHost()) {
    host->showIfHidden(*flow);
    host->setFocus(*flow);
  }
  return true;
}

// The browser when its tree is built (in automation mode it stays empty
// until a rebuild is asked for).
TrVw* builtBrowser() {
  TrVw* browser = objectBrowser();
  return browser && !browser->browser().tree().nodes().empty() ? browser : nullptr;
}

const char* const kProjectsArea = "プロジェクト";

// The tree answers the project questions of the flow windows; without the
// browser window the project folders stand for the tree.
void connectProjectTree() {
  ProjectServices& s = projectServices();
  // A folder made since the tree was built counts too, so that a new
  // project never takes the name of a project on disk.
  s.treeHasProject = [](const std::string& treePath) {
    if (TrVw* browser = builtBrowser()) {
      TreeNode* parent = nullptr;
      if (browser->browser().getTreeNodeByName(treePath, parent)) return true;
    }
    return platform::folderExists(initGS::systemUserRoot + "/" + platform::toSlashPath(treePath));
  };
  s.pathIsProject = [](const std::string& treePath) {
    if (TrVw* browser = builtBrowser()) return browser->browser().pathIsProject(treePath);
    const std::string root = std::string(kProjectsArea) + "\\";
    return treePath.size() > root.size() && treePath.compare(0, root.size(), root) == 0;
  };
  s.addNewProject = [](ProjectFlow& flow) {
    if (TrVw* browser = builtBrowser()) return browser->TrVwAddNewProject(flow);
    return projectservice::pathIsProject(flow.getPrjName()) && Module1::checkPathName(flow.getPrjName());
  };
  // The folder-and-name dialog opens on the projects branch with the current
  // project chosen.
  s.askProjectPath = [](const std::string& message, const std::string& defaultName, const std::string& currentProject,
                        std::string& folder, std::string& name) {
    TrVw* browser = builtBrowser();
    if (!browser) return false;
    TreeNode* parent = nullptr;
    const TreeNode* root = browser->browser().getTreeFolderNodeByName(kProjectsArea, parent);
    const TreeNode* current = browser->browser().getTreeNodeByName(currentProject, parent);
    frmObjBrwPathInput dialog(browser->window());
    dialog.loadObject(message, root, defaultName, current, "module");
    platform::execModal(dialog);
    if (!dialog.m_okIsPressed) return false;
    folder = dialog.m_result_path;
    name = dialog.m_name;
    return true;
  };
}

// "プロジェクトを開く" of the tree menu: the selected project in a flow window.
void openTreeProject() {
  TrVw* browser = objectBrowser();
  TreeNode* node = browser ? browser->selectedNode() : nullptr;
  if (!node || !services().openProject) return;
  services().openProject(WorkspaceTree::fullPath(node), browser->getNodeRealPath(node));
}

// "プロジェクトのエクスポート" of the tree menu: the selected project folder
// archived into a ".prj" file chosen in lastSaveFolder.
void exportTreeProject() {
  TrVw* browser = objectBrowser();
  if (!browser || !browser->selectedIconInfoObj()) return;
  const IconInfo& info = *browser->selectedIconInfoObj();
  std::string base = info.captionN;
  if (auto dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) base.erase(dot);
  platform::FileDialogSpec spec;
  spec.save = true;
  spec.folder = Module1::lastSaveFolder;
  spec.filter = "Project File(*.prj)|*.prj";
  spec.fileName = base + ".prj";
  const std::string chosen = platform::chooseFile(spec, browser);
  if (chosen.empty()) return;
  Module1::lastSaveFolder = platform::folderPartOf(chosen);
  const std::string source = initGS::systemUserRoot + "/" + platform::toSlashPath(info.treeFullPath);
  // The archiver gets the names as arguments (no command line to split), and
  // the archive replaces the chosen file only when it was written whole.
  std::string failure;
  const bool ran = platform::folderExists(source) && projectarchive::packFolder(source, chosen, &failure);
  // A refused archive is named once, with the reason.
  if (Module1::msgWindow)
    Module1::msgWindow->prtMessage(ran ? "プロジェクトをエクスポートしました。"
                                       : "プロジェクトをエクスポートできませんでした" +
                                             (failure.empty() ? std::string("。") : "：" + failure + "。"));
}

}  // namespace

std::map<std::string, std::function<void(TrVw&)>>& browserMenuMembers() {
  static std::map<std::string, std::function<void(TrVw&)>> members = {{"makeTree", [](TrVw& b) { b.makeTree(); }}};
  return members;
}

void installWorkspace() {
  // The tree and common-area menus.
  shell::menuMemberCaller(shell::MenuTarget::objectBrowser) = [](const std::string& member) {
    TrVw* browser = objectBrowser();
    auto m = browserMenuMembers().find(member);
    if (browser && m != browserMenuMembers().end()) m->second(*browser);
  };
  shell::holderCommands()["respecifyCommonFolder"] = respecifyCommonFolder;
  shell::holderCommands()["openTreeProject"] = openTreeProject;
  shell::holderCommands()["exportTreeProject"] = exportTreeProject;
  installTreeCommands();
  connectProjectTree();
  installPublication();
  installResultSave();
  workspace::installClientServerFiles();
  // The nodes' debug-log lines go to the opt-in debug log.
  nodeServices().writeDebugMessageLog = [](const std::string& text) { writeDebugMessageLog(text, true); };
  // A failure handled by going on is written there as well (the standard error
  // always has it).
  platform::setFailureSink([](const std::string& line) { writeDebugMessageLog(line, true); });
  // A node in the debug dump: its node block.
  nodeServices().dumpObjectToDebugLog = [](qelNode& node) {
    std::ostringstream block;
    node.dumpToFile(block);
    std::istringstream in(block.str());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      writeDebugMessageLog(line, false);
    }
  };
  auto& hooks = startUpHooks::hooks();
  hooks.setupCommonFolder = [](const std::string& folder) { return setupCommonFolder(folder); };
  hooks.makeTree = [] {
    if (TrVw* browser = objectBrowser()) browser->makeTree();
  };
  shell::mainWindowHooks().createObjectBrowser = [] {
    return static_cast<QWidget*>(new TrVw);
  };
  // The main window's "開く": the project chooser, modal.
  shell::mainWindowHooks().selectProject = [](PrjFlow& flow) {
    TrVw* browser = objectBrowser();
    if (!browser) return false;
    // A project set aside by a killed save is listed again.
    if (projectfolder::recoverInterruptedSaves(BuildSettings::fromShell().userRoot + "/プロジェクト", true) > 0)
      browser->makeTree();
    SelPrjName chooser(browser->window());
    chooser.selectProject(browser->browser(), flow);
    platform::execModal(chooser);
    return chooser.projectIsOpened();
  };
  if (!services().openProject) services().openProject = &openProjectInFlow;
  // A click on the canvas makes a node while the browser holds a selection.
  flowCommands().paletteHasItem = [](PrjFlow&) {
    TrVw* browser = objectBrowser();
    return browser && browser->selectedIconInfoObj() != nullptr;
  };
  // Icon creation takes the palette item from the browser and clears it.
  iconcreate::hooks().selectedIconInfo = []() -> IconInfo* {
    TrVw* browser = objectBrowser();
    return browser ? browser->selectedIconInfoObj().get() : nullptr;
  };
  iconcreate::hooks().clearSelectedIconInfo = [] {
    if (TrVw* browser = objectBrowser()) browser->selectedIconInfoObj() = nullptr;
  };
  // A dropped item of the tree, by its path: an item, or a (data) folder.
  iconcreate::hooks().selectTreeItem = [](const std::string& treePath) {
    TrVw* browser = objectBrowser();
    if (!browser) return false;
    TreeNode* parent = nullptr;
    TreeNode* node = browser->browser().getTreeNodeByName(treePath, parent);
    if (!node) node = browser->browser().getTreeFolderNodeByName(treePath, parent);
    return node && browser->browser().setAlignCondition(node) && browser->selectedIconInfoObj() != nullptr;
  };
}

}  // namespace workspace
