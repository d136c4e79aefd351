// The progress window and the node-run server connection against the real
// node-run server (ZeltoNodeRun of the install tree) and its probe plug-in.
#include <QPushButton>
#include <filesystem>

#include "ExtRunSupport.h"
#include "NodeRunTestKit.h"
#include "ProbeSheets.h"
#include "nodeservers/framework/DllCallRecord.h"
#include "nodeservers/framework/ServerGlobals.h"
#include "nodeservers/framework/ServerObjects.h"
#include "nodeservers/framework/callExe.h"
#include "nodeservers/framework/gui/PrgrssForm.h"
#include "nodeservers/framework/modDLL.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "shell/RunResult.h"
#include "shell/ShellHooks.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;
using namespace extrun;

namespace {

// Each test gets a new root folder and sets the server globals to it, then drives PrgrssForm,
// which runs the function named in DllCallRecord on the server held in modDLL::dllRunNode. These
// are program-wide objects, so SetUp must write them again before each test.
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
    // The same double is held by the fixture and by the globals, so a test can read the lines the
    // run printed.
    serverGlobals::msgWindow = window;
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
    // A connection left by an earlier test would otherwise be used again with that test's folders.
    modDLL::dllRunNode.reset();
    // The whole record is cleared first, so the library path must be set after it. The tests then
    // fill in the function name and arguments.
    DllCallRecord = {};
    DllCallRecord.dllPath = noderuntest::probeLibrary();
  }
  void TearDown() override {
    // Disconnecting comes first, while the message window and the registration folder are still in
    // place.
    modDLL::disconnectDllRunNode();
    serverGlobals::msgWindow.reset();
    automation::setRegistrationFolder("");
  }

  std::string root, temp;
  std::shared_ptr<kbxtest::MessageWindowDouble> window;
  // Records message boxes for as long as the fixture lives, so none can block a run.
  platform::ScriptedMsgBox boxes;
};

}  // namespace

// Each argument array has two elements but a passed length of 1. The second element is a marker
// that must come back untouched.
TEST_F(RealNodeRunTest, LibraryRunCopiesBackOnlyThePassedCounts) {
  modDLL::connectDllRunNode();
  ASSERT_TRUE(modDLL::dllRunNode);
  EXPECT_NE(automation::serverProcessId(modDLL::dllRunNode), 0);
  noderuntest::writeMixedQdt(root + "/mixed.qdt");
  // The server returns a number that stands for the sheet it has read; 0 means there is none, and
  // the run below needs one.
  const int32_t in = automation::call(modDLL::dllRunNode, "ds_read_from_binary_file",
                                      Args{Variant(root + "/mixed.qdt")})
                         .toLong();
  ASSERT_NE(in, 0);

  DllCallRecord.funName = "passThrough";
  DllCallRecord.intLen = 1;
  DllCallRecord.intArgs = {1, 2};
  DllCallRecord.dblLen = 1;
  DllCallRecord.dblArgs = {1.5, 4.0};
  DllCallRecord.lngLen = 1;
  DllCallRecord.lngArgs = {in, 99};
  PrgrssForm form;
  int32_t pointer = 0;
  // Built before runDll, which does not return until its dialog has ended; timedOut tells
  // afterwards whether the driver had to give up.
  ModalDriver driver;
  form.runDll(pointer);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(boxes.shown().empty());

  // The passed elements change, 1 to 7 and 1.5 to 3.0, while the markers 2 and 4.0 stay.
  EXPECT_EQ(DllCallRecord.intArgs, (std::vector<int16_t>{7, 2}));
  EXPECT_EQ(DllCallRecord.dblArgs, (std::vector<double>{3.0, 4.0}));
  ASSERT_EQ(DllCallRecord.lngArgs.size(), 2u);
  EXPECT_NE(DllCallRecord.lngArgs[0], 0);
  // The function answers with a sheet of its own, so the number differs from the one passed in.
  EXPECT_NE(DllCallRecord.lngArgs[0], in);
  EXPECT_EQ(DllCallRecord.lngArgs[1], 99);

  std::vector<std::string> printed;
  // The hook writes into a local vector, so the saved one must be back before that vector goes. It
  // is restored ahead of the fatal check, which could leave the test early.
  auto saved = shellHooks::hooks().prtMessage;
  shellHooks::hooks().prtMessage = [&](const std::string& s) { printed.push_back(s); };
  EXPECT_TRUE(initGS::checkRunResultFile(callExe::resultFilePath(), "probe", false));
  shellHooks::hooks().prtMessage = saved;
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed[0], "probe：OK");
  const auto& lines = window->lines;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "probe: start"), lines.end());
}

