// The connection against the node-run server program of the build: one
// server process however often the workbench connects, its data store
// usable, and the process gone after the release.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>

#include "RunFixture.h"
#include "ServerRun.h"
#include "ProcessLives.h"
#include "ScratchFiles.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "execution/ScriptRun.h"
#include "model/DataFormatLink.h"
#include "framework/modDLL.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "system/Module1Outside.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace execution;

class RealServerTest : public RunFixture {
 protected:
  static void ensureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "execution_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
  }

  void SetUp() override {
    RunFixture::SetUp();
    testsupport::useBuiltServer(root);
  }
  void TearDown() override {
    connection::disconnectDllRunNode();
    automation::setRegistrationFolder("");
    RunFixture::TearDown();
  }
};

TEST_F(RealServerTest, OneServerProcessEndedByTheRelease) {
  ensureApp();
  ASSERT_TRUE(connection::connectDllRunNode());
  ASSERT_NE(modDLL::dllRunNode, nullptr) << "the node-run server could not be started";
  const long pid = automation::serverProcessId(modDLL::dllRunNode);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(connection::connectDllRunNode());
  modTransDataFormat::connectDllRunNode();
  EXPECT_EQ(automation::serverProcessId(modDLL::dllRunNode), pid);
  EXPECT_TRUE(fs::exists(initGS::systemTemp + "/kbxDllShareFile"));
  // The data store answers: a missing file gives no sheet.
  EXPECT_EQ(modTransDataFormat::readQdtFileToDs(work + "/missing.qdt", &flow), 0);

  connection::disconnectDllRunNode();
  EXPECT_EQ(modDLL::dllRunNode, nullptr);
  // The release ends it: without, it would serve for ever (minutes: a hang
  // guard).
  platform::process::wait(pid, std::chrono::minutes(3));
  EXPECT_FALSE(platform::process::isRunning(pid));
}

// A restart (as between loop passes) leaves exactly one server: the new one
// answers, the old process is gone when the call returns, and the run files
// of the old one are deleted.
TEST_F(RealServerTest, ARestartLeavesOnlyTheNewServer) {
  ensureApp();
  ASSERT_TRUE(connection::connectDllRunNode());
  ASSERT_NE(modDLL::dllRunNode, nullptr) << "the node-run server could not be started";
  const long before = automation::serverProcessId(modDLL::dllRunNode);
  ASSERT_GT(before, 0);
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    const long old = automation::serverProcessId(modDLL::dllRunNode);
    testsupport::writeFile(initGS::systemTemp + "/runDllResult.txt", "old run\r\n");
    ASSERT_TRUE(connection::reconnectDllRunNode());
    ASSERT_NE(modDLL::dllRunNode, nullptr);
    const long now = automation::serverProcessId(modDLL::dllRunNode);
    EXPECT_NE(now, old);
    EXPECT_FALSE(platform::process::isRunning(old));
    EXPECT_TRUE(platform::process::isRunning(now));
    EXPECT_FALSE(fs::exists(initGS::systemTemp + "/runDllResult.txt"));
    const auto share = automation::tryGet(modDLL::dllRunNode, "dllShareFile1");
    ASSERT_TRUE(share.has_value());
    EXPECT_EQ(share->toString(), connection::getDllShareFilePath());
  }
  const long last = automation::serverProcessId(modDLL::dllRunNode);
  connection::disconnectDllRunNode();
  EXPECT_FALSE(platform::process::isRunning(last));
  EXPECT_FALSE(platform::process::isRunning(before));
}

// A server program started ahead becomes the next server of a restart; one
// not wanted ends when dropped or with the release.
TEST_F(RealServerTest, AServerStartedAheadIsTheNextOneOrEndsWhenDropped) {
  ensureApp();
  ASSERT_TRUE(connection::connectDllRunNode());
  const long first = automation::serverProcessId(modDLL::dllRunNode);
  connection::prepareNextDllRunNode();
  EXPECT_EQ(testsupport::childrenRunning("ZeltoNodeRun").size(), 2u);
  ASSERT_TRUE(connection::reconnectDllRunNode());
  const long second = automation::serverProcessId(modDLL::dllRunNode);
  EXPECT_NE(second, first);
  EXPECT_EQ(testsupport::childrenRunning("ZeltoNodeRun"), std::vector<long>{second});
  const auto share = automation::tryGet(modDLL::dllRunNode, "dllShareFile1");
  ASSERT_TRUE(share.has_value());
  EXPECT_EQ(share->toString(), connection::getDllShareFilePath());

  connection::prepareNextDllRunNode();
  connection::dropNextDllRunNode();
  EXPECT_EQ(testsupport::childrenRunning("ZeltoNodeRun"), std::vector<long>{second});
  connection::prepareNextDllRunNode();
  connection::disconnectDllRunNode();
  EXPECT_TRUE(testsupport::childrenRunning("ZeltoNodeRun").empty());
}

TEST_F(RealServerTest, QdtToTextWithSeparatorThroughTheScriptEngine) {
  ensureApp();
  runServices().runDll = testsupport::runThroughServer;
  ASSERT_TRUE(connection::connectDllRunNode());
  const std::string csv = work + "/in.csv", qdt = work + "/in.qdt", text = work + "/out.txt";
  testsupport::writeFile(csv, "name,score\r\nx,1.5\r\ny,2.25\r\n");
  ASSERT_TRUE(scriptRun::runExprEvalOnText("a=read_file(\"" + csv + "\");\r\ndump_to_file(a,\"" + qdt + "\");\r\n",
                                           "a", "CsvToBinary"));
  ASSERT_TRUE(fs::exists(qdt));

  EXPECT_TRUE(modTransDataFormat::writeQdtFileToTextFile(qdt, text, "", &flow, ";", true, false));
  EXPECT_EQ(testsupport::readFile(text), "\"x\";1.5\r\n\"y\";2.25\r\n");

  // A script the engine refuses: its first message reaches the message window.
  messages.clear();
  EXPECT_FALSE(scriptRun::runExprEvalOnText("a=no_such_function(1);\r\n", "a", "Broken"));
  EXPECT_FALSE(messages.empty());
}
