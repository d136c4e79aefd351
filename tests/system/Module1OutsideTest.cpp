/*
 * Drives Module1's calls to outside programs (a node-run server, S-PLUS, a web diagram) against
 * in-memory fakes that record what they are asked to do. The column tests pass a fake straight in,
 * while the others plug it in through shell::outsideFactories(), from where Module1 fetches it.
 * The fixture installs a GUIConfig read from a generated settings file, because title and S-PLUS
 * flag steer the calls. Factories, S-PLUS application and settings are process-wide, so the
 * fixture takes them away again after each test.
 */
#include "system/Module1Outside.h"

#include <filesystem>

#include "platform/Encoding.h"
#include "system/GUIConfig.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"
#include "tests/system/SystemTestSupport.h"

namespace fs = std::filesystem;
using testsupport::freshFolder;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Writes calls of different kinds into one log as plain text, so a single comparison checks
// arguments and relative order together.
class FakeNodeRun : public shell::NodeRunServer {
 public:
  std::vector<std::string> log;
  // Number of distinct column values the fake reports; the test moves it to either side of the
  // limit.
  int32_t distinct = 3;

  void setProperty(const std::string& n, const std::string& v) override { log.push_back(n + "=" + v); }
  void setProperty(const std::string& n, int32_t v) override { log.push_back(n + "=" + std::to_string(v)); }
  void setObjectProperty(const std::string& n) override { log.push_back(n + "=<object>"); }
  void start_ds_process() override { log.push_back("start_ds_process"); }
  void set_process_envirs(const std::string& n, const std::string& v) override { log.push_back("env " + n + "=" + v); }
  void disconnect() override { log.push_back("disconnect"); }
  // The count goes out both through n and as the return value, whereas the two fetching calls
  // below return 0 and put their count in n alone.
  int32_t ds_getColStringsNum(const std::string&, int32_t, int32_t& n) override {
    n = distinct;
    return distinct;
  }
  int32_t ds_getColStrings(const std::string&, int32_t, int32_t& n, std::vector<std::string>& s) override {
    // Slot 0 is an empty string and the values start at index 1, so n = 3 goes with a vector of
    // four.
    s = {"", "a", "b", "c"};
    n = 3;
    return 0;
  }
  int32_t ds_getColStringsAndCount(const std::string&, int32_t, int32_t& n, std::vector<std::string>& s,
                                   std::vector<int32_t>& c) override {
    s = {"", "a"};
    c = {0, 7};
    n = 1;
    return 0;
  }
};

class FakeSplus : public shell::SplusApp {
 public:
  std::string version = "6.1";
  bool alive = true;
  std::vector<std::string> commands;
  bool closed = false;
  bool isAlive() override { return alive; }
  bool execute(const std::string& c) override {
    commands.push_back(c);
    return true;
  }
  std::string getDataFrameElement(const std::string& frame, int row, int col) override {
    // Answers for one cell of one frame only, so a version can come back only if Module1 asks for
    // exactly kbxVersion, row 1, column 1.
    return frame == "kbxVersion" && row == 1 && col == 1 ? version : "";
  }
  void close() override { closed = true; }
};

// Builds the settings by writing a file and letting GUIConfig read it, so the values take the
// normal reading path. The position of a value in the list decides its meaning: the title is the
// fifth and the S-PLUS flag the tenth.
std::unique_ptr<GUIConfig> config(const std::string& title, bool useSplus) {
  std::vector<std::string> lines = {"h"};
  for (std::string v : {"0", "0", "0", "0", title.c_str(), "h", "i", "6.06", "6",
                        useSplus ? "True" : "False", "True", "False", "True", "-", "データ"}) {
    lines.push_back("l");
    lines.push_back(v);
  }
  lines.push_back(GUIConfig::kMarkerLine);
  std::string dir = freshFolder("cfg");
  platform::writeTextLines(dir + "/sys_default_set.txt", lines);
  return std::make_unique<GUIConfig>(dir);
}

class Outside : public testsupport::ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    // Dropped so that a package type remembered from an earlier test cannot decide this one.
    Module2::resetPackageTypeCache();
    setTheGUIConfig(config("Kobix Studio", true));
  }
  void TearDown() override {
    // The factory lambdas capture locals of the test body by reference, and those are gone by now;
    // clearing the factories keeps later code from calling them.
    shell::outsideFactories() = {};
    Module1::setSplusApp(nullptr);
    setTheGUIConfig(nullptr);
    ShellFixture::TearDown();
  }
};

}  // namespace

