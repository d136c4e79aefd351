/*
 * Runs a flow window's project from creation or load, through saving, to close. Work happens in a
 * work folder, and a save carries it into the project folder, sub-projects before the project that
 * holds them. Module nodes own nested flows: a load recurses into them, m_subWindows keeps the
 * windows alive, and the nodes hold plain pointers that are cleared before those windows go. A
 * null module node marks the top level, which alone asks about unsaved edits, records the last
 * project and deletes its work folder. The tables noted at opening serve to name lost results
 * until the next save drops them.
 */
#include "model/ProjectFlow.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/ProjectFilesCheck.h"
#include "model/ProjectFolder.h"
#include "model/ProjectServices.h"
#include "model/SavedTables.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/MsgBox.h"
#include "platform/RealText.h"
#include "platform/Paths.h"
#include "system/Module1Util.h"
#include "system/OpenPrjFlows.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "system/initGSUtil.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;
using projectfolder::fileNameOf;
using projectfolder::folderPartOf;

namespace {

// Under this name a save goes ahead without an existing project folder and without the acceptance
// check of the project name.
const char* const kInternalBatchName = "aInternalBatchProc";
const char* const kProjectsTreeRoot = "プロジェクト";

// Maps a tree path to its folder under the user root: "プロジェクト\A.pr0" gives "<user
// root>/プロジェクト/A.pr0".
std::string projectFolderOf(const std::string& treePath) {
  return initGS::systemUserRoot + "/" + platform::toSlashPath(treePath);
}

// The part of a tree path before its last "\".
std::string treeParent(const std::string& treePath) {
  // "プロジェクト\Sub\A.pr0" gives "プロジェクト\Sub"; a path without a separator has no parent and gives an
  // empty string.
  const size_t sep = treePath.rfind('\\');
  return sep == std::string::npos ? std::string() : treePath.substr(0, sep);
}

std::string treeFileName(const std::string& treePath) {
  const size_t sep = treePath.rfind('\\');
  return sep == std::string::npos ? treePath : treePath.substr(sep + 1);
}

bool treeHasOpenProject(const std::string& treePath) { return Module1::findOpenPrjFlow(treePath) != nullptr; }

}  // namespace

// The hook is built at the first call and shared by later callers, who may assign it through the
// returned reference.
std::function<void(const char* step)>& projectSaveStepHook() {
  static std::function<void(const char*)> hook;
  return hook;
}

ProjectFlow::ProjectFlow() = default;

ProjectFlow::~ProjectFlow() {
  // Nodes of other windows may still point here; they lose the window first.
  releaseSubProjects();
}

// ---------------------------------------------------------------- project state

void ProjectFlow::setPrjName(const std::string& name) {
  // Names the project and shows the name in the window; setProjectName alone leaves the caption as
  // it is.
  setProjectName(name);
  setCaption(name);
}

void ProjectFlow::setProjectName(const std::string& name) {
  m_projectName = name;
  if (m_project) m_project->name = name;
}

// Without a project the shared empty node comes back instead of null, so callers test isValid()
// rather than the pointer.
qelNode* ProjectFlow::getQelNode(int key) { return m_project ? m_project->getNode(key) : qelNode::emptyNode(); }

// This pointer decides isTopLevel(): once a module node is set, the window can no longer be saved
// as a project of its own and its close by the user merely hides it.
void ProjectFlow::setModuleNode(qelNode* node) {
  m_moduleNode = node;
  if (m_project) m_project->setModuleNode(node);
}

void ProjectFlow::clearResultProj(bool reserveStartIcons) {
  if (m_project) m_project->ClearResultProj(reserveStartIcons);
}

int ProjectFlow::getNumOfQelNode() const { return m_project ? m_project->nNode() : 0; }

// The path is kept even when the folder cannot be created; the error is dropped here and shows up
// at the first file access.
void ProjectFlow::setWorkPath(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  m_workPath = path;
}

// When the path really changes, the sub-projects move along: with the new path P, a module whose
// path name ends in M gets P/M, and the same call carries the change on to its own modules. A
// change of case alone updates just this window.
void ProjectFlow::setPrjPath(const std::string& projectPath) {
  if (!shell::equalsNoCase(projectPath, m_prjPath) && m_project) {
    for (int k = 1; k <= m_project->nNode(); ++k) {
      qelNode* nd = m_project->getNode(k);
      if (!nd->isValid() || nd->capType != nodekind::Module) continue;
      if (ProjectFlow* sub = subProjectOf(*nd)) sub->setPrjPath(projectPath + "/" + fileNameOf(nd->myNodeModulePathName()));
    }
  }
  m_prjPath = projectPath;
}