TEST_F(RealNodeRunTest, StopEndsTheRunWith9990AndTheNextRunConnectsANewServer) {
  DllCallRecord.funName = "slow";
  DllCallRecord.intLen = DllCallRecord.dblLen = DllCallRecord.lngLen = 1;
  DllCallRecord.intArgs = {0};
  DllCallRecord.dblArgs = {0};
  DllCallRecord.lngArgs = {0};
  PrgrssForm form;
  int32_t pointer = 0;
  long firstServer = 0;
  bool clicked = false;
  // Called again and again while the dialog is open. The status file shows that the run is under
  // way; only then is the stop button pressed, and the flag keeps it to one press.
  ModalDriver driver([&](QDialog&, int) {
    if (!clicked && fs::exists(callExe::statusFilePath())) {
      clicked = true;
      // Read before the click, because the stop drops the connection and the process id with it.
      firstServer = automation::serverProcessId(modDLL::dllRunNode);
      form.Command1->click();
    }
  });
  form.runDll(pointer);
  EXPECT_FALSE(driver.timedOut);
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(fs::exists(callExe::stopFilePath()));
  EXPECT_FALSE(modDLL::dllRunNode);
  // The stopped server may write its result after runDll has returned, so the file is waited for
  // instead of read once.
  ASSERT_TRUE(spinUntil([] {
    return readFile(callExe::resultFilePath()).rfind("slow,9990", 0) == 0;
  }));

  // Only the name and the string argument change; the lengths and arrays of the first run are used
  // again.
  DllCallRecord.funName = "environment";
  DllCallRecord.strArg1 = root + "/env.txt";
  long secondServer = 0;
  // The new connection is made inside runDll, so its process id is taken from the callback, as
  // soon as there is a connection to ask.
  ModalDriver again([&](QDialog&, int) {
    if (modDLL::dllRunNode) secondServer = automation::serverProcessId(modDLL::dllRunNode);
  });
  form.runDll(pointer);
  EXPECT_FALSE(again.timedOut);
  EXPECT_NE(secondServer, 0);
  EXPECT_NE(secondServer, firstServer);
  // The server runs with the environment the connection gave it.
  EXPECT_EQ(readFile(root + "/env.txt").substr(0, serverGlobals::systemCmd.size() + 1),
            serverGlobals::systemCmd + "\n");
}

TEST_F(RealNodeRunTest, SplusRunEndsAndDisconnectCleansTheTempFolder) {
  PrgrssForm form;
  automation::ObjectPtr noSplus;
  // A leftover sheet file, put there so that its removal can be seen after the run.
  writeFile(temp + "/ds/sheet.tmp", "x");
  ModalDriver driver;
  form.runSplusXX(noSplus, "summary(x)");
  EXPECT_FALSE(driver.timedOut);
  EXPECT_FALSE(modDLL::dllRunNode);
  EXPECT_FALSE(fs::exists(temp + "/ds/sheet.tmp"));
  EXPECT_FALSE(fs::exists(callExe::statusFilePath()));
  // The cleaning does not empty the temp folder altogether: this file is present afterwards.
  EXPECT_TRUE(fs::exists(temp + "/kbxDllShareFile"));
}
