// The database-table and SQL node runs through a recording double of their
// dialogs: the dialog loaded with the parent database node, shown or run by
// the parameters that exist, the imported sheet taken from the run-result
// file and the call record, and the node's files put back after a failure.
#include <gtest/gtest.h>

#include <filesystem>

#include "RunFixture.h"
#include "execution/WholeRun.h"
#include "execution/DbNodeRun.h"
#include "execution/NodeRun.h"
#include "model/NodeIOData.h"
#include "framework/DllCallRecord.h"
#include "platform/Encoding.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace execution;

namespace {

// The run under test owns the dialog through a unique_ptr, so the double writes what it sees into
// this record of the fixture, which the test can still read after the dialog is gone.
struct Record {
  int loads = 0, runs = 0, shows = 0, unloads = 0;
  qelNode* source = nullptr;
  std::string infoPath;
  int16_t kind = 0;
  // Starts true so that a later check for false passes only if loadDb really handed over false.
  bool parflg = true;
};

// A run writes the run-result file with its code; code 0 hands back a sheet.
class DbDialogDouble : public DbNodeDialog {
 public:
  DbDialogDouble(Record& r, FakeNodeRunServer& s, bool acceptLoad, bool runAnswer, int code, std::string overwrite)
      : rec(r), server(s), acceptLoad(acceptLoad), runAnswer(runAnswer), code(code), overwrite(std::move(overwrite)) {}
  bool loadDb(qelNode& source, const std::string& infoPath, int16_t kind, bool parflg) override {
    ++rec.loads;
    rec.source = &source;
    rec.infoPath = infoPath;
    rec.kind = kind;
    rec.parflg = parflg;
    return acceptLoad;
  }
  // With runAnswer false it returns before writing anything: no run-result file and an untouched
  // call record. Otherwise it answers true even for a failing code, which the caller learns only
  // from the file.
  bool runStored() override {
    ++rec.runs;
    if (!runAnswer) return false;
    // Stands for an import that has already written its table when the failure is told.
    if (!overwrite.empty()) platform::writeFileBytes(overwrite, "new");
    platform::writeTextLines(initGS::systemTemp + "/runDllResult.txt", {"db_import," + std::to_string(code), "", ""});
    // Cleared on each run, so a failing code leaves 0 as the sheet handle.
    call.lngArgs.assign(4, 0);
    if (code == 0) {
      server.sheets[server.nextHandle] = "id,name\n1,a\n";
      // The sheet is stored under the handle first and the handle then advanced, so a second
      // successful run hands back a different one.
      call.lngArgs[0] = server.nextHandle++;
    }
    return true;
  }
  // Acts as a user who presses OK at once, so each show also counts as a run.
  void showModal() override {
    ++rec.shows;
    runStored();
  }
  void unload() override { ++rec.unloads; }
  DllCallRec& callRecord() override { return call; }

  Record& rec;
  FakeNodeRunServer& server;
  bool acceptLoad, runAnswer;
  int code;
  std::string overwrite;
  DllCallRec call;
};

class DbNodeRunTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    // The lambda reads acceptLoad, runAnswer, code and overwrite when the dialog is made, so a
    // test must set them before it starts the run.
    dbNodeServices().makeDialog = [this](int32_t kind, qelNode& node) -> std::unique_ptr<DbNodeDialog> {
      made.emplace_back(kind, &node);
      return std::make_unique<DbDialogDouble>(rec, server(), acceptLoad, runAnswer, code, overwrite);
    };
    database = make(51, "売上DB");
    database->name = "kbxlite";
    table = make(21, "テーブル");
    ASSERT_TRUE(link(table, database));
    sql = make(54, "SQL");
    ASSERT_TRUE(link(sql, database));
  }
  void TearDown() override {
    // The services outlive the fixture and their lambda captures it, so they are reset before it
    // is destroyed.
    dbNodeServices() = DbNodeServices{};
    shellHooks::hooks().prtMessage = nullptr;
    RunFixture::TearDown();
  }
  // Calls the kind's routine directly, without the keep-or-drop step of runWholeOrNone; a test
  // that needs files put back wraps this call itself.
  bool runKind(qelNode* n, int16_t flag = 0) {
    n->setPar = flag > 0;
    return execution::runServices().kindRoutines.at(n->capType)(*n, flag);
  }
  std::string base(const qelNode* n) const { return work + "/qelNode" + std::to_string(n->key()); }

  Record rec;
  std::vector<std::pair<int32_t, qelNode*>> made;
  bool acceptLoad = true, runAnswer = true;
  int code = 0;
  std::string overwrite;
  qelNode *database = nullptr, *table = nullptr, *sql = nullptr;
};

