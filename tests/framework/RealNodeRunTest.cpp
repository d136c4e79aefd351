// The progress window and the node-run server connection against the real
// node-run server (ZeltoNodeRun of the install tree) and its probe plug-in;
// what servers and workbenches that end, or are killed, leave behind.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPushButton>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExtRunSupport.h"
#include "NodeRunTestKit.h"
#include "ProbeSheets.h"
#include "framework/DllCallRecord.h"
#include "framework/RunFailure.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/callExe.h"
#include "framework/gui/PrgrssForm.h"
#include "framework/modDLL.h"
#include "platform/MsgBox.h"
#include "platform/OwnedFolder.h"
#include "platform/Process.h"
#include "platform/RuntimeFolder.h"
#include "platform/automation/Automation.h"
#include "system/RunResult.h"
#include "system/ShellHooks.h"
#include "system/SystemInit.h"
#include "tests/support/InstallTree.h"
#include "tests/support/ProcessLives.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;
using namespace extrun;

namespace {

class RealNodeRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    root = freshFolder("realnoderun");
    temp = root + "/temp";
    fs::create_directories(temp + "/ds");
    serverGlobals::systemRoot = root;
    serverGlobals::systemUserRoot = root;
    serverGlobals::systemTemp = temp;
    serverGlobals::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    serverGlobals::systemIcon = std::string(KBX_BUILD_ROOT) + "/Icon";
    serverGlobals::maxWorkMemory = 300;
    serverGlobals::isStandAlone = true;
    serverGlobals::isCalledByBatch = false;
    window = std::make_shared<kbxtest::MessageWindowDouble>();
    serverGlobals::msgWindow = window;
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
    modDLL::dllRunNode.reset();
    callRecord = {};
    callRecord.dllPath = noderuntest::probeLibrary();
  }
  void TearDown() override {
    modDLL::disconnectDllRunNode();
    serverGlobals::msgWindow.reset();
    automation::setRegistrationFolder("");
  }

  std::string root, temp;
  std::shared_ptr<kbxtest::MessageWindowDouble> window;
  DllCallRec callRecord;  // the record each run is handed
  platform::ScriptedMsgBox boxes;
};

// The probe's pass-through routine run on `sheet` through the progress
// window; false when the window never ended.
bool runPassThrough(DllCallRec& callRecord, int32_t sheet) {
  callRecord.funName = "passThrough";
  callRecord.intLen = callRecord.dblLen = callRecord.lngLen = 1;
  callRecord.intArgs = {1};
  callRecord.dblArgs = {1.5};
  callRecord.lngArgs = {sheet};
  PrgrssForm form;
  int32_t pointer = 0;
  ModalDriver driver;
  form.runDll(callRecord, pointer);
  return !driver.timedOut;
}

}  // namespace

TEST_F(RealNodeRunTest, LibraryRunCopiesBackOnlyThePassedCounts) {
  modDLL::connectDllRunNode();
  ASSERT_TRUE(modDLL::dllRunNode);
  EXPECT_NE(automation::serverProcessId(modDLL::dllRunNode), 0);
  noderuntest::writeMixedQdt(root + "/mixed.qdt");
  const int32_t in = automation::call(modDLL::dllRunNode, "ds_read_from_binary_file",
                                      Args{Variant(root + "/mixed.qdt")})
                         .toLong();
  ASSERT_NE(in, 0);

  callRecord.funName = "passThrough";
  callRecord.intLen = 1;
  callRecord.intArgs = {1, 2};
  callRecord.dblLen = 1;
  callRecord.dblArgs = {1.5, 4.0};
  callRecord.lngLen = 1;
  callRecord.lngArgs = {in, 99};
  PrgrssForm form;
  int32_t pointer = 0;
  ModalDriver driver;
  form.runDll(callRecord, pointer);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(boxes.shown().empty());

  EXPECT_EQ(callRecord.intArgs, (std::vector<int16_t>{7, 2}));
  EXPECT_EQ(callRecord.dblArgs, (std::vector<double>{3.0, 4.0}));
  ASSERT_EQ(callRecord.lngArgs.size(), 2u);
  EXPECT_NE(callRecord.lngArgs[0], 0);
  EXPECT_NE(callRecord.lngArgs[0], in);
  EXPECT_EQ(callRecord.lngArgs[1], 99);

  std::vector<std::string> printed;
  auto saved = shellHooks::hooks().prtMessage;
  shellHooks::hooks().prtMessage = [&](const std::string& s) { printed.push_back(s); };
  EXPECT_TRUE(initGS::checkRunResultFile(callExe::resultFilePath(), "probe", false));
  shellHooks::hooks().prtMessage = saved;
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0], "probe：OK");
  const auto& lines = window->lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "probe: start"), lines.end());
}

