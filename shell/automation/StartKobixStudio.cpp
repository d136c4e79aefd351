/*
 * Lets another program drive a hidden workbench through one object. A batch client calls
 * initialSet first, which starts the workbench on the given user root, and then startUp, which
 * runs startUpCore at once or leaves it to the main window's timer. After a successful run the
 * project stays open, so re_runCore can run further run files on it until closeBatchProject
 * restores the settings and deletes the import. A script client takes another way in,
 * initialSetForScriptRun, which sets up the folders without Module1::startUp. Both end with
 * disconnect, which closes the window, removes a private user root and ends the server.
 */
#include "shell/automation/StartKobixStudio.h"

#include <ctime>
#include <filesystem>
#include <memory>

#include "flow/PrjFlow.h"
#include "model/ProjectFlow.h"
#include "model/qelNode.h"
#include "framework/callExe.h"
#include "platform/LocalTime.h"
#include "platform/Paths.h"
#include "platform/TempName.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/Server.h"
#include "shell/automation/BatchFlowWindow.h"
#include "system/GUIConfig.h"
#include "shell/Module1StartUp.h"
#include "system/Module2.h"
#include "system/OpenPrjFlows.h"
#include "system/StartUpHooks.h"
#include "system/StartUpState.h"
#include "system/SystemInit.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "shell/automation/BatchMessages.h"
#include "shell/automation/BatchProject.h"
#include "shell/automation/BatchRunFile.h"
#include "shell/frmMain.h"
#include "system/initGSUtil.h"
#include "execution/NodeRunConnection.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace kbxautomation {
namespace {

using automation::Args;
using automation::Variant;

// Kept outside the object because disconnect and initialSetForScriptRun are static and share it.
std::string g_scriptRunRoot;

class StartKobixStudio : public automation::Dispatch {
 public:
  StartKobixStudio() {
    property("stopFilePath", [this] { return Variant(stopFile_); });
    property("statusFilePath", [this] { return Variant(statusFile_); });
    method("getSystemUserRoot", [](Args&) { return Variant(initGS::systemUserRoot); });
    method("getLogPath", [](Args&) { return Variant(initGS::systemUserRoot + "/message_window.log"); });
    method("initialSet", [this](Args& a) { return Variant(initialSet(a[0].toBool(), a[1].toString())); });
    method("getSystemRootPath", [](Args&) {
      Module1::automationMode = true;
      return Variant(Module1::getInstallDir());
    });
    method("getAppTitle", [](Args&) { return Variant(Module2::getAppTitle()); });
    method("disconnect", [](Args&) { return Variant(disconnect()); });
    method("isRunning", [this](Args& a) {
      a.ref(0) = Variant(false);  // the result flag: never set
      return Variant(running_);
    });
    method("startUp", [this](Args& a) {
      return Variant(startUp(a[0].toBool(), a[1].toString(), a[2].toObject(), a[3].toString()));
    });
    method("re_runCore", [](Args& a) { return Variant(reRunCore(a[0].toString())); });
    method("startUpCore", [this](Args&) { return Variant(startUpCore()); });
    method("closeBatchProject", [this](Args&) { return Variant(closeBatchProject()); });
    method("printMessage", [](Args& a) { return Variant(kbxautomation::printMessage(a[0].toString())); });
    method("initialSetForScriptRun", [](Args& a) {
      // The work directory goes back through the first argument; the method's own value is empty.
      a.ref(0) = Variant(initialSetForScriptRun());
      return Variant();
    });
    method("runScript", [this](Args& a) { return Variant(runScript(a[0].toString())); });
  }

