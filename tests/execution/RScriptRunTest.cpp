// R-Script nodes over the R connector program and a real R (skipped where R
// is not installed); the node-run server is the test double, whose text and
// data-sheet files are the comma-separated texts themselves.
#include <gtest/gtest.h>

#include <signal.h>

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <filesystem>
#include <optional>
#include <sstream>

#include "RunFixture.h"
#include "ScriptEditorDouble.h"
#include "execution/DataNodeSetUp.h"
#include "execution/RunServices.h"
#include "model/NodeIOData.h"
#include "platform/Encoding.h"
#include "platform/automation/Automation.h"
#include "tests/support/ProcessLives.h"
#include "system/Module1Outside.h"
#include "system/ShellHooks.h"

namespace fs = std::filesystem;
using namespace execution;
using automation::Args;
using automation::Variant;

namespace {

// A non-empty KBX_R_PROGRAM decides alone: PATH is not searched then, even when the named file is
// missing. The check is for a file's existence, so R is not started here.
bool rInstalled() {
  if (const char* set = std::getenv("KBX_R_PROGRAM"); set && *set) return fs::exists(set);
  const char* path = std::getenv("PATH");
  // getenv gives null when PATH is unset, and a string stream cannot be built from null, so the
  // empty text stands in and the loop below finds no folder.
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && fs::exists(dir + "/R")) return true;
  return false;
}

// Sheets written as text as they are; R's table and type list become the
// data-sheet file as the table's text.
class TextServer : public FakeNodeRunServer {
 public:
  // Adds to the base double the calls these runs need on sheets and files. The handlers that
  // capture this look into sheets when they are called, so a sheet added after construction is
  // found too.
  TextServer() {
    // Returns 0 when the sheet's text was written, and 1 for an unknown handle or a failed write.
    method("ds_write_to_text_file", [this](Args& a) {
      auto it = sheets.find(a[0].toLong());
      return Variant(int32_t{it != sheets.end() && platform::writeFileBytes(a[1].toString(), it->second) ? 0 : 1});
    });
    // The target path comes first and the source second. A source that cannot be read leaves the
    // target unwritten, and the caller gets the same empty Variant either way.
    method("sasExportCmd", [](Args& a) {
      if (auto text = platform::readFileBytes(a[1].toString())) platform::writeFileBytes(a[0].toString(), *text);
      return Variant();
    });
    // A sheet described by its text: the title line's names, integer columns
    // where every cell is digits, text columns otherwise.
    method("ds_getDataSheetInfos", [this](Args& a) {
      // Handle 0 means the table is described from the file at the path in the first argument;
      // another value is looked up among the sheets held in memory.
      const int32_t handle = a[1].toLong();
      std::optional<std::string> text;
      if (handle == 0) text = platform::readFileBytes(a[0].toString());
      else if (auto it = sheets.find(handle); it != sheets.end()) text = it->second;
      if (!text) return Variant(false);
      const std::vector<std::string> lines = platform::splitLines(*text);
      if (lines.empty()) return Variant(false);
      auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::istringstream in(line);
        for (std::string f; std::getline(in, f, ',');) out.push_back(f);
        return out;
      };
      const std::vector<std::string> names = fields(lines[0]);
      // Columns start as 2 (integer) and drop to 1 (text) at the first cell that does not fit.
      // With "x,y", "0,a", "2,b" the types end as {2, 1}; a table with a title line alone keeps 2
      // throughout.
      std::vector<int16_t> types(names.size(), 2);
      for (size_t r = 1; r < lines.size(); ++r) {
        const std::vector<std::string> cells = fields(lines[r]);
        // A row shorter than the title leaves the types of its absent columns as they are, and
        // cells beyond the title's width are ignored. An empty cell or one with a decimal point
        // makes its column text.
        for (size_t c = 0; c < cells.size() && c < types.size(); ++c)
          if (cells[c].empty() || cells[c].find_first_not_of("-0123456789") != std::string::npos) types[c] = 1;
      }
      // The answer goes back through the caller's own arguments: types, row count, column count,
      // names. The title line is not a row, so four lines give a count of 3.
      a.ref(2) = Variant(automation::makeArray(types));
      a.ref(3) = Variant(static_cast<int32_t>(lines.size() - 1));
      a.ref(4) = Variant(static_cast<int32_t>(names.size()));
      a.ref(5) = Variant(automation::makeArray(names));
      return Variant(true);
    });
  }
};

