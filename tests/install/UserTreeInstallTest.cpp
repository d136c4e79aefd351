// The per-user install that ./kbx makes (scripts/install.sh): the build's
// tree goes to the user's data folder, the workbench runs there, and a
// project saved there is untouched by the next install, which is what a
// rebuild after deleting the build folder does, and opens again.
#include <gtest/gtest.h>

#include <QDialog>
#include <chrono>
#include <filesystem>
#include <map>

#include "flow/PrjFlow.h"
#include "flow/PrjFlowCommands.h"
#include "flow/PrjFlowHost.h"
#include "model/ProjectServices.h"
#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "platform/qt/Modal.h"
#include "system/FlowHost.h"
#include "system/FlowWindowCommands.h"
#include "system/GUIConfig.h"
#include "commonui/MessageWindow.h"
#include "shell/Module1StartUp.h"
#include "system/OpenPrjFlows.h"
#include "system/WorkbenchWindows.h"
#include "shell/frmMain.h"
#include "tests/support/GuiApp.h"
#include "tests/support/InstallTree.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;

namespace {

// Taking the parent twice turns a data folder such as /src/tests/data into /src. A trailing slash
// in the macro would use up one of the two steps, because parent_path only drops the slash then.
const fs::path kSourceTree = fs::path(KBX_TEST_DATA_DIR).parent_path().parent_path();
const fs::path kBuildFolder = fs::path(KBX_BUILD_ROOT).parent_path();

// Every file under a folder with its bytes.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
  // Keys are paths relative to the folder, so two snapshots compare equal only when names and
  // bytes both match. Directories are not recorded, so an empty folder that comes or goes does not
  // show.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      files[fs::relative(e.path(), folder).string()] = testsupport::readFile(e.path().string());
  return files;
}

class UserTreeInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testtree::app();
    kbxreport::registerKBXWriterOfFiles();
    flow::installFlowHost();
    flow::installFlowWindowCommands();
    // Every modal dialog is answered with Accepted, so no step of a test waits for a user. The
    // earlier responder is kept for TearDown to put back.
    previousResponder = platform::setModalResponder([](QDialog&) { return int(QDialog::Accepted); });
    // Stands in for the question where to save: the folder is fixed and the proposed name is kept,
    // which is why the test finds its project at プロジェクト/Project1.pr0.
    projectServices().askProjectPath = [](const std::string&, const std::string& defaultName,
                                          const std::string&, std::string& folder, std::string& name) {
      folder = "プロジェクト";
      name = defaultName;
      return true;
    };
    // The folder carries the running test's name, so the tests of this fixture do not share an
    // installed tree or a log.
    base = testsupport::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(base / "config");
    setenv("XDG_CONFIG_HOME", (base / "config").c_str(), 1);
    using platform::registry::Hive;
    // Only the user's hive gets its file here. The machine's hive is written by the install, so it
    // is set once a tree exists.
    platform::registry::setHiveFile(Hive::CurrentUser, (base / "HKCU.reg").string());
  }
  void TearDown() override {
    // Flows are closed first, while the windows and hosts they ran with are still in place.
    for (PrjFlow* f : Module1::getOpenPrjFlows()) Module1::closePrjFlow(f);
    shell::setWorkbenchWindows(nullptr);
    delete Module1::msgWindow;
    shell::setFlowWindowCommands(nullptr);
    shell::setFlowHost(nullptr);
    platform::setModalResponder(previousResponder);
    projectServices().askProjectPath = nullptr;
    projectServices().applicationClosing = false;
    using platform::registry::Hive;
    platform::registry::setHiveFile(Hive::LocalMachine, "");
    platform::registry::setHiveFile(Hive::CurrentUser, "");
  }

  // scripts/install.sh as ./kbx runs it, with the given environment.
  int install(std::vector<std::pair<std::string, std::string>> env) {
    platform::process::StartOptions opt;
    opt.addEnv = std::move(env);
    // Added after the caller's pairs, so each install takes its files from this build whatever
    // else the test sets.
    opt.addEnv.emplace_back("BUILD_DIR", kBuildFolder.string());
    opt.stdoutFile = opt.stderrFile = (base / "install.log").string();
    long pid = platform::process::start({"bash", (kSourceTree / "scripts/install.sh").string()}, opt);
    // -1 stands for a process that did not start as well as for one that ran out of time, so
    // callers only need to compare with 0.
    if (pid <= 0) return -1;
    auto code = platform::process::wait(pid, std::chrono::minutes(5));
    // No exit code after five minutes means the script still runs; it is stopped so that it cannot
    // go on writing into the test's folder.
    if (!code) platform::process::stop(pid);
    return code.value_or(-1);
  }
  std::string installLog() { return testsupport::readFile((base / "install.log").string()); }

  // A start of the workbench on the installed tree, as its program starts.
  void start(const fs::path& home) {
    // A test may start the workbench twice in one process, so the windows and state of the earlier
    // start go first. The registry file is set before the configuration is read and startUp runs.
    shell::setWorkbenchWindows(nullptr);
    delete Module1::msgWindow;
    testtree::resetState();
    platform::registry::setHiveFile(platform::registry::Hive::LocalMachine,
                                    (home / "HKEY_LOCAL_MACHINE.reg").string());
    setTheGUIConfig(std::make_unique<GUIConfig>(home.string()));
    ASSERT_TRUE(theGUIConfig()->readCompletely());
    ASSERT_TRUE(Module1::startUp(*theGUIConfig()));
    ASSERT_NE(Module1::mainForm, nullptr);
  }
  std::string activeProject() {
    // The cast gives null both when no flow is active and when the active one is of another kind;
    // either way the name is empty.
    auto* f = dynamic_cast<PrjFlow*>(Module1::mainForm->getActiveEditProjectFlow());
    return f ? f->getProjectName() : "";
  }

  fs::path base;
  // Lives as long as the fixture, so it covers both starts of a test and can show at the end that
  // no message box came up.
  platform::ScriptedMsgBox boxes;
  platform::ModalResponder previousResponder;
};