// The disk takes no more while the run writes its result sheet (a file-size
// limit on the server and the host it starts): the run fails, its result
// file says why, and the sheet's own reason (file and cause) reaches the
// message window, whatever the share file could take; a caller that asked
// for the run's failure gets the text and the errno instead, and nothing of
// it is printed.
TEST_F(RealNodeRunTest, AResultSheetTheDiskRefusesFailsTheRunWithItsReason) {
  const std::string input = root + "/large.qdt";
  {
    noderuntest::writeMixedQdt(root + "/mixed.qdt");  // sets the sheets' root folder
    dslib::DataSheet sheet(dslib::DataSheet::budget_bytes(100));
    std::vector<double> values(200000);
    for (size_t r = 0; r < values.size(); ++r) values[r] = r * 0.25;
    ASSERT_TRUE(sheet.create(1, {"v"}, {3}, static_cast<int32_t>(values.size())));
    ASSERT_TRUE(sheet.fill_column(0, values.data()));
    ASSERT_TRUE(sheet.finish());
    ASSERT_TRUE(sheet.write_to_binary_file(input));
  }
  // The client leaves SIGXFSZ as it is: the server's programs themselves
  // make a write past the limit fail with EFBIG instead of ending them.
  ASSERT_EQ(::signal(SIGXFSZ, SIG_DFL), SIG_DFL);
  modDLL::connectDllRunNode();
  ASSERT_TRUE(modDLL::dllRunNode);
  const long server = automation::serverProcessId(modDLL::dllRunNode);
  ASSERT_GT(server, 0);
  const int32_t in = automation::call(modDLL::dllRunNode, "ds_read_from_binary_file", Args{Variant(input)}).toLong();
  ASSERT_NE(in, 0);
  const rlimit cap{256 * 1024, RLIM_INFINITY};
  ASSERT_EQ(::prlimit(static_cast<pid_t>(server), RLIMIT_FSIZE, &cap, nullptr), 0);
  const auto isReason = [](const std::string& line) {
    return line.rfind("DataSheet::ファイル(", 0) == 0 &&
           line.find(")への書き込みに失敗しました(ファイルが大きすぎます).") != std::string::npos;
  };

  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept for the caller" : "printed by the server");
    window->lines.clear();
    if (kept) runFailure::keepNext();
    callRecord.lngArgs = {in};
    EXPECT_TRUE(runPassThrough(callRecord, in));
    EXPECT_EQ(callRecord.lngArgs[0], in) << "a failed run hands back no result sheet";
    const runFailure::Kept failure = runFailure::takeKept();

    std::vector<std::string> printed;
    auto saved = shellHooks::hooks().prtMessage;
    shellHooks::hooks().prtMessage = [&](const std::string& s) { printed.push_back(s); };
    EXPECT_FALSE(initGS::checkRunResultFile(callExe::resultFilePath(), "probe", false));
    shellHooks::hooks().prtMessage = saved;
    EXPECT_EQ(printed, std::vector<std::string>{"probe：出力ファイルの書き込みに失敗しました。"});
    const auto& lines = window->lines;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), isReason), kept ? 0 : 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(isReason(failure.text), kept) << failure.text;
    EXPECT_EQ(failure.refusal, kept ? EFBIG : 0);
  }
}

