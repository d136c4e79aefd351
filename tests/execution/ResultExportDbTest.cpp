// Node results written into an SQLite database through unixODBC by the
// script engine in the node-run server program, with a data source of the
// test's own odbc.ini.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

#include "OdbcExec.h"
#include "RunFixture.h"
#include "ServerRun.h"
#include "SmallDisk.h"
#include "platform/odbc/DbCredentials.h"
#include "execution/NodeRunConnection.h"
#include "execution/ResultSave.h"
#include "execution/RunServices.h"
#include "execution/ScriptRun.h"
#include "model/NodeIOData.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "system/Module1Outside.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using namespace execution;

namespace {

const char* const kPassword = "pw-Zq7-never-written";

std::string query(const std::string& sql) { return testsupport::queryOdbc("kbxresult", sql); }

}  // namespace

class ResultExportDbTest : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "result_save_tests";
      static char* argv[] = {name, nullptr};
      new QCoreApplication(argc, argv);
    }
    testsupport::useBuiltServer(root);
    platform::dbcred::forgetSession();
    platform::dbcred::setCredentialsFilePath(root + "/config/dbcredentials");
    // The data source of this test, seen by the server it starts.
    database = root + "/export.sqlite";
    writeFile(root + "/odbc.ini", "[kbxresult]\nDriver=SQLite3\nDatabase=" + database + "\n");
    ::setenv("ODBCINI", (root + "/odbc.ini").c_str(), 1);
    // Every library run through the server; each script is looked at first.
    runServices().runDll = [this](DllCallRec& rec, const std::string& caption) {
      struct stat st {};
      if (::stat(rec.strArg1.c_str(), &st) == 0) scriptModes.push_back(st.st_mode & 0777);
      scripts.push_back(readFile(rec.strArg1));
      scriptFiles.push_back(rec.strArg1);
      return testsupport::runThroughServer(rec, caption);
    };
    resultSave::services().askDotReplacement = [this](const std::string& prompt, const std::string& title) {
      asked.push_back(prompt + "|" + title);
      return dotAnswer;
    };
  }
  void TearDown() override {
    connection::disconnectDllRunNode();
    automation::setRegistrationFolder("");
    resultSave::services() = {};
    platform::dbcred::setCredentialsFilePath("");
    platform::dbcred::forgetSession();
    RunFixture::TearDown();
  }

  // An older export of about 60 KB.
  static std::string olderExport() {
    std::string old;
    for (int i = 0; i < 4000; ++i) old += "old line " + std::to_string(i) + "\r\n";
    return old;
  }
  // A node whose result is a data-sheet file the engine wrote, about 1 MB
  // as text.
  qelNode* bigResultNode() {
    std::string csv = "id,x,name\r\n";
    for (int i = 0; i < 40000; ++i) csv += std::to_string(i) + "," + std::to_string(i / 7.0) + ",店" + std::to_string(i % 9) + "\r\n";
    writeFile(path("big.csv"), csv);
    qelNode* n = makeWithOutputs(9, {"out1"});
    EXPECT_TRUE(connection::connectDllRunNode());
    EXPECT_TRUE(scriptRun::runExprEvalOnText(
        "a=read_file(\"" + path("big.csv") + "\");\r\ndump_to_file(a,\"" + path("big.qdt") + "\");\r\n", "a", "CsvToBinary"));
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(path("big.qdt"));
    n->setMyResult(1, r);
    return n;
  }

  // A node with outputs out1 ("a.b", n) and out2 (k), as data-sheet files
  // the engine writes.
  qelNode* resultNode(const std::vector<std::string>& outputs) {
    qelNode* n = makeWithOutputs(9, outputs);
    EXPECT_TRUE(connection::connectDllRunNode());
    for (size_t j = 0; j < outputs.size(); ++j) {
      const std::string csv = path(outputs[j] + ".csv"), qdt = path(outputs[j] + ".qdt");
      writeFile(csv, outputs[j] == "out1" ? "a.b,n\r\nx,1\r\ny,2\r\n" : "k\r\n3.5\r\n");
      EXPECT_TRUE(scriptRun::runExprEvalOnText("a=read_file(\"" + csv + "\");\r\ndump_to_file(a,\"" + qdt + "\");\r\n",
                                               "a", "CsvToBinary"));
      auto r = std::make_shared<NodeIOData>();
      r->setQdtPathName(qdt);
      n->setMyResult(static_cast<int>(j) + 1, r);
    }
    scripts.clear();
    scriptModes.clear();
    scriptFiles.clear();
    return n;
  }

  std::string database;
  std::string dotAnswer;
  std::vector<std::string> asked, scripts, scriptFiles;
  std::vector<unsigned> scriptModes;
};