// Builds the text of a node's definition file, with the R code between the $$$start and $$$end
// lines. Names and body go in unescaped, so a test can pass a name R would refuse.
std::string rDefinition(const std::string& inputs, const std::string& outputs, const std::string& body) {
  return "## R-Script\r\nfunction=R-Script\r\nkey=0\r\nicon_name=r\r\nmemo=r\r\n関数名=R-Script\r\n"
         "タイプ=R-スクリプト\r\n入力テーブル名=" + inputs + "\r\n出力テーブル名=" + outputs +
         "\r\n定義=\r\n$$$start\r\n" + body + "\r\n$$$end\r\nmax_memory=1\r\n";
}

class RScriptRunTest : public RunFixture {
 protected:
  // The base SetUp runs first, so the server, hooks and input table set here come on top of what
  // it prepares. The hook that gathers messages captures this, which is why TearDown must clear it
  // before the fixture goes away.
  void SetUp() override {
    RunFixture::SetUp();
    automation::registerClass(Module1::dllRunNodeProgId(), [] { return std::make_shared<TextServer>(); });
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
    dataNode::install();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    testsupport::installScriptEditorDouble();
    data = dataNode("in.csv");
    giveResult(data);
    // The input shared by the tests: x holds 0, 2 and 5, so a filter on x > 1 keeps the last two
    // rows.
    writeFile(data->myNodeQdtPathName1(), "x,y\n0,a\n2,b\n5,c\n");
  }
  void TearDown() override {
    testsupport::uninstallScriptEditorDouble();
    shellHooks::hooks().prtMessage = nullptr;
    automation::setRegistrationFolder("");
    // Without this, the path set by WithoutRTheNodeSaysSo would stay in the environment for later
    // tests in the same process.
    unsetenv("KBX_R_PROGRAM");
    RunFixture::TearDown();
  }

  // Makes an R-Script node fed by the current data node and writes its definition file. The output
  // names are given twice, here and inside the definition, so callers must pass the same ones in
  // both.
  qelNode* rNode(const std::vector<std::string>& outputs, const std::string& definition) {
    qelNode* n = make(71, "r処理");
    link(n, data);
    bindInputs(n, {{data, 1, 1}});
    n->myIoMatchInfo->setIOInfoOutput(outputs);
    writeFile(n->myNodeRDefPathName(), definition);
    return n;
  }
  // Runs the node through the routine registered for its kind, the same table the services offer,
  // and returns that routine's verdict; flag is not looked at afterwards.
  bool runNode(qelNode* n) {
    int16_t flag = 0;
    return runServices().kindRoutines.at(n->capType)(*n, flag);
  }
  // Matches a whole message, not a part of one.
  bool printed(const std::string& text) const {
    return std::find(messages.begin(), messages.end(), text) != messages.end();
  }

  // The input node that rNode links to; a test that changes the work folder must replace it before
  // calling rNode.
  qelNode* data = nullptr;
};

TEST_F(RScriptRunTest, ARowFilterGivesThoseRowsAndPrintsWhatRPrinted) {
  if (!rInstalled()) GTEST_SKIP() << "R is not installed";
  qelNode* n = rNode({"result"}, rDefinition("table", "result", "result <- table[table$x > 1,]\nprint(nrow(result))"));
  // Stops the test on failure, with the gathered messages shown, because the checks below need a
  // result to look at.
  ASSERT_TRUE(runNode(n)) << ::testing::PrintToString(messages);
  auto r = n->getMyResult(1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->storedQdtPathName(), n->myNodeQdtPathName("result"));
  // The quotes come from the text made of R's table: the server double copies that text unchanged
  // into the data-sheet file.
  EXPECT_EQ(platform::splitLines(readFile(n->myNodeQdtPathName("result"))),
            (std::vector<std::string>{"\"x\",\"y\"", "2,\"b\"", "5,\"c\""}));
  EXPECT_TRUE(printed("[1] 2"));
}