TEST_F(RealNodeRunTest, StopEndsTheRunWith9990AndTheNextRunConnectsANewServer) {
  callRecord.funName = "slow";
  callRecord.intLen = callRecord.dblLen = callRecord.lngLen = 1;
  callRecord.intArgs = {0};
  callRecord.dblArgs = {0};
  callRecord.lngArgs = {0};
  PrgrssForm form;
  int32_t pointer = 0;
  long firstServer = 0;
  bool clicked = false;
  ModalDriver driver([&](QDialog&, int) {
    if (!clicked && fs::exists(callExe::statusFilePath())) {
      clicked = true;
      firstServer = automation::serverProcessId(modDLL::dllRunNode);
      form.Command1->click();
    }
  });
  form.runDll(callRecord, pointer);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(fs::exists(callExe::stopFilePath()));
  EXPECT_FALSE(modDLL::dllRunNode);
  ASSERT_TRUE(spinUntil([] {
    return readFile(callExe::resultFilePath()).rfind("slow,9990", 0) == 0;
  }));

  callRecord.funName = "environment";
  callRecord.strArg1 = root + "/env.txt";
  long secondServer = 0;
  ModalDriver again([&](QDialog&, int) {
    if (modDLL::dllRunNode) secondServer = automation::serverProcessId(modDLL::dllRunNode);
  });
  form.runDll(callRecord, pointer);
  EXPECT_FALSE(again.timedOut);
  // A quick run may end before the dialog's first look: the server stays
  // connected after it.
  if (secondServer == 0 && modDLL::dllRunNode) secondServer = automation::serverProcessId(modDLL::dllRunNode);
  EXPECT_NE(secondServer, 0);
  EXPECT_NE(secondServer, firstServer);
  // The server runs with the environment the connection gave it.
  EXPECT_EQ(readFile(root + "/env.txt").substr(0, serverGlobals::systemCmd.size() + 1),
            serverGlobals::systemCmd + "\n");
}

// The node-run server ended by a signal under a library run (its routine
// at work): the wait ends without a box and without results, the run's
// result file is left for the caller's check to tell the forced end, and
// the next run connects a new server.
TEST_F(RealNodeRunTest, AServerEndedUnderARunEndsTheWaitQuietlyAndTheNextRunConnectsANewOne) {
  for (const int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(sig == SIGKILL ? "SIGKILL" : "SIGTERM");
    callRecord.funName = "slow";
    callRecord.intLen = callRecord.dblLen = callRecord.lngLen = 1;
    callRecord.intArgs = {0};
    callRecord.dblArgs = {0};
    callRecord.lngArgs = {0};
    PrgrssForm form;
    form.setWindowTitle("ファイル分割");
    int32_t pointer = 0;
    long server = 0;
    ModalDriver driver([&](QDialog&, int) {
      if (server == 0 && modDLL::dllRunNode && fs::exists(callExe::statusFilePath())) {
        server = automation::serverProcessId(modDLL::dllRunNode);
        ::kill(static_cast<pid_t>(server), sig);
      }
    });
    form.runDll(callRecord, pointer);
    EXPECT_FALSE(driver.timedOut);
    ASSERT_GT(server, 0);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
    EXPECT_FALSE(modDLL::dllRunNode);
    EXPECT_FALSE(form.isVisible());
    std::vector<std::string> printed;
    auto saved = shellHooks::hooks().prtMessage;
    shellHooks::hooks().prtMessage = [&](const std::string& s) { printed.push_back(s); };
    EXPECT_FALSE(initGS::checkRunResultFile(callExe::resultFilePath(), "ファイル分割", false));
    shellHooks::hooks().prtMessage = saved;
    // Killed, the server leaves no result file: the forced end.  Ended by
    // SIGTERM it may first end the run as a stopped one.
    if (sig == SIGKILL) EXPECT_EQ(printed, std::vector<std::string>{"ファイル分割：強制終了"});
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].rfind("ファイル分割：", 0), 0u) << printed[0];

    callRecord.funName = "environment";
    callRecord.strArg1 = root + "/env.txt";
    ModalDriver again;
    form.runDll(callRecord, pointer);
    EXPECT_FALSE(again.timedOut);
    ASSERT_TRUE(modDLL::dllRunNode);
    EXPECT_NE(automation::serverProcessId(modDLL::dllRunNode), server);
    EXPECT_TRUE(boxes.shown().empty());
  }
}