 private:
  // The configuration, the user root and the entry name are put in place before Module1::startUp
  // runs. The titles and the status and stop file paths are set only after it has succeeded, so
  // both path properties are empty until then.
  bool initialSet(bool splusIsNeeded, const std::string& userRoot) {
    Module1::automationMode = true;
    setTheGUIConfig(std::make_unique<GUIConfig>());
    if (!splusIsNeeded) theGUIConfig()->setUseSplusFlag(false);
    initGS::systemUserRoot = userRoot;
    Module1::automationEntry = "startKobixStudio";
    if (!Module1::startUp(*theGUIConfig())) {
      // The client's call fails with the reason: a bare false would leave
      // it guessing why (another workbench in the user's folder, above all).
      const std::string reason = !initGS::userRootInUse.empty()
                                     ? initGS::userRootInUse
                                     : "Kobix Studio を起動できません(ユーザのフォルダ: " + initGS::systemUserRoot + ")。";
      throw automation::Error(automation::kAutomationError, reason);
    }
    if (Module1::mainForm) {
      Module1::mainForm->hide();
      Module1::mainForm->setWindowTitle("KBXForBatch");
    }
    // The last folder of the user root tells parallel batches apart in the titles. On the 5th at
    // 14:03:09 a root ending in "/ab12" gives "KBX-DLL Run (05140309.ab12)". A root that is empty
    // or all spaces has no such folder, and the Windows user name takes its place.
    std::string batchName = fs::path(initGS::systemUserRoot).filename().string();
    if (initGS::systemUserRoot.find_first_not_of(" ") == std::string::npos) batchName = initGS::getWindowsUserName();
    const std::string time = platform::localTimeText("%d%H%M%S");
    Module1::nodeRunServerTitle = "KBX-DLL Run (" + time + "." + batchName + ")";
    Module2::setAppTitle("KBXForBatch(" + time + "." + batchName + ")");
    statusFile_ = callExe::statusFilePath();
    stopFile_ = callExe::stopFilePath();
    return true;
  }

  // The arguments are kept in members because startUpCore takes none and may be called later by
  // name. A modal call answers with the batch's result. Otherwise the answer is true before the
  // batch has begun, and the client follows it through isRunning.
  bool startUp(bool modal, const std::string& prjName, automation::ObjectPtr msgWin, const std::string& runFile) {
    prjName_ = prjName;
    msgWin_ = std::move(msgWin);
    runFile_ = runFile;
    if (modal) return startUpCore();
    // This reference keeps the object alive until the timer calls it, even if the client lets go
    // meanwhile; closeBatchProject drops it.
    Module1::pendingBatchStarter = shared_from_this();
    running_ = true;
    if (Module1::mainForm) Module1::mainForm->startPendingBatch();
    return true;
  }

  // Each failure goes through closeBatchProject, so the settings changed here are put back. On
  // success they stay changed and running_ stays as it is: the batch counts as running until
  // closeBatchProject is called.
  bool startUpCore() {
    HeadlessRun headless;
    GUIConfig* config = theGUIConfig();
    savedNotice_ = config && config->getShinChokuShowFlag();
    savedDataViewOnTop_ = Module1::dataViewOnTop;
    saved_ = true;
    if (config) config->setShinChokuShowFlag(false);
    Module1::dataViewOnTop = 1;
    if (msgWin_) setClientMessageWindow(msgWin_);
    if (Module1::mainForm) Module1::mainForm->hide();
    Module1::batchMode = true;
    // Cleared before the windows close, so that closeBatchProject after a failed import finds no
    // old project to discard or delete.
    Module1::batchFlowWindow = nullptr;
    closeAllFlowWindows();
    std::string failure;
    PrjFlow* flow = openImportedProject(prjName_, false, failure);
    if (!flow) {
      kbxautomation::printMessage(failure);
      closeBatchProject();
      return false;
    }
    Module1::batchFlowWindow = flow;
    std::string stopped;
    try {
      stopped = reRunCore(runFile_);
    } catch (...) {
      closeBatchProject();
      throw;
    }
    if (!stopped.empty()) {
      closeBatchProject();
      return false;
    }
    return true;
  }

  static std::string reRunCore(const std::string& runFile) {
    // Needed although startUpCore holds one too: re_runCore also calls this directly, when that
    // one has ended.
    HeadlessRun headless;
    return runBatchFile(Module1::batchFlowWindow, runFile,
                        [](const std::string& text) { kbxautomation::printMessage(text); });
  }

  // Can be called repeatedly: saved_ and the batch window are cleared on the first call, so a
  // second one restores and deletes nothing. The answer is false in every case.
  bool closeBatchProject() {
    try {
      if (saved_) {
        if (GUIConfig* config = theGUIConfig()) config->setShinChokuShowFlag(savedNotice_);
        Module1::dataViewOnTop = savedDataViewOnTop_;
        saved_ = false;
      }
      if (PrjFlow* flow = Module1::batchFlowWindow) {
        // Only the project this batch imported goes with it.
        const std::string imported = flow->getPrjPath();
        // The path is copied before this call and the folder deleted after it, so the flow is not
        // read once its window has been discarded.
        discardProjectWindow(flow);
        Module1::batchFlowWindow = nullptr;
        execution::connection::disconnectDllRunNode();
        if (!imported.empty() && platform::folderExists(imported)) initGS::myDeleteFolder(imported);
      }
    } catch (...) {
      platform::logCaught("closing the batch project");
    }
    // A batch that never got its window has ended too: the client waiting
    // on isRunning learns it.
    running_ = false;
    setClientMessageWindow(nullptr);
    msgWin_ = nullptr;
    // Stays the last step: this may drop the last reference to the object, and no member is used
    // after it.
    Module1::pendingBatchStarter = nullptr;
    return false;
  }