TEST_F(UserTreeInstallTest, SavedProjectOutlivesTheNextInstall) {
  const fs::path home = base / "data/kobix-studio";
  ASSERT_EQ(install({{"XDG_DATA_HOME", (base / "data").string()}}), 0) << installLog();
  EXPECT_NE(installLog().find("installing into " + home.string()), std::string::npos) << installLog();
  // The programs, the shipped data and a registry naming the new place.
  for (const char* f : {"KBX", "Cmd/tar11", "Users/default.tar", "sys_default_set.txt", "Icon/kbx.png"})
    EXPECT_TRUE(fs::exists(home / f)) << f;
  platform::registry::setHiveFile(platform::registry::Hive::LocalMachine, (home / "HKEY_LOCAL_MACHINE.reg").string());
  for (const char* key : {"Software\\Quillon\\Kobix Studio\\INFO", "Software\\Quillon\\Kobix Studio\\RUNTIME"})
    EXPECT_EQ(platform::registry::readString(platform::registry::Hive::LocalMachine, key, "ROOTDIR"),
              home.string()) << key;

  start(home);
  Module1::mainForm->mnuProjQuit_Click();
  Module1::mainForm->mnuProjNew_Click();
  Module1::mainForm->mnuProjSave_Click();
  // The form is closed before the snapshot is taken, so anything written on closing already
  // belongs to the state that the next install must keep.
  Module1::mainForm->closeFromCode();
  const fs::path user = home / "Users" / platform::userName();
  ASSERT_TRUE(fs::is_directory(user / "プロジェクト/Project1.pr0"));
  // The save must land in the installed tree only; a user folder under the build's root would be
  // lost with the build folder.
  EXPECT_FALSE(fs::exists(kBuildFolder / "root/Users" / platform::userName()));
  const auto saved = filesUnder(user);

  // The next install replaces the programs and leaves the user's folder as it is.
  ASSERT_EQ(install({{"XDG_DATA_HOME", (base / "data").string()}}), 0) << installLog();
  EXPECT_EQ(filesUnder(user), saved);
  EXPECT_EQ(fs::file_size(home / "KBX"), fs::file_size(kBuildFolder / "root/KBX"));

  start(home);
  // No project is opened by hand after the second start, so the name shows that starting up
  // brought the saved one back. It is reported with a backslash although the folder on disk uses a
  // slash.
  EXPECT_EQ(activeProject(), "プロジェクト\\Project1.pr0");
  // The streamed text is evaluated only when the expectation fails, and then there is at least one
  // entry to index.
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
}

TEST_F(UserTreeInstallTest, DataFolderFollowsTheBaseDirectoryRules) {
  // XDG_DATA_HOME when it is an absolute path; else the default under HOME.
  struct Case {
    std::string dataHome;
    fs::path expected;
  } cases[] = {
      {(base / "xdg").string(), base / "xdg/kobix-studio"},
      {"", base / "home/.local/share/kobix-studio"},
      {"relative/data", base / "home/.local/share/kobix-studio"},
  };
  for (const Case& c : cases) {
    // The last two cases expect the same place, so the home folder is emptied each round;
    // otherwise the KBX of the second case would satisfy the third.
    fs::remove_all(base / "home");
    ASSERT_EQ(install({{"HOME", (base / "home").string()}, {"XDG_DATA_HOME", c.dataHome}}), 0) << installLog();
    EXPECT_TRUE(fs::exists(c.expected / "KBX")) << c.dataHome;
  }
}

}  // namespace