bool ProjectFlow::isInternalBatchProject() const {
  return m_projectName == std::string(kProjectsTreeRoot) + "\\" + kInternalBatchName ||
         m_projectName == kInternalBatchName;
}

// The cast gives null both for a node without a window and for one whose window is not a
// ProjectFlow.
ProjectFlow* ProjectFlow::subProjectOf(const qelNode& node) {
  return dynamic_cast<ProjectFlow*>(node.m_module_project);
}

// Ownership goes to m_subWindows while the node gets a plain pointer. The window therefore lives
// until releaseSubProjects, even if the node is given another one meanwhile.
ProjectFlow* ProjectFlow::adoptSubProject(qelNode& node, std::unique_ptr<ProjectFlow> window) {
  ProjectFlow* sub = window.get();
  m_subWindows.push_back(std::move(window));
  node.m_module_project = sub;
  return sub;
}

ProjectFlow* ProjectFlow::loadHiddenSubProject(qelNode& node, const std::string& caption, const std::string& source) {
  ProjectFlow* sub = adoptSubProject(node, createSubProjectWindow());
  sub->setWindowVisible(false);
  sub->setWorkPath(node.myNodeModulePathName());
  // While loading, the sub-project's input and output nodes write their names into the owner
  // node's matching through takeModuleIONode. A temporary matching takes those writes, and the
  // node's own one, with its connections, is put back afterwards on success and on an exception
  // alike.
  std::unique_ptr<qelNodeIOMatchInfo> own = std::move(node.myIoMatchInfo);
  node.myIoMatchInfo = std::make_unique<qelNodeIOMatchInfo>();
  node.myIoMatchInfo->myQelnode = &node;
  try {
    sub->mnuPrjFlowLoad(caption, source, &node);
  } catch (...) {
    node.myIoMatchInfo = std::move(own);
    throw;
  }
  node.myIoMatchInfo = std::move(own);
  return sub;
}

std::unique_ptr<ProjectFlow> ProjectFlow::createSubProjectWindow() { return std::make_unique<ProjectFlow>(); }

// The nodes' pointers are cleared first, because destroying the windows would leave them dangling.
// This needs the nodes alive, so callers run it before they replace or reset m_project. Each
// destroyed window releases its own sub-projects in turn.
void ProjectFlow::releaseSubProjects() {
  if (m_project) {
    for (int k = 1; k <= m_project->nNode(); ++k) {
      qelNode* nd = m_project->getNode(k);
      if (nd->isValid() && subProjectOf(*nd)) nd->m_module_project = nullptr;
    }
  }
  m_subWindows.clear();
}

bool ProjectFlow::askProjectPath(const std::string& message, const std::string& defaultName, std::string& folder,
                                 std::string& name) {
  // Without a dialog hook the answer counts as cancelled, which ends a save as without saving.
  auto& hook = projectServices().askProjectPath;
  return hook && hook(message, defaultName, m_projectName, folder, name);
}

// ---------------------------------------------------------------- new, open, load