  static bool disconnect() {
    try {
      const std::string root = initGS::systemUserRoot;
      // A root is deleted only if this process made it, it still exists and it lies directly in a
      // "BatchUsers" folder in any letter case. The user's own root fails the first test and is
      // kept.
      const bool privateRoot =
          !root.empty() && (root == initGS::privateBatchRoot || root == g_scriptRunRoot) &&
          platform::folderExists(root) &&
          shell::equalsNoCase(fs::path(root).parent_path().filename().string(), "batchusers");
      // The window closes before the folder goes, because its close sequence still writes the last
      // project's name under the user root.
      if (Module1::mainForm) Module1::mainForm->closeFromCode();
      if (privateRoot) initGS::myDeleteFolder(root);
    } catch (...) {
      platform::logCaught("disconnecting");
    }
    // Outside the try block, so the server ends even when the clean-up threw.
    automation::endServer();
    return true;
  }

  static std::string initialSetForScriptRun() {
    using namespace initGS;
    Module1::installFolder = Module1::getInstallDir();
    systemRoot = platform::localPath(Module1::installFolder);
    systemSLibrary = systemRoot + "/_Data";
    systemIcon = systemRoot + "/Icon";
    systemCmd = systemRoot + "/Cmd";
    if (auto& create = startUpHooks::hooks().createInfoReader) create();
    const std::string batch = systemRoot + "/Users/" + getWindowsUserName() + "/BatchUsers";
    std::error_code ec;
    fs::create_directories(batch, ec);
    const std::string name = platform::getTempFileName(batch, "0");
    if (!name.empty()) {
      // Whatever already has this name is removed, so that a folder can take its place. When no
      // name was found, systemUserRoot keeps its earlier value.
      fs::remove_all(name, ec);
      systemUserRoot = name;
      g_scriptRunRoot = systemUserRoot;
      fs::create_directories(systemUserRoot, ec);
    }
    systemTemp = systemUserRoot + "/temp";
    fs::create_directories(systemTemp + "/ds", ec);
    systemProjects.clear();
    systemDummyData.clear();
    return systemUserRoot + "/work_directory";
  }

  bool runScript(const std::string& workDir) {
    std::error_code ec;
    // With the error code, a temp folder that cannot be opened gives an empty loop instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(initGS::systemTemp, ec)) {
      const std::string ext = e.path().extension().string();
      if (shell::equalsNoCase(ext, ".tmp") || shell::equalsNoCase(ext, ".qdt")) initGS::myDeleteFile(e.path().string());
    }
    scriptFlow_ = std::make_unique<ProjectFlow>();
    if (platform::pathExists(workDir)) initGS::myDeleteFolder(workDir);
    fs::create_directories(workDir, ec);
    scriptFlow_->setWorkPath(workDir);
    scriptNode_ = std::make_unique<qelNode>();
    scriptNode_->setPrjFlow(scriptFlow_.get());
    scriptNode_->setKey(1);
    return false;
  }

  std::string stopFile_, statusFile_;
  std::string prjName_, runFile_;
  automation::ObjectPtr msgWin_;
  bool running_ = false;
  // True while the two values below wait to be put back.
  bool saved_ = false;
  bool savedNotice_ = false;
  int16_t savedDataViewOnTop_ = 0;
  // Declared before the node that points to it: members are destroyed in reverse order, so the
  // node goes first.
  std::unique_ptr<ProjectFlow> scriptFlow_;
  std::unique_ptr<qelNode> scriptNode_;
};

}  // namespace

automation::ObjectPtr newStartKobixStudio() { return std::make_shared<StartKobixStudio>(); }

const std::string& scriptRunRoot() { return g_scriptRunRoot; }

}  // namespace kbxautomation