namespace {

using testsupport::childrenNamed;
bool alive(long pid) { return testsupport::processLives(pid); }

}  // namespace

// A routine that never looks at the stop request: Stop still ends the host
// process that runs it.
TEST_F(RealNodeRunTest, StopEndsTheHostOfARoutineThatHangs) {
  callRecord.funName = "deaf";
  callRecord.intLen = callRecord.dblLen = callRecord.lngLen = 1;
  callRecord.intArgs = {0};
  callRecord.dblArgs = {0};
  callRecord.lngArgs = {0};
  PrgrssForm form;
  int32_t pointer = 0;
  std::vector<long> hosts;
  ModalDriver driver([&](QDialog&, int) {
    if (!hosts.empty() || !modDLL::dllRunNode) return;
    hosts = childrenNamed(automation::serverProcessId(modDLL::dllRunNode), "kbxDllHost");
    if (!hosts.empty()) form.Command1->click();
  });
  form.runDll(callRecord, pointer);
  EXPECT_FALSE(driver.timedOut);
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_TRUE(spinUntil([&] { return !alive(hosts[0]); })) << "host " << hosts[0] << " still runs";
}

// The node-run server and the host of its run end with the program that
// started them, even when that program is killed.
TEST_F(RealNodeRunTest, AKilledStarterLeavesNoServerOrHostRunning) {
  int link[2];
  ASSERT_EQ(::pipe(link), 0);
  // The killed starter cannot remove a run-time folder of its own: it uses
  // this process's, as a workbench's children do.
  platform::runtimeFolder();
  fflush(nullptr);
  const pid_t starter = ::fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    ::close(link[0]);
    modDLL::connectDllRunNode();
    const long server = modDLL::dllRunNode ? automation::serverProcessId(modDLL::dllRunNode) : 0;
    callRecord.funName = "deaf";
    callRecord.intLen = callRecord.dblLen = callRecord.lngLen = 1;
    callRecord.intArgs = {0};
    callRecord.dblArgs = {0};
    callRecord.lngArgs = {0};
    callExe run;
    int32_t pointer = 0;
    run.startDllRuning(modDLL::dllRunNode, callRecord, pointer);
    std::vector<long> hosts;
    spinUntil([&] { return !(hosts = childrenNamed(server, "kbxDllHost")).empty(); });
    const std::string line = std::to_string(server) + " " + (hosts.empty() ? "0" : std::to_string(hosts[0])) + "\n";
    if (::write(link[1], line.data(), line.size()) < 0) ::_exit(2);
    ::raise(SIGKILL);
  }
  ::close(link[1]);
  std::string line;
  char c;
  while (::read(link[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(link[0]);
  int status = 0;
  ::waitpid(starter, &status, 0);
  long server = 0, host = 0;
  std::istringstream(line) >> server >> host;
  ASSERT_GT(server, 0) << line;
  ASSERT_GT(host, 0) << line;
  EXPECT_TRUE(spinUntil([&] { return !alive(server) && !alive(host); }))
      << "server " << alive(server) << " host " << alive(host);
  // The server ended as at a normal end: its data store went with it.
  EXPECT_FALSE(fs::exists(temp + "/ds/nr" + std::to_string(server)));
}

namespace {

// The node-run data stores left in a "ds" folder.
std::vector<std::string> dataStores(const std::string& ds) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(ds, ec))
    if (e.is_directory() && e.path().filename().string().rfind("nr", 0) == 0)
      found.push_back(e.path().filename().string());
  return found;
}

}  // namespace