// The node's work and temp folders named with characters R's strings and
// the file names treat apart: the run reads the table and writes its result
// there.
TEST_F(RScriptRunTest, WorkFoldersWithAnyCharacterRun) {
  if (!rInstalled()) GTEST_SKIP() << "R is not installed";
  for (const std::string name : {"back\\slash", "q\"uote", "semi;colon", "ap'os", "sp ace", "作業フォルダ"}) {
    SCOPED_TRACE(name);
    // Messages gather over the whole test, so they are emptied to keep a failure's printout to the
    // current folder name.
    messages.clear();
    const std::string folder = root + "/" + name;
    work = folder + "/work";
    initGS::systemTemp = folder + "/temp";
    fs::create_directories(work);
    fs::create_directories(initGS::systemTemp);
    flow.workPath = work;
    // The input node and its file are made again after the folders change, so that the table lies
    // in the folder under test.
    data = dataNode("in.csv");
    giveResult(data);
    writeFile(data->myNodeQdtPathName1(), "x,y\n0,a\n2,b\n5,c\n");
    qelNode* n = rNode({"result"}, rDefinition("table", "result", "result <- table[table$x > 1,]"));
    ASSERT_TRUE(runNode(n)) << ::testing::PrintToString(messages);
    EXPECT_EQ(n->getMyResult(1)->storedQdtPathName(), n->myNodeQdtPathName("result"));
    EXPECT_EQ(platform::splitLines(readFile(n->myNodeQdtPathName("result"))),
              (std::vector<std::string>{"\"x\",\"y\"", "2,\"b\"", "5,\"c\""}));
  }
}

TEST_F(RScriptRunTest, AnRErrorIsReportedWithRsOwnMessage) {
  if (!rInstalled()) GTEST_SKIP() << "R is not installed";
  qelNode* n = rNode({"result"}, rDefinition("table", "result", "result <- stop('bad table')"));
  EXPECT_FALSE(runNode(n));
  EXPECT_FALSE(n->HasResult());
  // Finds the message that has both the failure prefix and R's own words; the one printed right
  // after it is checked too.
  auto failure = std::find_if(messages.begin(), messages.end(), [](const std::string& m) {
    return m.rfind("R関数実行に失敗しました:3-", 0) == 0 && m.find("bad table") != std::string::npos;
  });
  ASSERT_NE(failure, messages.end()) << ::testing::PrintToString(messages);
  // Guards the reads of failure[1] below, which would run past the end if the failure were the
  // last message.
  ASSERT_NE(failure + 1, messages.end());
  EXPECT_NE(failure[1].find("bad table"), std::string::npos);
  EXPECT_NE(failure[1].find("Error"), std::string::npos);
}

TEST_F(RScriptRunTest, NamesAndBodiesRFailsOnAreRefused) {
  if (!rInstalled()) GTEST_SKIP() << "R is not installed";
  struct Case {
    std::string inputs, outputs, body;
    // Messages that must each appear in full; their order is not checked and others may be printed
    // as well.
    std::vector<std::string> messages;
  };
  for (const Case& c : std::vector<Case>{
           {"table", "result", "r;", {"R からの結果収集（result）に失敗しました"}},
           {"表", "result", "result <- 1", {"「表」は R のオブジェクト名に使えません。", "表 に、値設定が失敗しました。"}},
           {"t", "_x", "`_x` <- t", {"「_x」は R のオブジェクト名に使えません。", "R からの結果収集（_x）に失敗しました"}},
           {"x\");system(\"touch hacked", "result", "result <- 1",
            {"「x\");system(\"touch hacked」は R のオブジェクト名に使えません。",
             "x\");system(\"touch hacked に、値設定が失敗しました。"}}}) {
    SCOPED_TRACE(c.inputs + " " + c.outputs + " " + c.body);
    messages.clear();
    qelNode* n = rNode({c.outputs}, rDefinition(c.inputs, c.outputs, c.body));
    EXPECT_FALSE(runNode(n));
    for (const std::string& m : c.messages) EXPECT_TRUE(printed(m)) << m << ::testing::PrintToString(messages);
  }
  // The last case's name closes a string and calls system. Had it been run as R code, touch would
  // have made this file.
  EXPECT_FALSE(fs::exists("hacked"));
}