// The limit lies between 1000 and 1001 distinct values. A refusal returns 1 and leaves two strings
// with the message at index 0; otherwise the server's lists come through unchanged.
TEST_F(Outside, ColumnStringsRefuseMoreThan1000Values) {
  FakeNodeRun server;
  server.distinct = 1001;
  int32_t n = 0;
  std::vector<std::string> strings;
  EXPECT_EQ(Module1::getColumnStrings(&server, "sheet", 2, n, strings), 1);
  ASSERT_EQ(strings.size(), 2u);
  EXPECT_EQ(strings[0], "Error:列種類数多すぎます");
  std::vector<int32_t> counts;
  EXPECT_EQ(Module1::getColumnStringCounts(&server, "sheet", 2, n, strings, counts), 1);
  // A refusal sizes the counts like the strings, so both vectors can still be indexed alike.
  EXPECT_EQ(counts.size(), 2u);

  server.distinct = 1000;
  EXPECT_EQ(Module1::getColumnStrings(&server, "sheet", 2, n, strings), 0);
  EXPECT_EQ(strings, (std::vector<std::string>{"", "a", "b", "c"}));
  EXPECT_EQ(Module1::getColumnStringCounts(&server, "sheet", 2, n, strings, counts), 0);
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 7}));
  EXPECT_EQ(Module1::getColumnStrings(nullptr, "sheet", 2, n, strings), 1);  // call fails
}

// Comparing the complete log fixes the start-up order: properties first, then start_ds_process,
// and the environment entries after it.
TEST_F(Outside, NodeRunServerOfTheStandAlonePackage) {
  // The five paths all differ, so a swap shows up in the log: ROOTDIR must receive the user root
  // /u, while systemRoot1 receives /r.
  initGS::systemRoot = "/r";
  initGS::systemCmd = "/r/Cmd";
  initGS::systemIcon = "/r/Icon";
  initGS::systemTemp = "/u/temp";
  initGS::systemUserRoot = "/u";
  std::string share = freshFolder("share") + "/dllShare.txt";
  auto server = std::make_shared<FakeNodeRun>();
  std::string asked;
  shell::outsideFactories().createNodeRunServer = [&](const std::string& progId) {
    asked = progId;
    return server;
  };
  shell::outsideFactories().dllShareFilePath = [&] { return share; };
  EXPECT_EQ(Module1::makeDllRunNode(), server);
  EXPECT_EQ(asked, "kbxDLLNode.kbxNodeRun");
  EXPECT_EQ(server->log, (std::vector<std::string>{
      "systemCmd1=/r/Cmd", "systemIcon1=/r/Icon", "systemTemp1=/u/temp",
      "max_work_memory_size1=100000000", "systemRoot1=/r", "homeMessageBox1=<object>",
      "dllShareFile1=" + share, "start_ds_process", "env ROOTDIR=/u", "env ROOTDIR_CMD=/r/Cmd"}));
  // Neither the fake nor the path lambda touches the disk, so the share file can only have been
  // made by makeDllRunNode.
  EXPECT_TRUE(fs::exists(share));
  EXPECT_TRUE(Module1::releaseDllRunNode(server));
  EXPECT_EQ(server->log.back(), "disconnect");

  // The application title selects the server's program id: ZELTO adds a suffix before the dot.
  setTheGUIConfig(config("ZELTO", false));
  Module1::makeDllRunNode();
  EXPECT_EQ(asked, "kbxDLLNode_zelto.kbxNodeRun");

  shell::outsideFactories().createNodeRunServer = nullptr;  // cannot be created
  EXPECT_EQ(Module1::makeDllRunNode(), nullptr);
  // Releasing null succeeds, so a caller may release the result of a failed creation without
  // checking it.
  EXPECT_TRUE(Module1::releaseDllRunNode(nullptr));
}

// With the flag off, startSplus returns true although there is no application, so its result alone
// does not mean S-PLUS is usable; canUseSplus tells that. With the flag on and no factory set, the
// start itself fails.
TEST_F(Outside, SplusIsOffWithoutItsFlagAndFailsWithoutAnApplication) {
  setTheGUIConfig(config("Kobix Studio", false));
  EXPECT_TRUE(Module1::startSplus());
  EXPECT_EQ(Module1::getSplusApp(), nullptr);
  EXPECT_FALSE(Module1::canUseSplus());

  setTheGUIConfig(config("Kobix Studio", true));
  EXPECT_FALSE(Module1::startSplus());  // S-PLUS cannot be created here
  EXPECT_FALSE(Module1::canUseSplus());
  EXPECT_EQ(Module1::getSplusVersion(), "");
}