// However a session ends (released, released and then terminated as the
// workbench's release does, or only terminated), the server ends at once and
// removes its data store, sheets and all.
TEST_F(RealNodeRunTest, ASessionOfSeveralRunsLeavesNoDataStore) {
  noderuntest::writeMixedQdt(root + "/mixed.qdt");
  enum End { Release, ReleaseThenTerminate, Terminate };
  for (End end : {Release, ReleaseThenTerminate, Terminate}) {
    SCOPED_TRACE(end);
    modDLL::connectDllRunNode();
    ASSERT_TRUE(modDLL::dllRunNode);
    const long server = automation::serverProcessId(modDLL::dllRunNode);
    int32_t sheet = automation::call(modDLL::dllRunNode, "ds_read_from_binary_file",
                                     Args{Variant(root + "/mixed.qdt")})
                        .toLong();
    ASSERT_NE(sheet, 0);
    for (int run = 0; run < 3; ++run) {
      ASSERT_TRUE(runPassThrough(callRecord, sheet));
      ASSERT_TRUE(modDLL::dllRunNode) << "run " << run;
      sheet = callRecord.lngArgs[0];
    }
    const std::string store = temp + "/ds/nr" + std::to_string(server);
    ASSERT_TRUE(fs::is_directory(store));
    EXPECT_GE(std::distance(fs::directory_iterator(store), fs::directory_iterator()), 4);
    if (end != Terminate) {
      modDLL::disconnectDllRunNode();
    } else {
      ASSERT_EQ(::kill(static_cast<pid_t>(server), SIGTERM), 0);
      EXPECT_TRUE(spinUntil([&] { return !alive(server); }));
      modDLL::disconnectDllRunNode();
    }
    if (end == ReleaseThenTerminate) ::kill(static_cast<pid_t>(server), SIGTERM);
    EXPECT_TRUE(spinUntil([&] { return !alive(server); })) << "server " << server;
    EXPECT_EQ(dataStores(temp + "/ds"), std::vector<std::string>{});
  }
}

TEST_F(RealNodeRunTest, SplusRunEndsAndDisconnectCleansTheTempFolder) {
  PrgrssForm form;
  automation::ObjectPtr noSplus;
  writeFile(temp + "/ds/sheet.tmp", "x");
  ModalDriver driver;
  form.runSplusXX(noSplus, "summary(x)");
  EXPECT_FALSE(driver.timedOut);
  EXPECT_FALSE(modDLL::dllRunNode);
  EXPECT_FALSE(fs::exists(temp + "/ds/sheet.tmp"));
  EXPECT_FALSE(fs::exists(callExe::statusFilePath()));
  EXPECT_TRUE(fs::exists(temp + "/kbxDllShareFile"));
}

namespace {

// The entries of `folder` whose names start with `prefix`.
std::vector<std::string> entriesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path().filename().string());
  return found;
}

// A process id that no process has any more.
long endedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// One workbench start as far as the system initialisation, with `runtimeDir`
// as this user's run-time base.
bool startWorkbench(const std::string& runtimeDir) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string before = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  initGS::systemUserRoot.clear();
  const bool ok = initGS::systemInit();
  if (saved) ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
  return ok;
}

}  // namespace