TEST_F(DbNodeRunTest, StoredParametersImportTheTableUnseen) {
  writeFile(table->getMyInfoFullPath(), "##DatabaseImport\r\n");
  ASSERT_TRUE(runKind(table));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], std::make_pair(int32_t{21}, table));
  EXPECT_EQ(rec.source, database);
  EXPECT_EQ(rec.infoPath, table->getMyInfoFullPath());
  // 51 is the kind of the parent database node, while the dialog itself was made for the table
  // node's kind, 21.
  EXPECT_EQ(rec.kind, 51);
  EXPECT_FALSE(rec.parflg);
  EXPECT_EQ(rec.runs, 1);
  EXPECT_EQ(rec.shows, 0);
  ASSERT_TRUE(table->getMyResult(1));
  EXPECT_EQ(readFile(table->myNodeQdtPathName1()), "id,name\n1,a\n");
  ASSERT_FALSE(flow.resultMarks.empty());
  EXPECT_EQ(flow.resultMarks.back(), std::make_tuple(int{table->key()}, true, std::string()));
}

TEST_F(DbNodeRunTest, TheDialogIsShownWithoutParametersOrInParameterSetting) {
  for (qelNode* n : {table, sql}) {
    rec = {};
    ASSERT_TRUE(runKind(n)) << n->capType;  // no parameter file yet
    EXPECT_EQ(rec.shows, 1);
    // runKind cleared setPar for flag 0, so the run itself turned it on when it found no parameter
    // file.
    EXPECT_TRUE(n->setPar);
    writeFile(n->getMyInfoFullPath(), "##x\r\n");
    ASSERT_TRUE(runKind(n, 1));
    EXPECT_EQ(rec.shows, 2);
    ASSERT_TRUE(runKind(n, 0));
    EXPECT_EQ(rec.shows, 2);
    // Two shows that each ran once, plus the one stored run, give 3.
    EXPECT_EQ(rec.runs, 3);
  }
}

TEST_F(DbNodeRunTest, ALoadThatFailsRunsNothing) {
  acceptLoad = false;
  for (qelNode* n : {table, sql}) {
    rec = {};
    writeFile(n->getMyInfoFullPath(), "##x\r\n");
    EXPECT_FALSE(runKind(n));
    EXPECT_EQ(rec.loads, 1);
    EXPECT_EQ(rec.runs + rec.shows, 0);
    // The dialog is unloaded even when its load was refused.
    EXPECT_EQ(rec.unloads, 1);
  }
  dbNodeServices().makeDialog = nullptr;
  EXPECT_FALSE(runKind(table));
}

// A failed import, as node runs take it (kept whole or dropped whole),
// leaves no table it wrote and no result.
TEST_F(DbNodeRunTest, AFailedImportLeavesNoTableOfItAndNoResult) {
  for (qelNode* n : {table, sql}) {
    writeFile(n->getMyInfoFullPath(), "##x\r\n");
    // The double writes "new" to the node's own result table before it reports 103, so there is a
    // file that the failed run has to remove.
    overwrite = n->myNodeQdtPathName1();
    code = 103;
    EXPECT_FALSE(execution::runWholeOrNone(*n, [&] { return runKind(n); })) << n->capType;
    EXPECT_FALSE(fs::exists(overwrite)) << n->capType;
    EXPECT_FALSE(n->getMyResult(1));
  }
  overwrite.clear();
  // The SQL dialog is unloaded at the end of every run; a run that wrote no
  // result file is a failure without a message.
  const int unloads = rec.unloads;
  messages.clear();
  runAnswer = false;
  EXPECT_FALSE(runKind(sql));
  EXPECT_EQ(rec.unloads, unloads + 1);
  // The failed runs above wrote this file, so its absence shows that an old code cannot be taken
  // for the answer of this run.
  EXPECT_FALSE(fs::exists(initGS::systemTemp + "/runDllResult.txt"));
  EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
}

}  // namespace

// Goes through nodeRun::run instead of the kind routine, with a parent that was given a result;
// the empty list of made dialogs shows that no database dialog was asked for.
TEST_F(DbNodeRunTest, TheOptimisationModelsRunGivesFalseAndChangesNothing) {
  qelNode* data = dataNode("in.csv");
  giveResult(data);
  qelNode* model = make(36, "最適化");
  ASSERT_TRUE(link(model, data));
  writeFile(base(model) + ".ifo", "model parameters");
  int16_t flag = 0;
  EXPECT_FALSE(nodeRun::run(*model, flag));
  EXPECT_EQ(readFile(base(model) + ".ifo"), "model parameters");
  EXPECT_TRUE(made.empty());
  EXPECT_TRUE(messages.empty()) << testing::PrintToString(messages);
}
