// The program CVModule as its clients reach it: by ProgID, one server
// process per object, and the one-editor-per-machine rule that counts only
// processes with an editor open.
#include <chrono>
#include <filesystem>
#include <thread>

#include "netmodule/windows/clsCVProApp.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "tests/bnengine/learning/LearningTestSupport.h"
#include "tests/netmodule/WindowsTestKit.h"

using namespace cvmodule;
using automation::Variant;

namespace {

// Drives the program through automation objects living in server processes of their own, and
// through a clsCVProApp in the test's own process that plays the second user of the machine. The
// tests run batch jobs by ProgID, open an editor on one side and try to open another on the other
// side, and start the program directly with a file argument. Results come back as return values,
// files, log lines and message boxes. Server creation relies on the registration folder set in
// SetUp, and an object must be released and its process gone before its editor stops blocking
// others.
class CVModuleServer : public wintest::WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  }
  void TearDown() override {
    if (local_.mainForm()) {
      // Stands in for the user while ExitApp asks whether to quit; with no answer scripted the
      // exit goes through, so a test that leaves its editor open cannot block here.
      platform::ScriptedMsgBox yes;
      local_.ExitApp();
    }
    automation::setRegistrationFolder("");
    WindowsFixture::TearDown();
  }
  static automation::ObjectPtr create() { return automation::createObjectOrThrow("CVModule.clsCVProApp"); }
  // Releases a server's object and waits for its process to end.
  static void release(automation::ObjectPtr& obj) {
    // The process id has to be read before reset(), because the reference needed to ask for it is
    // gone afterwards.
    const long pid = automation::serverProcessId(obj);
    obj.reset();
    // Polls up to 500 times at 10 ms, so a server gets about five seconds to end before the
    // expectation below fails.
    for (int i = 0; i < 500 && platform::process::isRunning(pid); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(platform::process::isRunning(pid));
  }

  clsCVProApp local_;
  wintest::Responder dialogs_;
};

TEST_F(CVModuleServer, BatchJobsRunInTheirOwnProcess) {
  automation::ObjectPtr obj = create();
  ASSERT_TRUE(obj);
  EXPECT_GT(automation::serverProcessId(obj), 0);
  auto truth = learningtest::readNetwork(KBX_TEST_DATA_DIR "/bn/cancer.xml");
  const std::string data = dir_ + "/Sales.CSV";
  learningtest::sampleRows(*truth, 1000, 5, data);
  automation::Args learn{Variant(data), Variant(dir_ + "/sales.xml")};
  EXPECT_EQ(automation::call(obj, "LearningStructure", learn).toLong(), 0);
  std::string name;
  cvapi::test::loadNetwork(dir_ + "/sales.xml")->get_Name(&name);
  EXPECT_EQ(name, "sales");
  // This table is not created by the test, so UpdateCPT must report -1 across the process boundary
  // as an ordinary return value.
  const Variant none(dir_ + "/a.txt");
  EXPECT_EQ(automation::call(obj, "UpdateCPT", {Variant(dir_ + "/sales.xml"), none, Variant(dir_ + "/o.xml")})
                .toLong(),
            -1);
  release(obj);
}

TEST_F(CVModuleServer, OnlyAProcessWithAnEditorOpenRefusesAnotherEditor) {
  // Servers that run batch jobs only do not count.
  automation::ObjectPtr batch = create();
  {
    platform::ScriptedMsgBox boxes;
    local_.StartApp("", "", "", "", 1001);
    EXPECT_TRUE(boxes.shown().empty());
    ASSERT_NE(local_.mainForm(), nullptr);
    local_.ExitApp();
  }
  ASSERT_EQ(local_.mainForm(), nullptr);

  // A server with its editor open does.
  automation::ObjectPtr editor = create();
  automation::call(editor, "StartApp", {Variant(""), Variant(""), Variant(""), Variant(""), Variant(int16_t{1000})});
  {
    platform::ScriptedMsgBox boxes;
    wintest::LogLines log;
    // Asks for mode 1001 while the server's editor runs in mode 1000: the refusal does not depend
    // on both using the same mode.
    local_.StartApp("", "", "", "", 1001);
    EXPECT_EQ(local_.mainForm(), nullptr);
    EXPECT_EQ(log.lines, std::vector<std::string>{"corvane module GUI は既に起動されています"});
    EXPECT_EQ(log.levels, std::vector<int>{LogWarning});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "corvane module GUI は既に起動されています");
    EXPECT_EQ(boxes.shown()[0].style, platform::vbOKOnly | platform::vbExclamation);
  }
  // Once that process has ended, an editor opens here again.
  release(editor);
  {
    platform::ScriptedMsgBox boxes;
    local_.StartApp("", "", "", "", 1001);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_NE(local_.mainForm(), nullptr);
  }
  release(batch);
}

TEST_F(CVModuleServer, StartedAloneItOpensTheEditorOnTheGivenFile) {
  const std::string file = saveNetwork("alone.xml", "alone", {"A", "B"}, {{"A", "B"}});
  const long pid = platform::process::start({std::string(KBX_BUILD_ROOT) + "/CVModule", file});
  ASSERT_GT(pid, 0);
  // Its log tells when the editor has loaded.
  const std::string log = dir_ + "/home/CVModule.log";
  bool loaded = false;
  // Waits about ten seconds at most, and gives up at once if the process ends early, so a failed
  // start does not use up the whole time.
  for (int i = 0; i < 1000 && !loaded && platform::process::isRunning(pid); ++i) {
    loaded = testsupport::readFile(log).find("corvane module GUI 起動") != std::string::npos;
    if (!loaded) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(loaded);
  EXPECT_NE(testsupport::readFile(log).find("LoadPrj " + file), std::string::npos);
  EXPECT_TRUE(platform::process::isRunning(pid)) << "the editor stays open";
  {
    platform::ScriptedMsgBox boxes;
    // The editor started from the command line counts too, although no automation object was
    // created for it.
    local_.StartApp("", "", "", "", 1000);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"corvane module GUI は既に起動されています"});
  }
  // This process was started directly and no object reference holds it, so it has to be stopped
  // explicitly.
  platform::process::stop(pid);
}

}  // namespace