// A workbench and a node-run server killed outright leave their run-time
// folder and data store; the next workbench start removes them, and nothing
// whose owner may still run.
TEST_F(RealNodeRunTest, StartUpRemovesWhatAKilledWorkbenchAndServerLeft) {
  testtree::InstallTree tree("killed-leftovers");
  Module1::installFolder = tree.root.string();
  const std::string run = tree.base.string() + "/run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_TRUE(startWorkbench(run));
  const std::string ds = initGS::systemTemp + "/ds";
  fs::create_directories(ds);
  serverGlobals::systemUserRoot = initGS::systemUserRoot;
  serverGlobals::systemTemp = initGS::systemTemp;

  // A workbench of its own, killed once it has made its run-time folder.
  platform::process::StartOptions opt;
  opt.addEnv = {{"XDG_RUNTIME_DIR", run},
                {"KBX_RUNTIME_DIR", ""},
                {"XDG_CONFIG_HOME", tree.base.string() + "/killed-config"},
                {"KBX_HKLM", (tree.base / "HKLM.reg").string()},
                {"KBX_MSGBOX_LOG", tree.base.string() + "/killed-boxes.txt"},
                {"QT_QPA_PLATFORM", "offscreen"}};
  opt.stdoutFile = opt.stderrFile = tree.base.string() + "/killed.log";
  const long workbench = platform::process::start({std::string(KBX_BUILD_ROOT) + "/KBX"}, opt);
  ASSERT_GT(workbench, 0);
  const std::string workbenchPrefix = "kbx-" + std::to_string(workbench) + "-";
  EXPECT_TRUE(spinUntil([&] { return !entriesStartingWith(run, workbenchPrefix).empty(); }));
  ::kill(static_cast<pid_t>(workbench), SIGKILL);
  ASSERT_TRUE(platform::process::wait(workbench, std::chrono::minutes(3)).has_value());
  ASSERT_EQ(entriesStartingWith(run, workbenchPrefix).size(), 1u);

  // A node-run server with a sheet in its data store, killed.
  modDLL::connectDllRunNode();
  ASSERT_TRUE(modDLL::dllRunNode);
  const long server = automation::serverProcessId(modDLL::dllRunNode);
  noderuntest::writeMixedQdt(root + "/mixed.qdt");
  ASSERT_NE(automation::call(modDLL::dllRunNode, "ds_read_from_binary_file",
                             Args{Variant(root + "/mixed.qdt")})
                .toLong(),
            0);
  const std::string store = ds + "/nr" + std::to_string(server);
  ASSERT_TRUE(fs::is_directory(store));
  ::kill(static_cast<pid_t>(server), SIGKILL);
  EXPECT_TRUE(spinUntil([&] { return !alive(server); }));
  modDLL::dllRunNode.reset();
  ASSERT_TRUE(fs::is_directory(store));

  // Folders whose owner may still run stay: this process's (locked, and its
  // id lives), one locked by this process under an ended id, and names of
  // other forms.
  const std::string mine = ds + "/nr" + std::to_string(::getpid());
  const std::string lockedByLiving = ds + "/nr" + std::to_string(endedProcessId());
  const std::string myRuntime = run + "/kbx-" + std::to_string(::getpid()) + "-keep";
  const std::vector<std::string> kept = {mine, lockedByLiving, myRuntime, ds + "/nrx1",
                                         ds + "/nr" + std::to_string(endedProcessId()) + "-x",
                                         run + "/kbx-" + std::to_string(endedProcessId())};
  for (const auto& k : kept) fs::create_directories(k);
  std::vector<int> locks;
  for (const auto& k : {mine, lockedByLiving, myRuntime}) locks.push_back(platform::lockOwnedFolder(k));
  for (int fd : locks) ASSERT_GE(fd, 0);
  // An ended owner's store that nobody holds goes.
  const std::string ended = ds + "/nr" + std::to_string(endedProcessId());
  fs::create_directories(ended);

  ASSERT_TRUE(startWorkbench(run));
  EXPECT_EQ(entriesStartingWith(run, workbenchPrefix), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(store));
  EXPECT_FALSE(fs::exists(ended));
  for (const auto& k : kept) EXPECT_TRUE(fs::is_directory(k)) << k;
  for (int fd : locks) ::close(fd);
}