// Version 6.1 gives major version 6, copies splus6.ico over both icon files and turns the library
// /r/_Data into /r/dot.Data. Version 4.7 takes the splus2000 icon and leaves the library alone.
// The source icons hold different text, so the content read back tells which one was copied.
TEST_F(Outside, SplusVersionChoosesIconsAndLibrary) {
  initGS::systemRoot = "/r";
  initGS::systemIcon = freshFolder("icons");
  writeFile(initGS::systemIcon + "/splus6.ico", "six");
  writeFile(initGS::systemIcon + "/splus2000.ico", "2000");
  auto app = std::make_shared<FakeSplus>();
  shell::outsideFactories().createSplusApp = [&] { return app; };

  initGS::systemSLibrary = "/r/_Data";
  ASSERT_TRUE(Module1::startSplus());
  EXPECT_EQ(Module1::splusMajorVersion, 6);
  EXPECT_EQ(readFile(initGS::systemIcon + "/SPLUS.ICO"), "six");
  EXPECT_EQ(readFile(initGS::systemIcon + "/edit3.ICO"), "six");
  EXPECT_EQ(initGS::systemSLibrary, "/r/dot.Data");
  // The version is read through a temporary data frame, which must be removed again once it has
  // been read.
  EXPECT_EQ(app->commands, (std::vector<std::string>{
      "kbxVersion <- data.frame(version.number());", "rm(kbxVersion);"}));
  EXPECT_TRUE(Module1::canUseSplus());

  app->version = "4.7";
  // Set again because the first start rewrote it; otherwise dot.Data would be left over from the
  // 6.1 run.
  initGS::systemSLibrary = "/r/_Data";
  ASSERT_TRUE(Module1::startSplus());
  EXPECT_EQ(readFile(initGS::systemIcon + "/SPLUS.ICO"), "2000");
  EXPECT_EQ(initGS::systemSLibrary, "/r/_Data");

  // Both starts logged their version commands, so they are cleared to leave only those of
  // quitSplus.
  app->commands.clear();
  Module1::quitSplus();
  EXPECT_EQ(app->commands, (std::vector<std::string>{
      "kbxFinishProc()",
      "guiSetOption( option.name=\"DisplayCommitDialogOnExit\", value.string=\"F\" )",
      "guiRemove(\"Report\",name=\"Report1\")"}));
  EXPECT_TRUE(app->closed);
  EXPECT_EQ(Module1::getSplusApp(), nullptr);
  Module1::closeSplus();  // nothing to close
}

namespace {
class FakeDiagram : public shell::WebDiagram {
 public:
  bool runAnswer = true;
  // Counted apart from calls, so that the test can tell a single poll from a wait that goes on.
  int runningPolls = 0;
  std::vector<std::string> calls;
  bool run(bool standAlone, const std::string& userRoot, const std::string& root,
           const std::string& path) override {
    calls.push_back("run " + std::string(standAlone ? "1" : "0") + " " + userRoot + " " + root + " " + path);
    return runAnswer;
  }
  bool isRunning() override {
    ++runningPolls;
    throw std::runtime_error("gone");  // a failing call counts as not running
  }
  void disconnect() override { calls.push_back("disconnect"); }
};
}  // namespace

// A successful run is followed by a poll of isRunning, whose exception ends the wait, and then by
// the disconnect. The result is still true, because it follows the answer of run and not the
// failed poll.
TEST_F(Outside, WebDiagramRunsAndIsReleased) {
  initGS::systemUserRoot = "/u";
  initGS::systemRoot = "/r";
  EXPECT_FALSE(Module1::runWebDiagram("/u/d.csv"));  // cannot be created
  auto diagram = std::make_shared<FakeDiagram>();
  shell::outsideFactories().createWebDiagram = [&] { return diagram; };
  EXPECT_TRUE(Module1::runWebDiagram("/u/d.csv"));
  EXPECT_EQ(diagram->calls, (std::vector<std::string>{"run 1 /u /r /u/d.csv", "disconnect"}));
  EXPECT_EQ(diagram->runningPolls, 1);
  diagram->runAnswer = false;
  EXPECT_FALSE(Module1::runWebDiagram("/u/d.csv"));
}