// A script that sleeps is cut short while the run waits in the progress
// window: by Stop, or by R being killed from outside.  The run ends with a
// message, without waiting for R, and R is gone.
TEST_F(RScriptRunTest, ASleepingScriptEndsAtOnceOnStopOrWhenRIsKilled) {
  if (!rInstalled()) GTEST_SKIP() << "R is not installed";
  struct Case {
    const char* what;
    bool pressStop;  // else R is killed
    std::function<bool(const std::string&)> message;
  };
  const Case cases[] = {
      {"Stop", true, [](const std::string& m) { return m == "R-Script の実行が中止されました。"; }},
      {"R killed", false,
       [](const std::string& m) { return m.rfind("R関数実行に失敗しました:2-R has ended", 0) == 0; }},
  };
  // A reference, so that assigning to it replaces the routine the run itself calls; the saved copy
  // is put back at the end.
  auto& stoppable = runServices().runStoppable;
  const auto saved = stoppable;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    const std::string pidFile = (fs::current_path() / "r.pid").string();
    // A file left by the previous case would give the poll the number of an R that has already
    // ended.
    fs::remove(pidFile);
    // R writes its process number before it sleeps, so a readable number means the script has
    // started.
    qelNode* n = rNode({"result"}, rDefinition("table", "result",
                                               "writeLines(as.character(Sys.getpid()), " +
                                                   std::string("\"") + pidFile + "\"); Sys.sleep(3600); result <- table"));
    long rPid = 0;
    bool shown = false;
    // The progress window's stand-in: it runs the work and, once R is
    // sleeping, presses Stop or kills R.
    stoppable = [&](const std::string&, const std::function<void()>& work, const std::function<void()>& stop) {
      shown = true;
      // The timer is started before work() because work() does not return until the run is over;
      // the ticks come while the run waits in an event loop.
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        std::ifstream in(pidFile);
        // The file may be absent or still empty, in which case the next tick tries again. Zero and
        // below are turned away because kill would take them for a group of processes, such as the
        // test's own.
        if (!(in >> rPid) || rPid <= 0) return;
        // Stops polling first, so that the press or the kill happens once.
        poll.stop();
        if (c.pressStop) stop();
        else ::kill(static_cast<pid_t>(rPid), SIGKILL);
      });
      poll.start(20);
      work();
    };
    // R would sleep past the test program's time limit (the hang guard): the
    // run ends by the cut.
    EXPECT_FALSE(runNode(n));
    EXPECT_TRUE(shown);
    ASSERT_GT(rPid, 0) << ::testing::PrintToString(messages);
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), c.message)) << ::testing::PrintToString(messages);
    EXPECT_FALSE(n->HasResult());
    // The run may return before R has ended, so its end is waited for. Three minutes is far below
    // the script's 3600-second sleep, so an R gone by then was cut short and did not wake by
    // itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);  // a hang guard
    while (testsupport::processLives(rPid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(testsupport::processLives(rPid)) << "R " << rPid << " still runs";
  }
  stoppable = saved;
}

TEST_F(RScriptRunTest, WithoutRTheNodeSaysSo) {
  // Needs no R and so has no skip: the variable names a program that does not exist, whether or
  // not R is installed.
  setenv("KBX_R_PROGRAM", "/nonexistent/R", 1);
  qelNode* n = rNode({"result"}, rDefinition("table", "result", "result <- table"));
  EXPECT_FALSE(runNode(n));
  EXPECT_TRUE(printed("R を起動することができません。")) << ::testing::PrintToString(messages);
}

}  // namespace