TEST_F(ResultExportDbTest, TwoOutputsBecomeTwoTablesWithoutThePasswordInAnyFile) {
  qelNode* n = resultNode({"out1", "out2"});
  ASSERT_TRUE(resultSave::saveResultToDB(*n, resultSave::kDbOdbc, "kbxresult", "ann", kPassword, "t"));
  EXPECT_EQ(query("SELECT \"a b\", n FROM \"t.out1\" ORDER BY n"), "x|1\ny|2\n");
  EXPECT_EQ(query("SELECT k FROM \"t.out2\""), "3.5\n");
  // The dot of "a.b" was asked for once; the empty answer is a blank.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "列名に含まれているドット\".\"の置き換え文字を入力して下さい|KobixStudio: DBへエクスポート");

  // The scripts: only this user could read them, they are gone, and they
  // hold no password.
  ASSERT_EQ(scripts.size(), 2u);
  for (size_t i = 0; i < scripts.size(); ++i) {
    EXPECT_EQ(scriptModes.at(i), 0600u);
    EXPECT_FALSE(fs::exists(scriptFiles[i]));
    EXPECT_EQ(scripts[i].find(kPassword), std::string::npos);
    EXPECT_NE(scripts[i].find("\"Password=\""), std::string::npos) << scripts[i];
  }
  EXPECT_NE(scripts[0].find("write_table_to_db(db_def, \"t.out1\", data);"), std::string::npos) << scripts[0];
  EXPECT_NE(scripts[0].find("\"User ID=ann\""), std::string::npos);
  EXPECT_NE(scripts[1].find("\"_\""), std::string::npos) << scripts[1];  // no dots: "_"

  // No file under the user root (work, temp, configuration) holds it.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(readFile(entry.path().string()).find(kPassword), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(fs::exists(root + "/config/dbcredentials"));
}

TEST_F(ResultExportDbTest, AHostileTableNameIsJustAName) {
  EXPECT_EQ(query("CREATE TABLE y (v INTEGER)"), "");
  EXPECT_EQ(query("INSERT INTO y VALUES (7)"), "");
  qelNode* n = resultNode({"out2"});
  const std::string hostile = "x\"; DROP TABLE y; --";
  ASSERT_TRUE(resultSave::saveResultToDB(*n, resultSave::kDbOdbc, "kbxresult", "", "", hostile));
  EXPECT_EQ(query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"), hostile + "\ny\n");
  EXPECT_EQ(query("SELECT k FROM \"x\"\"; DROP TABLE y; --\""), "3.5\n");
  EXPECT_EQ(query("SELECT v FROM y"), "7\n");
  EXPECT_TRUE(asked.empty());

  // The table exists now: the engine's failure is the answer.
  EXPECT_FALSE(resultSave::saveResultToDB(*n, resultSave::kDbOdbc, "kbxresult", "", "", hostile));
}

TEST_F(ResultExportDbTest, RefusedWithAMessage) {
  qelNode* n = resultNode({"out2"});
  platform::ScriptedMsgBox box;
  struct Case {
    int16_t kind;
    std::string table;
    const char* message;
  } cases[] = {
      {resultSave::kDbAccess, "t", "Accessファイルへのエクスポートはできません。"},
      {resultSave::kDbOdbc, "line\nbreak", "テーブル名に改行などの使えない文字が含まれているため"},
  };
  for (const auto& c : cases) {
    box.clear();
    EXPECT_FALSE(resultSave::saveResultToDB(*n, c.kind, "kbxresult", "", "", c.table)) << c.table;
    ASSERT_EQ(box.texts().size(), 1u) << c.table;
    EXPECT_NE(box.texts()[0].find(c.message), std::string::npos) << box.texts()[0];
  }
  EXPECT_TRUE(scripts.empty());
  EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master"), "0\n");
}

// An export the database refuses: the database on a full disk (a small file
// system of this process's own mount namespace, mounted before the server
// starts), a table that is there already, a data source that is not.  The
// refusal is handed back once, by the data source and table the user chose
// and the driver's reason in one line, with nothing printed; the database
// keeps no new table.
TEST_F(ResultExportDbTest, ARefusedExportNamesTheDataSourceAndTableAndTheDriversReason) {
  const std::string disk = root + "/disk";
  const testsupport::SmallDisk small(disk, "256k");
  if (!small.mounted()) GTEST_SKIP() << "no private mount on this machine";
  writeFile(root + "/odbc.ini", "[kbxresult]\nDriver=SQLite3\nDatabase=" + database + "\n[kbxfull]\nDriver=SQLite3\nDatabase=" +
                                   disk + "/full.sqlite\n");
  qelNode* n = resultNode({"out2"});
  ASSERT_TRUE(resultSave::saveResultToDB(*n, resultSave::kDbOdbc, "kbxresult", "", "", "there"));
  testsupport::execOdbc("kbxfull", "", "", {"CREATE TABLE kept (k INTEGER)"});
  testsupport::fillDiskTo(disk + "/filler.bin", 0);
  struct Row {
    const char* what;
    std::string source, table;
    std::string told;  // the text handed back, up to the driver's own words
    const char* driverSays;
  };
  const std::vector<Row> rows = {
      {"the database's disk full", "kbxfull", "t", "データソース「kbxfull」のテーブル「t」に書き込めません(", "full"},
      {"a table that is there", "kbxresult", "there", "データソース「kbxresult」のテーブル「there」に書き込めません(", "there"},
      {"no such data source", "kbxnone", "t", "データソース「kbxnone」が見つかりません", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    messages.clear();
    std::string refused;
    EXPECT_FALSE(resultSave::saveResultToDB(*n, resultSave::kDbOdbc, row.source, "", "", row.table, &refused));
    EXPECT_EQ(refused.rfind(row.told, 0), 0u) << refused;
    if (*row.driverSays) {
      EXPECT_NE(refused.find(row.driverSays), std::string::npos) << refused;
      EXPECT_EQ(refused.back(), ')') << refused;
    } else {
      EXPECT_EQ(refused, row.told);
    }
    for (const char* engine : {"実行エラー", "行目", "write_table_to_db", "[", "\n", "\r"})
      EXPECT_EQ(refused.find(engine), std::string::npos) << engine << " in " << refused;
    EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
  }
  EXPECT_EQ(testsupport::queryOdbc("kbxfull", "SELECT name FROM sqlite_master ORDER BY name"), "kept\n");
}

// A node's result saved as text over an old export on a full disk (a
// small file system of this process's own mount namespace), through the
// script engine in the server as 結果の保存 → テキスト形式 takes it when the
// result has no text copy: the old file stays byte for byte, nothing of the
// new one is left, and one line names the file and the reason.
TEST_F(ResultExportDbTest, ATextExportOntoAFullDiskKeepsTheOldFileAndSaysWhy) {
  const std::string disk = root + "/disk";
  // Mounted before the server starts, so that the server sees it too.
  const testsupport::SmallDisk small(disk, "256k");
  if (!small.mounted()) GTEST_SKIP() << "no private mount on this machine";
  const std::string old = olderExport();
  writeFile(disk + "/r.csv", old);
  qelNode* n = bigResultNode();
  messages.clear();

  EXPECT_FALSE(resultSave::saveResultToText(*n, disk + "/r.csv", false, ",", "", 0, true));
  EXPECT_EQ(messages, std::vector<std::string>{"結果を保存できませんでした：" + disk +
                                               "/r.csvに書き込めません(ディスクに空きがありません)。"});
  EXPECT_EQ(readFile(disk + "/r.csv"), old);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(disk)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"r.csv"});
}