std::string ProjectFlow::makeUniqWorkPath() {
  // The name is the local time of day in seconds: 01:01:01.5 gives "Work_3661.500000". The same
  // value can return on another day, so an existing path is passed over by waiting 10 ms for a
  // later time.
  for (;;) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + micros / 1e6;
    const std::string path = initGS::systemUserRoot + "/Work_" + platform::printfRealText(seconds, 'f', 6);
    if (!platform::pathExists(path)) return path;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ProjectFlow::mnuPrjFlowNew() {
  // The old sub-windows go while the old nodes still exist, and the table record goes with the
  // project because its keys are addresses of those nodes.
  releaseSubProjects();
  m_project = std::make_unique<qelProject>();
  m_tablesAtOpening.clear();
  input_from_outside = output_to_outside = nullptr;
  // Takes the first number free both in the project tree and among the open windows. With Project1
  // saved and an unsaved Project2 open in another window, this one becomes Project3.
  int n = 1;
  for (;; ++n) {
    const std::string name = std::string(kProjectsTreeRoot) + "\\Project" + std::to_string(n) + ".pr0";
    if (!projectservice::treeHasProject(name) && !treeHasOpenProject(name)) break;
  }
  clearWorkFolder();
  setPrjName(std::string(kProjectsTreeRoot) + "\\Project" + std::to_string(n) + ".pr0");
  // The folder is only named here, not created. As long as it does not exist, mnuPrjFlowSaveCommon
  // leads to the save as dialog.
  m_prjPath = initGS::systemProjects + "/Project" + std::to_string(n) + ".pr0";
  Module1::lastOpenFolder = initGS::systemUserRoot;
  Module1::lastSaveFolder = initGS::systemUserRoot;
  resetCanvas();
}

// A null module node makes the loaded project a top-level one.
bool ProjectFlow::mnuPrjFlowOpen(const std::string& projName) {
  return mnuPrjFlowLoad(projName, projectFolderOf(projName), nullptr);
}

void ProjectFlow::bindNodesToFlow() {
  if (!m_project) return;
  for (int k = 1; k <= m_project->nNode(); ++k) {
    qelNode* nd = m_project->getNode(k);
    // The empty node is shared by all windows, so it must not be tied to this one.
    if (nd != qelNode::emptyNode()) nd->setPrjFlow(this);
  }
}

// Loads in two stages. A failure while reading the project, its icons or its modules makes the
// load fail, with a message box for a standard exception. A failure in the later stage, which
// passes results on and reads memos, is logged and the load still succeeds.
bool ProjectFlow::mnuPrjFlowLoad(const std::string& captionName, const std::string& projectPath,
                                 qelNode* moduleNode) {
  // A save that was cut off leaves the old folder set aside: it comes back.
  projectfolder::recoverInterruptedSave(projectPath);
  // Sub-windows are released before the new project replaces the nodes that point to them.
  releaseSubProjects();
  m_project = std::make_unique<qelProject>();
  input_from_outside = output_to_outside = nullptr;
  // Name, folder and module node are set before loadProj, which is handed this window, and before
  // the nested loads, which build their source folders from m_prjPath.
  setPrjName(captionName);
  setPrjPath(projectPath);
  setModuleNode(moduleNode);
  try {
    if (!m_project->loadProj(*this)) return false;
    // Before the icons look at the results, which forget a table not there.
    noteTablesAtOpening();
    // The losses are collected now, before the icons are loaded, but told once the nested modules
    // are in.
    const auto lost = nodesWithLostTables();
    loadProjectIcon();
    bindNodesToFlow();
    if (!loadNestedModules(moduleNode)) return false;
    tellLostTables(lost);
  } catch (const std::exception& e) {
    platform::msgBox(std::string("mnuPrjFlowLoad Error=") + e.what(), platform::vbOKOnly);
    return false;
  }
  try {
    // Module-output nodes still without a result take it from their parents. This waits until the
    // nested modules are loaded, since a parent may itself be a module that received its result
    // there.
    for (int k = 1; k <= m_project->nNode(); ++k) {
      qelNode* nd = m_project->getNode(k);
      if (!nd->isValid() || nd->capType != nodekind::ModuleOutput || nd->HasResult()) continue;
      takeParentResults(*nd);
      HasResult(nd->key(), nd->HasResult(), nd->memoN());
    }
    readMemos();
    resetCanvas();
  } catch (...) {
    platform::logCaught("loading the project");
  }
  return true;
}

// Recursion runs through loadModuleSubProject, which calls mnuPrjFlowLoad on the nested window.
// The parameter is the node in the parent project that owns this one, null at top level.
bool ProjectFlow::loadNestedModules(qelNode* moduleNode) {
  for (int k = 1; k <= m_project->nNode(); ++k) {
    qelNode* nd = m_project->getNode(k);
    if (!nd->isValid()) continue;
    if (nd->capType == nodekind::ModuleInput || nd->capType == nodekind::ModuleOutput) {
      takeModuleIONode(*nd, moduleNode);
    } else if (nd->capType == nodekind::Module) {
      // The icons are loaded again because the module node has just gained a result from its
      // sub-project.
      if (loadModuleSubProject(*nd) && nd->HasResult()) loadProjectIcon();
    }
  }
  return true;
}

// The directions cross over: what the module-input node puts out inside the sub-project is what
// the module takes in from outside, so its output names become the owner's input names. For the
// module-output node, its input names become the owner's output names. The names are counted from
// 1.
void ProjectFlow::takeModuleIONode(qelNode& nd, qelNode* moduleNode) {
  qelNodeIOMatchInfo& io = *nd.myIoMatchInfo;
  std::vector<std::string> names;
  if (nd.capType == nodekind::ModuleInput) {
    input_from_outside = &nd;
    for (int i = 1; i <= io.m_nOutput; ++i) names.push_back(io.getMyOutputName(i));
    if (moduleNode) moduleNode->myIoMatchInfo->setIOInfoInput(names);
  } else if (nd.capType == nodekind::ModuleOutput) {
    output_to_outside = &nd;
    for (int i = 1; i <= io.m_nInput; ++i) names.push_back(io.getMyInputName(i));
    if (moduleNode) moduleNode->myIoMatchInfo->setIOInfoOutput(names);
  }
}

bool ProjectFlow::loadModuleSubProject(qelNode& nd) {
  // The last part of the node's module path names the folder in both places: the sub-project is
  // read from it under the project folder and works in the node's own module path.
  const std::string folder = fileNameOf(nd.myNodeModulePathName());
  std::string caption = nd.captionN();
  // "Calc.pr0" becomes "Calc", in either case of the extension; other captions stay whole.
  if (shell::equalsNoCase(projectfolder::extensionOf(caption), "pr0") && caption.size() >= 4)
    caption = caption.substr(0, caption.size() - 4);
  ProjectFlow* sub = loadHiddenSubProject(nd, caption, m_prjPath + "/" + folder);
  qelNode* out = sub->output_to_outside;
  // The sub-project's output node stands for the module's result; without one the node's results
  // stay untouched and false comes back.
  if (out) nd.setResultFromQelNode(*out);
  return out != nullptr;
}

// A module-output node passes its parents' results out of the sub-project:
// after a load it takes them again, one per input, when every input has one.
void ProjectFlow::takeParentResults(qelNode& node) {
  qelNodeIOMatchInfo& io = *node.myIoMatchInfo;
  std::vector<std::shared_ptr<NodeIOData>> results;
  for (int i = 1; i <= io.m_nInput; ++i) {
    qelNode* parent = io.getParent(i);
    std::shared_ptr<NodeIOData> r = parent->isValid() ? parent->getMyResult(io.getParentOutputNumber(i)) : nullptr;
    // One missing parent result leaves the node unchanged, so it never carries a partly filled
    // set.
    if (!r) return;
    results.push_back(r);
  }
  if (!results.empty()) node.setResultFromArray(io.m_nInput, results);
}

void ProjectFlow::loadAllProjectIcon() {
  try {
    loadProjectIcon();
    if (!m_project) return;
    for (int k = 1; k <= m_project->nNode(); ++k) {
      qelNode* nd = m_project->getNode(k);
      if (nd->isValid())
        if (ProjectFlow* sub = subProjectOf(*nd)) sub->loadAllProjectIcon();
    }
    resetCanvas();
  } catch (...) {
    platform::logCaught("loading the project icons");
  }
}

// ---------------------------------------------------------------- lost tables

void ProjectFlow::noteTablesAtOpening() {
  // Records the tables of nodes whose first output has a result. The keys are node addresses and
  // hold only as long as this project does.
  m_tablesAtOpening.clear();
  for (int k = 1; m_project && k <= m_project->nNode(); ++k) {
    const qelNode* nd = m_project->getNode(k);
    if (nd->isValid() && nd->getMyResult(1)) m_tablesAtOpening[nd] = savedtables::tablesOf(*nd);
  }
}

// Checks the tables the result names now together with those noted at opening, without duplicates:
// with A named now and A and B noted, both A and B are looked for. The callback turns a renumbered
// file name back into the one the project folder still uses.
std::vector<savedtables::LostTable> ProjectFlow::lostTablesOf(const qelNode& node) const {
  if (!m_project || !node.getMyResult(1)) return {};
  std::vector<std::string> tables = savedtables::tablesOf(node);
  if (const auto it = m_tablesAtOpening.find(&node); it != m_tablesAtOpening.end())
    for (const std::string& table : it->second)
      if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
  const qelProject* project = m_project.get();
  return savedtables::lostTables(node, tables, m_prjPath,
                                 [project](const std::string& name) { return project->nameBeforeRenumbering(name); });
}

std::vector<std::pair<qelNode*, std::vector<savedtables::LostTable>>> ProjectFlow::nodesWithLostTables() {
  std::vector<std::pair<qelNode*, std::vector<savedtables::LostTable>>> found;
  for (int k = 1; m_project && k <= m_project->nNode(); ++k) {
    qelNode* nd = m_project->getNode(k);
    if (!nd->isValid()) continue;
    const auto lost = lostTablesOf(*nd);
    if (!lost.empty()) found.emplace_back(nd, lost);
  }
  return found;
}

void ProjectFlow::tellLostTables(const std::vector<std::pair<qelNode*, std::vector<savedtables::LostTable>>>& lost) {
  for (const auto& [nd, tables] : lost) nodeservice::prtMessage(savedtables::lostLine(*nd, tables));
}

void ProjectFlow::dropResultsWithLostTables() {
  // The list is complete before the loop starts, so removing results inside it does not affect
  // which nodes are visited.
  for (const auto& [nd, lost] : nodesWithLostTables()) {
    // Without its result the node's placeholders stand for nothing to keep.
    for (const std::string& file : nd->myWorkFiles()) {
      // Only a data file whose size was read as zero is removed; a missing or unreadable file sets
      // the error code and is left alone.
      std::error_code ec;
      if (projectfolder::isDataFileName(fileNameOf(file)) && fs::file_size(file, ec) == 0 && !ec) fs::remove(file, ec);
    }
    // Every output is cleared, even if just one table was lost, and the window is then told that
    // the node has no result.
    for (int i = 1; i <= nd->myIoMatchInfo->m_nOutput; ++i) nd->setMyResult(i, nullptr);
    HasResult(nd->key(), false, nd->memoN());
    nodeservice::prtMessage("「" + nd->captionN() + "」を結果なしで保存します：" + savedtables::lostText(lost) + "。");
  }
  // The save renames the nodes' files and keeps every table it has: the
  // opening's record is of no further use.
  m_tablesAtOpening.clear();
}

// ---------------------------------------------------------------- save

bool ProjectFlow::mnuPrjFlowSaveCommon(bool showMessage) {
  // A project whose folder exists is saved in place, as is the internal batch project; otherwise
  // the user is asked for a name. A sub-project is refused, and an exception counts as not saved.
  try {
    if (!isTopLevel()) {
      nodeservice::prtMessage("モジュールをプロジェクトとして保存することができません。");
      return false;
    }
    if (platform::folderExists(m_prjPath) || isInternalBatchProject()) return mnuPrjFlowSave(showMessage);
    return mnuPrjFlowSaveAs();
  } catch (...) {
    return false;
  }
}

bool ProjectFlow::CommonFunc_uwagakiSave(bool showMessage) {
  mnuPrjFlowSaveCommon(showMessage);
  return true;
}

// Wraps the actual save with the message and the path rewriting. Sub-projects are saved through
// mnuPrjFlowSaveCore directly, so both happen once for the whole tree, started from the top level.
bool ProjectFlow::mnuPrjFlowSave(bool showMessage) {
  const bool r = mnuPrjFlowSaveCore();
  if (showMessage && r)
    nodeservice::prtMessage("プロジェクト(" + fileNameOf(m_prjPath) + ")が「" + treeParent(m_projectName) +
                            "」に保存されました。");
  if (isTopLevel()) {
    rewriteModuleFullPath(folderPartOf(m_workPath), folderPartOf(m_prjPath));
    rewritePathName(platform::localPath(m_workPath), platform::localPath(m_prjPath));
    loadAllProjectIcon();
  }
  return r;
}

bool ProjectFlow::mnuPrjFlowSaveCore() {
  if (!m_project) return false;
  modDebugProc::checkProjectFiles(*this, "mnuPrjFlogSave:Start", false, false);
  // A window without a project folder gets the one its tree name stands for.
  if (m_prjPath.empty()) m_prjPath = projectFolderOf(m_projectName);
  if (isTopLevel() && !isInternalBatchProject()) {
    bool accepted;
    // An installed hook decides alone; the two name checks apply only without it. A refusal ends
    // the save before any folder is created.
    if (auto& hook = projectServices().addNewProject)
      accepted = hook(*this);
    else
      accepted = projectservice::pathIsProject(m_projectName) && Module1::checkPathName(m_projectName);
    if (!accepted) return false;
  }
  std::error_code ec;
  // A folder set aside by a cut-off save has to come back before create_directories could put an
  // empty one in its place.
  projectfolder::recoverInterruptedSave(m_prjPath);
  fs::create_directories(m_prjPath, ec);

  // Sub-projects first, each into its own folder inside this project folder.
  std::vector<ProjectFlow*> saved;
  for (int k = 1; k <= m_project->nNode(); ++k) {
    qelNode* nd = m_project->getNode(k);
    ProjectFlow* sub = nd->isValid() ? subProjectOf(*nd) : nullptr;
    if (!sub) continue;
    // The sub-window is shown while it is being saved, except in automation mode, and then gets
    // its former visibility back.
    const bool visible = sub->isWindowVisible();
    if (!Module1::automationMode) sub->setWindowVisible(true);
    sub->mnuPrjFlowSaveCore();
    sub->setWindowVisible(visible);
    saved.push_back(sub);
  }
  // The positions move from the canvas into the nodes and the lost results are dropped before
  // saveProj, so that the written project reflects both.
  storeIconPositions();
  dropResultsWithLostTables();

  std::string failure;
  if (!m_project->saveProj(true, *this, &failure)) {
    nodeservice::prtMessage(platform::frameText<platform::Frame::ProjectNotSavedWhy>(m_projectName, failure));
    return false;
  }
  // The memos go into the work folder, so they must be written before that folder is carried over
  // to the project folder.
  saveMemos();

  projectfolder::SavePlan plan;
  plan.workPath = m_workPath;
  plan.projectPath = m_prjPath;
  plan.workOnlyFolders = {"undoStackFolder"};
  const qelProject* project = m_project.get();
  plan.oldDataName = [project](const std::string& name) { return project->nameBeforeRenumbering(name); };
  // Pairs each sub-project's present folder name with the one still on disk. After a pending
  // rename from A to B the pair is (B, A); without a rename it is (B, B).
  for (ProjectFlow* sub : saved) {
    const std::string now = fileNameOf(sub->getPrjPath());
    std::string current = now;
    for (const auto& [from, to] : m_project->pendingProjectRenames())
      if (to == now) current = from;
    plan.subProjects.emplace_back(now, current);
  }
  bool written = false;
  projectfolder::SaveReport report;
  std::string why;
  try {
    written = projectfolder::saveWorkToProject(plan, report);
  } catch (const std::exception& e) {
    why = m_prjPath + ": " + e.what();
  }
  // The reason is taken from the exception if there was one, otherwise from the report; when both
  // are empty the message goes without a reason.
  if (!written) {
    if (why.empty()) why = report.failureText();
    nodeservice::prtMessage(why.empty() ? platform::frameText<platform::Frame::ProjectNotSaved>(m_projectName)
                                        : platform::frameText<platform::Frame::ProjectNotSavedWhy>(m_projectName, why));
    return false;
  }
  // The renames are forgotten only after a successful write; a failed one has returned above and
  // leaves them for the next attempt.
  m_project->clearPendingProjectRenames();
  if (!report.missing.empty()) {
    // The folder the data was kept in went away while the project was open:
    // the save holds what the workbench still had, and says what is lost.
    std::string names;
    for (const std::string& name : report.missing) names += (names.empty() ? "" : "、") + name;
    nodeservice::prtMessage("プロジェクト(" + m_projectName +
                            ")の保存は不完全です。次のファイルはもう存在しないため保存されていません: " + names);
    // EditFLG stays set after an incomplete save, so closing the window still asks about saving.
    return false;
  }
  modDebugProc::checkProjectFiles(*this, "mnuPrjFlogSave:Finished", true, true);
  // Refused, failed and incomplete saves have returned before this point and keep the project
  // marked as edited.
  if (m_projectName != kInternalBatchName) EditFLG = false;
  return true;
}

bool ProjectFlow::mnuPrjFlowSaveAs() {
  // Without the user's folder no name the dialog offers can be saved to:
  // the folder is named once, and the dialog is not shown again and again.
  if (!platform::folderExists(initGS::systemUserRoot)) {
    platform::msgBox("ユーザーフォルダ「" + initGS::systemUserRoot + "」がありません。プロジェクトを保存できません。",
                     platform::vbOKOnly);
    return false;
  }
  std::string name;
  // A rejected name brings the dialog back; the loop ends with an accepted name or with a cancel,
  // which returns before anything has been changed.
  for (;;) {
    std::string folder, entered;
    if (!askProjectPath("ディレクトリ名を選択し、プロジェクト名を入力して下さい。", treeFileName(m_projectName), folder,
                        entered))
      return false;
    name = folder + "\\" + entered;
    // "プロジェクト\A" becomes "プロジェクト\A.pr0", while "プロジェクト\A.PR0" already counts as having the
    // extension.
    if (!shell::equalsNoCase(projectfolder::extensionOf(name), "pr0")) name += ".pr0";
    auto refuse = [](const std::string& text) { platform::msgBox(text, platform::vbOKOnly); };
    if (!projectservice::pathIsProject(name)) {
      refuse("名前は，「プロジェクト」からはじめて下さい");
      continue;
    }
    if (!Module1::checkPathName(name)) {
      refuse("プロジェクト名が正しくありません");
      continue;
    }
    if (!platform::folderExists(folderPartOf(projectFolderOf(name)))) {
      refuse("「プロジェクト」以下のフォルダ名が存在しません");
      continue;
    }
    // An empty entry has become ".pr0" by now, so the name is tested without its extension.
    if (projectfolder::baseName(treeFileName(name)).empty()) {
      refuse("「プロジェクト名」を入力してください");
      continue;
    }
    // The project's own name is accepted here, because the two tests below would find this very
    // project open or existing.
    if (shell::equalsNoCase(name, m_projectName)) break;
    if (treeHasOpenProject(name)) {
      refuse("同名プロジェクトが開いています．別名にして下さい");
      continue;
    }
    if (projectservice::treeHasProject(name)) {
      if (platform::msgBox("同名プロジェクトが存在しています．上書きしますか？", platform::vbYesNo) == platform::vbYes)
        break;
      continue;
    }
    break;
  }
  // For a new name the target is emptied and filled with the present project folder, so data kept
  // there comes along. The path is switched after the copy, which still needs the old one as its
  // source; setPrjPath then moves the sub-projects too.
  if (!shell::equalsNoCase(name, m_projectName)) {
    const std::string target = projectFolderOf(name);
    initGS::myDeleteFolder(target);
    if (platform::folderExists(m_prjPath)) {
      projectfolder::copyTree(m_prjPath, target);
    }
    setPrjName(name);
    setPrjPath(target);
  }
  std::error_code ec;
  fs::create_directories(m_prjPath, ec);
  // The project saved under its new name is the one the next start opens.
  const bool saved = mnuPrjFlowSave(true);
  if (saved) saveLastProject();
  return saved;
}

void ProjectFlow::storeIconPositions() {
  if (!m_project) return;
  for (int k = 1; k <= m_project->nNode(); ++k) {
    qelNode* nd = m_project->getNode(k);
    // getIconPosition fills the node's x and y from the window, the values the project is saved
    // with.
    if (nd->isValid()) getIconPosition(*nd, nd->x, nd->y);
  }
}

// ---------------------------------------------------------------- close

bool ProjectFlow::queryUnload(int unloadMode) {
  // True keeps the window open. Without a project there is nothing to ask, and the window is torn
  // down at once.
  if (!m_project) {
    tearDown();
    return false;
  }
  if (isTopLevel()) {
    if (EditFLG) {
      // In automation mode or with closeWithOutSave the answer stays No, so the edits are dropped
      // without a question. Cancel is offered only when the user closes the window.
      int answer = platform::vbNo;
      if (!Module1::automationMode && !closeWithOutSave)
        answer = platform::msgBox("プロジェクト「" + m_projectName + "」は編集されています。保存しますか？",
                                  unloadMode == 0 ? platform::vbYesNoCancel : platform::vbYesNo);
      if (answer == platform::vbCancel) return true;
      if (answer == platform::vbYes) {
        clearWindow();
        bool saved;
        if (platform::folderExists(m_prjPath)) {
          saved = mnuPrjFlowSave(false);
          saveLastProject();
        } else {
          saved = mnuPrjFlowSaveAs();
          // After a cancelled or failed save as, a close by the user is called off, unless the
          // whole application is closing.
          if (saved) saveLastProject();
          else if (unloadMode == 0 && !projectServices().applicationClosing) return true;
        }
        // Closing deletes the work folder: a project that was not saved
        // stays open rather than losing its edits.
        if (!saved && EditFLG && platform::folderExists(m_prjPath)) return true;
      }
    } else if (unloadMode == 0) {
      if (platform::msgBox("プロジェクト「" + m_projectName + "」を終了してよろしいですか？", platform::vbYesNo) ==
          platform::vbNo)
        return true;
    }
    if (nodeservice::getProductKind() == 2) {
      if (auto& clean = projectServices().cleanModelCompiler) clean();
    }
  } else if (unloadMode == 0) {
    // A sub-project window closed by the user is just hidden: its parent still owns it and saves
    // it along with the project.
    clearWindow();
    setWindowVisible(false);
    return true;
  }
  tearDown();
  return false;
}

// Takes things down from the inside out: sub-projects, then node views while the nodes still
// exist, then the project, and the work folder last, when nothing of the project is left to use
// it.
void ProjectFlow::tearDown() {
  try {
    if (m_project) {
      for (int k = 1; k <= m_project->nNode(); ++k) {
        qelNode* nd = m_project->getNode(k);
        if (!nd->isValid()) continue;
        if (ProjectFlow* sub = subProjectOf(*nd)) sub->tearDownAsSubProject();
      }
    }
    releaseSubProjects();
    clearWindow();
    EditFLG = false;
    if (m_project) {
      for (int k = 1; k <= m_project->nNode(); ++k) {
        // Each view has its own handler, so one that fails to close is logged and does not stop
        // the rest of the teardown.
        try {
          m_project->getNode(k)->close_view_object(true);
        } catch (...) {
          platform::logCaught("closing a node view");
        }
      }
    }
    m_project.reset();
    leaveOpenProjectTable();
    closeEditorWindows();
    disconnectDataViews();
    // A window that never got a work folder has nothing to delete.
    if (!m_workPath.empty()) initGS::myDeleteFolder(m_workPath);
  } catch (...) {
    platform::logCaught("tearing the project down");
  }
}

void ProjectFlow::tearDownAsSubProject() {
  // A sub-project's work folder lies inside its parent's, which goes with it.
  try {
    // Nested sub-projects are torn down first, while this project's nodes can still lead to them;
    // the parent destroys the window itself afterwards.
    if (m_project) {
      for (int k = 1; k <= m_project->nNode(); ++k) {
        qelNode* nd = m_project->getNode(k);
        if (nd->isValid())
          if (ProjectFlow* sub = subProjectOf(*nd)) sub->tearDownAsSubProject();
      }
    }
    releaseSubProjects();
    clearWindow();
    closeEditorWindows();
    m_project.reset();
  } catch (...) {
    platform::logCaught("tearing the sub-project down");
  }
}

// ---------------------------------------------------------------- clear

void ProjectFlow::clearWorkFolder() {
  // Empties the work folder but keeps the folder itself; entries that cannot be removed are passed
  // over.
  std::error_code ec;
  for (const std::string& name : projectfolder::folderNames(m_workPath)) fs::remove_all(m_workPath + "/" + name, ec);
  for (const std::string& name : projectfolder::fileNames(m_workPath)) fs::remove(m_workPath + "/" + name, ec);
}

void ProjectFlow::mnuPrjFlowClear() {
  if (platform::msgBox("全アイコンを削除しますか？", platform::vbOKCancel) == platform::vbCancel) return;
  hideIconIOInfo();
  EditFLG = true;
  if (m_project) m_project->ClearProj();
  // Both pointed to nodes of the project just cleared and must not outlive them.
  input_from_outside = output_to_outside = nullptr;
  clearWorkFolder();
  clearCanvas();
}

void ProjectFlow::mnuPrjFlowClearResult() {
  if (platform::msgBox("全処理アイコンの結果を削除しますか？", platform::vbOKCancel) == platform::vbCancel) return;
  hideIconIOInfo();
  EditFLG = true;
  // False means that start icons lose their results too; clearResultProj leaves that choice to its
  // caller.
  if (m_project) m_project->ClearResultProj(false);
}

// ---------------------------------------------------------------- auto-save, last project

void ProjectFlow::doAutoSaveProject() {
  // Skips unedited projects, sub-projects and times when a progress display is up. A save that
  // fails leaves EditFLG set, so the next call tries again.
  if (!EditFLG || projectservice::progressVisible() || !isTopLevel()) return;
  nodeservice::prtMessage("プロジェクト(\"" + m_projectName + "\")の自動保存を開始しました");
  mnuPrjFlowSave(true);
  nodeservice::prtMessage("プロジェクト(\"" + m_projectName + "\")の自動保存を終了しました");
}

void ProjectFlow::saveLastProject() {
  if (!isTopLevel()) return;
  // A project that was never saved has no folder to open again: the next
  // start opens none, as after a close with no project, and has nothing to tell.
  const std::string last = platform::folderExists(m_prjPath) ? m_projectName : std::string();
  if (!Module1::writeOneLineFile(initGS::systemUserRoot + "/LastPrj.txt", last))
    nodeservice::prtMessage("現在のプロジェクトをセーブできません。");
}

void ProjectFlow::loadLastProject() {
  try {
    const std::string file = initGS::systemUserRoot + "/LastPrj.txt";
    std::string name;
    if (platform::fileExists(file)) {
      auto lines = platform::readTextLines(file);
      if (!lines) throw std::runtime_error("unreadable");
      // The name ends at the first comma: "プロジェクト\A.pr0,1" gives "プロジェクト\A.pr0". A line without a
      // comma is taken whole.
      if (!lines->empty()) name = platform::trimBlanks((*lines)[0].substr(0, (*lines)[0].find(',')));
    }
    if (!name.empty()) {
      const std::string folder = projectFolderOf(name);
      if (platform::folderExists(folder) && mnuPrjFlowOpen(name)) return;
      // A last project that is gone or does not open is told by its folder
      // before a new one takes its place.
      nodeservice::prtMessage("フォルダ「" + folder + "」：前回のプロジェクトを開けません。新しいプロジェクトで始めます。");
    }
    // Reached when no last project is recorded as well as when it could not be opened. An
    // unreadable record jumps to the handler instead, which gives a message and starts no new
    // project.
    mnuPrjFlowNew();
  } catch (...) {
    nodeservice::prtMessage("前回の状態をロードできません。");
  }
}