// The same with the whole user folder on the full disk, the temp folder the
// workbench hands the engine its script and takes its answer through too: as
// full as to take no script, and with room for the script but not the text.
// The one line names the user's file and the reason either way.
TEST_F(ResultExportDbTest, ATextExportWithTheUserFolderOnAFullDiskSaysWhy) {
  const std::string old = olderExport();
  writeFile(root + "/r.csv", old);
  uintmax_t used = 0;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) used += e.file_size() + 4096;
  // Mounted before the server starts, so that the server sees it too.
  const testsupport::SmallDisk disk(root, used + (8u << 20), root + "-stage");
  if (!disk.mounted()) GTEST_SKIP() << "no private mount on this machine";
  qelNode* n = bigResultNode();

  for (uintmax_t room : {uintmax_t{0}, uintmax_t{64} << 10}) {
    SCOPED_TRACE(room);
    testsupport::fillDiskTo(root + "/filler.bin", room);
    messages.clear();
    EXPECT_FALSE(resultSave::saveResultToText(*n, root + "/r.csv", false, ",", "", 0, true));
    EXPECT_EQ(messages, std::vector<std::string>{"結果を保存できませんでした：" + root +
                                                 "/r.csvに書き込めません(ディスクに空きがありません)。"});
    EXPECT_EQ(readFile(root + "/r.csv"), old);
    fs::remove(root + "/filler.bin");
  }
}

TEST(DbCredentialHandOver, TheEngineProcessFindsTheHandedOverPassword) {
  platform::dbcred::forgetSession();
  platform::dbcred::setCredentialsFilePath(fs::current_path().string() + "/no-such-dir/dbcredentials");
  ::setenv(platform::dbcred::handOverVariable, platform::dbcred::handOverText("src\t1", "ann", "p%\tw").c_str(), 1);
  EXPECT_EQ(platform::dbcred::lookup("src\t1", "ann").value_or("<none>"), "p%\tw");
  EXPECT_FALSE(platform::dbcred::lookup("src\t1", "bob"));
  EXPECT_FALSE(platform::dbcred::lookup("src", "ann"));
  ::setenv(platform::dbcred::handOverVariable, "", 1);
  EXPECT_FALSE(platform::dbcred::lookup("src\t1", "ann"));
  platform::dbcred::setCredentialsFilePath("");
}
