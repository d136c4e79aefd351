// The SQL node (and the database-table node) run as the dispatch runs them,
// offscreen, on an SQLite data source of the test's own odbc.ini through
// unixODBC: the real dialogs, the import library and the node-run server
// program of the install tree.  The password the user gives never reaches a
// file.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "NodeRunTestKit.h"
#include "NodeTestSupport.h"
#include "OdbcTestSources.h"
#include "PluginHarness.h"
#include "ScratchFiles.h"
#include "datasheet/SQLFrm.h"
#include "datasheet/SelectDBFrm.h"
#include "dialogs/prep/CleaningFrm.h"
#include "dslib/TestRoot.h"
#include "platform/odbc/DbCredentials.h"
#include "execution/RunRefusal.h"
#include "execution/WholeRun.h"
#include "execution/DbNodeRun.h"
#include "execution/RunServices.h"
#include "execution/gui/DbNodeDialogs.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "platform/odbc/Odbc.h"
#include "platform/qt/Modal.h"
#include "plugins/dslib/DataSheet.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/framework/ExtRunSupport.h"
#include "tests/support/AppWindow.h"
#include "workspace/gui/SelPrjName.h"

namespace fs = std::filesystem;
using testsupport::readFile;

namespace {

constexpr const char* kPassword = "pw-Node-Secret-5821";
constexpr const char* kOddTable = "x\"; DROP TABLE y; --";

std::string g_folder;

// 64-bit ids around 2^53 and 2^63, leading-zero codes, NULLs, a comma and
// a line break in texts, Japanese texts and a Japanese name, reals that
// need 17 digits.
std::vector<std::string> idsTable() {
  const std::string d = " AS DOUBLE PRECISION)";
  return {"CREATE TABLE ids (k INTEGER, id BIGINT, code VARCHAR(10), tv VARCHAR(20), n INTEGER, \"量\" DOUBLE PRECISION)",
          "INSERT INTO ids VALUES (1, 9007199254740992, '007', 'a,b', 1, CAST(0.1" + d + " + CAST(0.2" + d + ")",
          "INSERT INTO ids VALUES (2, 9007199254740993, '010', '改\n行', NULL, CAST(1" + d + " / 3)",
          "INSERT INTO ids VALUES (3, 9223372036854775807, NULL, '東京', 3, CAST(2" + d + " / 3)",
          "INSERT INTO ids VALUES (4, -9223372036854775808, '0', NULL, 4, NULL)",
          "INSERT INTO ids VALUES (5, NULL, '12', 'x', 5, CAST(123456789" + d + " / 7)"};
}

// The reals of idsTable's last column by row (NULL left out).
const std::vector<std::pair<int, double>> kIdsReals{
    {0, 0.1 + 0.2}, {1, 1.0 / 3}, {2, 2.0 / 3}, {4, 123456789.0 / 7}};

class OdbcEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_folder = testsupport::freshFolder("dbnode");
    testsupport::OdbcSources sources(g_folder + "/odbc");
    sources.addSqlite("kbxlite", g_folder + "/lite.sqlite");
    if (testsupport::PgServer::shared().available()) sources.addPostgres("kbxpg", testsupport::PgServer::shared());
    sources.write();
    platform::odbc::Connection db;
    db.connect("kbxlite", "", "");
    for (const char* sql : {"CREATE TABLE sales (id INTEGER, region VARCHAR(10), amount DOUBLE)",
                            "INSERT INTO sales VALUES (1, 'east', 1.5), (2, 'west', 2.5), (3, 'east', 3.5)",
                            "CREATE TABLE y (v INTEGER)", "INSERT INTO y VALUES (7)",
                            "CREATE TABLE \"x\"\"; DROP TABLE y; --\" (k INTEGER, name VARCHAR(10))",
                            "INSERT INTO \"x\"\"; DROP TABLE y; --\" VALUES (1, 'odd'), (2, 'name')",
                            "CREATE TABLE wide (k INTEGER, n NUMERIC, d DECIMAL(30,10), id NUMERIC)",
                            "INSERT INTO wide VALUES (1, 12345678901234567890, 12345678901234567890.1234567891, "
                            "9007199254740993), (2, 7, 0.5, 2)"}) {
      platform::odbc::Statement st(db);
      st.execute(sql);
    }
    for (const std::string& sql : idsTable()) {
      platform::odbc::Statement st(db);
      st.execute(sql);
    }
    if (testsupport::PgServer::shared().available()) {
      platform::odbc::Connection pg;
      pg.connect("kbxpg", testsupport::PgServer::user(), testsupport::PgServer::password());
      for (const std::string& sql : idsTable()) {
        platform::odbc::Statement st(pg);
        st.execute(sql);
      }
    }
  }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new OdbcEnvironment);

// Answers the dialogs a user would meet: the login dialog (user and the
// password), the SQL dialog (the query, then OK), the table chooser (the
// table typed, then OK) and the import dialog (OK).  The progress window
// goes to the driver below.
class UserAnswers {
 public:
  explicit UserAnswers(std::string query, std::string user = "dave", std::string password = kPassword)
      : query_(std::move(query)), user_(std::move(user)), password_(std::move(password)) {
    previous_ = platform::setModalResponder([this](QDialog& d) {
      if (auto* login = dynamic_cast<SelectDBFrm*>(&d)) {
        ++logins;
        login->Text2->setText(QString::fromStdString(user_));
        login->Text3->setText(QString::fromStdString(password_));
        login->Command1->click();
        return 0;
      }
      if (auto* form = dynamic_cast<SQLFrm*>(&d)) {
        ++sqlShows;
        form->SQL_Text->setPlainText(QString::fromStdString(query_));
        form->Command1->click();
        return 0;
      }
      if (auto* chooser = dynamic_cast<workspace::SelPrjName*>(&d)) {
        ++chooserShows;
        chooser->Text1->setText(QString::fromStdString(query_));
        chooser->Command1->click();
        return 0;
      }
      if (auto* import = dynamic_cast<CleaningFrm*>(&d)) {
        ++importShows;
        import->Command2->click();
        return 0;
      }
      return previous_ ? previous_(d) : 0;
    });
  }
  ~UserAnswers() { platform::setModalResponder(previous_); }
  int logins = 0, sqlShows = 0, chooserShows = 0, importShows = 0;

 private:
  std::string query_, user_, password_;
  platform::ModalResponder previous_;
};

bool anyFileHolds(const std::string& folder, const std::string& text) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec))
    if (e.is_regular_file() && readFile(e.path().string()).find(text) != std::string::npos) return true;
  return false;
}

class DbNodeEndToEnd : public NodeFixture {
 protected:
  void SetUp() override {
    NodeFixture::SetUp();
    testsupport::ensureAppWithMainWindow();
    root = testsupport::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    kit = std::make_unique<kbxtest::NodeRunTestKit>(root + "/user");
    initGS::systemTemp = kit->temp();
    initGS::systemCmd = kit->commandFolder();
    serverGlobals::systemTemp = kit->temp();
    serverGlobals::isStandAlone = true;
    serverGlobals::isCalledByBatch = false;
    Module1::maxWorkMemory = 256;
    modTransDataFormat::setDllRunNode(kit->server());
    modDLL::dllRunNode = kit->server();
    platform::dbcred::setCredentialsFilePath(root + "/config/dbcredentials");
    platform::dbcred::forgetSession();
    shellHooks::hooks().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    execution::dbNode::install();
    execution::installDbNodeDialogs();
    flow.workPath = root + "/work";
    fs::create_directories(flow.workPath);
    database = make(51, "売上DB");
    database->name = "kbxlite";
    database->pathName = "kbxlite";
    database->m_DBUserName = "dave";
  }
  void TearDown() override {
    modTransDataFormat::setDllRunNode(nullptr);
    modDLL::dllRunNode.reset();
    kit.reset();
    execution::dbNodeServices() = execution::DbNodeServices{};
    execution::runServices() = execution::RunServices{};
    shellHooks::hooks().prtMessage = nullptr;
    NodeFixture::TearDown();
  }
  // The node's kind run as node runs take it: kept whole or dropped whole.
  bool runNode(qelNode* n) {
    int16_t flag = 0;
    return execution::runWholeOrNone(*n, [&] { return execution::runServices().kindRoutines.at(n->capType)(*n, flag); });
  }
  // The rows of the node's kept result, as texts.
  plugintest::Rows rows(qelNode* n, std::vector<std::string>* names = nullptr) {
    dslibtest::rootDir();
    dslib::DataSheet sheet(100);
    EXPECT_TRUE(sheet.read_from_binary_file(n->myNodeQdtPathName("result")));
    if (names) *names = sheet.column_names();
    return plugintest::cells(sheet);
  }
  // The doubles of a real column of the node's kept result, by row.
  std::vector<double> reals(qelNode* n, int column) {
    dslibtest::rootDir();
    dslib::DataSheet sheet(100);
    EXPECT_TRUE(sheet.read_from_binary_file(n->myNodeQdtPathName("result")));
    EXPECT_EQ(sheet.column_type(column), dslib::kRealColumn);
    std::vector<double> out(sheet.row_count());
    for (int r = 0; r < sheet.row_count(); ++r) sheet.get_real_cell(r, column, &out[r]);
    return out;
  }
  // An SQL node on the SQLite source as user dave, run with the query; the
  // message window's lines of the run are in printed().  Null when the run
  // failed.
  qelNode* runLiteQuery(const std::string& query) {
    qelNode* db = make(51, "DB");
    db->name = db->pathName = "kbxlite";
    db->m_DBUserName = "dave";
    qelNode* sql = make(54, "問合せ");
    if (!link(sql, db)) return nullptr;
    sql->saveResultToQdt = true;
    printed().clear();
    extrun::ModalDriver driver;
    UserAnswers user(query, "dave", kPassword);
    const bool ran = runNode(sql);
    EXPECT_TRUE(ran) << testing::PrintToString(messages);
    return ran ? sql : nullptr;
  }
  std::vector<std::string>& printed() { return kit->messageWindow().lines; }
  bool printedHas(const std::string& text) {
    for (const auto& m : printed())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  void expectNoPasswordAnywhere() {
    EXPECT_FALSE(anyFileHolds(root, kPassword));
    EXPECT_FALSE(anyFileHolds(g_folder, kPassword));
    for (const auto& line : debugLog) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    for (const auto& line : messages) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    std::ostringstream project;
    for (const auto& n : nodes) n->dumpToFile(project);
    EXPECT_EQ(project.str().find(kPassword), std::string::npos);
  }

  std::string root;
  std::unique_ptr<kbxtest::NodeRunTestKit> kit;
  qelNode* database = nullptr;
};

TEST_F(DbNodeEndToEnd, AnSqlNodeGivesTheRowsOfTheUsersQuery) {
  qelNode* sql = make(54, "問合せ");
  ASSERT_TRUE(link(sql, database));
  sql->saveResultToQdt = true;
  {
    extrun::ModalDriver driver;  // the progress window
    UserAnswers user("SELECT region, amount\nFROM sales WHERE amount > 2 ORDER BY id");
    ASSERT_TRUE(runNode(sql)) << testing::PrintToString(messages);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(user.sqlShows, 1);
    EXPECT_EQ(user.logins, 1);
  }
  EXPECT_TRUE(sql->setPar);  // the first run set the parameters
  std::vector<std::string> names;
  EXPECT_EQ(rows(sql, &names), (plugintest::Rows{{"west", "2.5"}, {"east", "3.5"}}));
  EXPECT_EQ(names, (std::vector<std::string>{"region", "amount"}));
  ASSERT_FALSE(flow.resultMarks.empty());
  EXPECT_TRUE(std::get<1>(flow.resultMarks.back()));

  // With its parameters stored the node runs unseen.
  sql->setPar = false;
  fs::remove(sql->myNodeQdtPathName("result"));
  {
    extrun::ModalDriver driver;
    UserAnswers user("not used");
    ASSERT_TRUE(runNode(sql));
    EXPECT_EQ(user.sqlShows, 0);
    EXPECT_EQ(user.logins, 0);  // the password is held for the session
  }
  EXPECT_EQ(rows(sql).size(), 2u);
  expectNoPasswordAnywhere();
}

TEST_F(DbNodeEndToEnd, AQueryTheDriverRefusesFailsAndKeepsThePreviousFiles) {
  qelNode* sql = make(54, "問合せ");
  ASSERT_TRUE(link(sql, database));
  const std::string base = flow.workPath + "/qelNode" + std::to_string(sql->key());
  testsupport::writeFile(base + ".ifo", "old");
  extrun::ModalDriver driver;
  UserAnswers user("SELECT nosuch FROM sales");
  EXPECT_FALSE(runNode(sql));
  EXPECT_EQ(readFile(base + ".ifo"), "old");
  EXPECT_FALSE(sql->getMyResult(1));
  // The run result is reported (code 103, the driver's refusal).
  bool reported = false;
  for (const auto& m : messages) reported |= m.find("失敗しました") != std::string::npos;
  EXPECT_TRUE(reported) << testing::PrintToString(messages);
  expectNoPasswordAnywhere();
}

// The run's table is written before its end is told: a table the disk
// refuses (here a folder stands where the file goes) fails the run in the
// node's one line with the reason, never naming the work file, and no "OK"
// is told for it.
TEST_F(DbNodeEndToEnd, AResultTableTheDiskRefusesFailsTheRunWithoutAnOk) {
  qelNode* sql = make(54, "問合せ");
  ASSERT_TRUE(link(sql, database));
  sql->saveResultToQdt = true;
  const std::string table = sql->myNodeQdtPathName("result");
  fs::create_directories(table);
  extrun::ModalDriver driver;
  UserAnswers user("SELECT region, amount\nFROM sales WHERE amount > 2 ORDER BY id");
  EXPECT_FALSE(runNode(sql));
  int told = 0;
  bool workFileNamed = false, ok = false;
  for (const auto& m : messages) {
    told += m == execution::runRefusal::refusalLine(sql->name, EISDIR);
    workFileNamed |= m.find(table) != std::string::npos;
    ok |= m.find("OK") != std::string::npos;
  }
  EXPECT_EQ(told, 1) << testing::PrintToString(messages);
  EXPECT_FALSE(workFileNamed) << testing::PrintToString(messages);
  EXPECT_FALSE(ok) << testing::PrintToString(messages);
  EXPECT_FALSE(sql->getMyResult(1));
  expectNoPasswordAnywhere();
}

TEST_F(DbNodeEndToEnd, ADatabaseTableNodeImportsTheChosenTableByItsOwnName) {
  database->m_DBUserName.clear();  // the chooser asks for user and password
  qelNode* table = make(21, "テーブル");
  ASSERT_TRUE(link(table, database));
  table->saveResultToQdt = true;
  {
    extrun::ModalDriver driver;
    UserAnswers user(kOddTable);
    ASSERT_TRUE(runNode(table)) << testing::PrintToString(messages);
    EXPECT_FALSE(driver.timedOut);
    EXPECT_EQ(user.logins, 1);
    EXPECT_EQ(user.chooserShows, 1);
    EXPECT_EQ(user.importShows, 1);
  }
  std::vector<std::string> names;
  EXPECT_EQ(rows(table, &names), (plugintest::Rows{{"1", "odd"}, {"2", "name"}}));
  EXPECT_EQ(names, (std::vector<std::string>{"k", "name"}));
  EXPECT_EQ(table->memoN(), kOddTable);
  {
    // The table named like a statement was only ever a name: y is still there.
    platform::odbc::Connection db;
    db.connect("kbxlite", "", "");
    platform::odbc::Statement st(db);
    ASSERT_TRUE(st.execute("SELECT v FROM y"));
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.integer(1).value_or(0), 7);
  }

  // Stored parameters: the chosen table is imported again unseen.
  table->setPar = false;
  fs::remove(table->myNodeQdtPathName("result"));
  {
    extrun::ModalDriver driver;
    UserAnswers user("sales");
    ASSERT_TRUE(runNode(table)) << testing::PrintToString(messages);
    EXPECT_EQ(user.chooserShows + user.importShows + user.logins, 0);
  }
  EXPECT_EQ(rows(table).size(), 2u);
  expectNoPasswordAnywhere();
}

TEST_F(DbNodeEndToEnd, ClosingTheChooserIsACancelThatKeepsThePreviousFiles) {
  qelNode* table = make(21, "テーブル");
  ASSERT_TRUE(link(table, database));
  const std::string base = flow.workPath + "/qelNode" + std::to_string(table->key());
  testsupport::writeFile(base + ".ifo", "old");
  auto previous = platform::setModalResponder([&](QDialog& d) {
    if (auto* chooser = dynamic_cast<workspace::SelPrjName*>(&d)) {
      chooser->Command2->click();  // Cancel
      return 0;
    }
    return 0;
  });
  EXPECT_FALSE(runNode(table));
  platform::setModalResponder(previous);
  EXPECT_EQ(readFile(base + ".ifo"), "old");
  EXPECT_FALSE(table->getMyResult(1));
}

// Every value of a table comes back exactly through the SQL node (SQLite
// and PostgreSQL) and the database-table node, or its column is text and
// the run says so once per column.
// A statement SQLite itself does not take (an ODBC escape) goes through the
// driver, which hands reals over rounded to 15 digits: the import says so
// for the column.
TEST_F(DbNodeEndToEnd, RealsThroughTheSqliteDriverAreToldAsPossiblyRounded) {
  // A REAL column, and an expression the driver types as text.
  ASSERT_TRUE(runLiteQuery("SELECT \"量\", \"量\" * 1 AS e FROM ids WHERE k = {fn ABS(-1)}"));
  for (const std::string column : {"量", "e"})
    EXPECT_TRUE(printedHas("SQLの結果の1行目：データソースのドライバーが実数を有効数字15桁に丸めて渡すため、元の値と異なる場合があります。"
                           "（列「" + column + "」、1個、例：「0.3」）"))
        << column << testing::PrintToString(printed());
}

// SQLite keeps a number of a NUMERIC or DECIMAL column that no 64-bit
// integer holds as a REAL: the SQL node takes it as that double, DECIMAL and
// NUMERIC alike, and says nothing; an INTEGER beyond 2^53 is text, told.
TEST_F(DbNodeEndToEnd, ASqliteRealIsItsDoubleAndALongIntegerIsTextWithTheNote) {
  qelNode* sql = runLiteQuery("SELECT k, n, d, id FROM wide ORDER BY k");
  ASSERT_TRUE(sql);
  EXPECT_EQ(reals(sql, 1), (std::vector<double>{std::strtod("12345678901234567890", nullptr), 7}));
  EXPECT_EQ(reals(sql, 2), (std::vector<double>{std::strtod("12345678901234567890.1234567891", nullptr), 0.5}));
  EXPECT_EQ(rows(sql), (plugintest::Rows{{"1", "1.23457e+19", "1.23457e+19", "9007199254740993"},
                                         {"2", "7", "0.5", "2"}}));
  EXPECT_TRUE(printedHas("SQLの結果の1行目：数として正確に保てない値があるため、列全体を文字列として取り込みました。"
                         "（列「id」、1個、例：「9007199254740993」）"))
      << testing::PrintToString(printed());
  EXPECT_FALSE(printedHas("列「n」") || printedHas("列「d」")) << testing::PrintToString(printed());
}

TEST_F(DbNodeEndToEnd, SqlAndTableNodesKeepEveryValueOrSayWhatChanged) {
  struct Source {
    std::string dsn, user, password;
  };
  std::vector<Source> sources{{"kbxlite", "dave", kPassword}};
  if (testsupport::PgServer::shared().available())
    sources.push_back({"kbxpg", testsupport::PgServer::user(), testsupport::PgServer::password()});
  const plugintest::Rows expected{
      {"1", "9007199254740992", "007", "a，b", "1", "0.3"},
      {"2", "9007199254740993", "010", "改行", "0", "0.333333"},
      {"3", "9223372036854775807", "NA", "東京", "3", "0.666667"},
      {"4", "-9223372036854775808", "0", "NA", "4", "0"},
      {"5", "NA", "12", "x", "5", "1.76367e+07"},
  };
  // The lines the import printed reach the workbench's message window.
  std::vector<std::string>& printed = kit->messageWindow().lines;
  auto told = [&](const std::string& text) {
    for (const auto& m : printed)
      if (m.find(text) != std::string::npos) return true;
    return false;
  };
  const std::string kept = "：数として正確に保てない値があるため、列全体を文字列として取り込みました。";
  for (const Source& source : sources) {
    SCOPED_TRACE(source.dsn);
    qelNode* db = make(51, "DB");
    db->name = db->pathName = source.dsn;
    db->m_DBUserName = source.user;
    qelNode* sql = make(54, "問合せ");
    ASSERT_TRUE(link(sql, db));
    sql->saveResultToQdt = true;
    printed.clear();
    {
      extrun::ModalDriver driver;
      UserAnswers user("SELECT k, id, code, tv AS \"テキスト,列\", n, \"量\" FROM ids ORDER BY k", source.user,
                       source.password);
      ASSERT_TRUE(runNode(sql)) << testing::PrintToString(messages);
    }
    std::vector<std::string> names;
    EXPECT_EQ(rows(sql, &names), expected);
    EXPECT_EQ(names, (std::vector<std::string>{"k", "id", "code", "テキスト，列", "n", "量"}));
    const std::vector<double> got = reals(sql, 5);
    for (const auto& [row, value] : kIdsReals) EXPECT_EQ(got.at(row), value) << row;
    EXPECT_TRUE(told("SQLの結果の2行目ほか2か所" + kept + "（列「id」、3個、例：「9007199254740993」）"))
        << testing::PrintToString(printed);
    EXPECT_TRUE(told("SQLの結果：列名「テキスト,列」を「テキスト，列」として取り込みました。"));
    EXPECT_TRUE(told("SQLの結果の2行目：値の中の改行を取り除いて取り込みました。（列「テキスト，列」、1個、例：「改↵行」）"));
    EXPECT_TRUE(told("SQLの結果の2行目：NULLを欠損値「0」として取り込みました。（列「n」、1個）"));
  }

  // The table node, with the import dialog's default rules.
  for (const Source& source : sources) {
    SCOPED_TRACE(source.dsn);
    // No user yet: the chooser asks for the login.
    qelNode* db = make(51, "DB");
    db->name = db->pathName = source.dsn;
    qelNode* table = make(21, "テーブル");
    ASSERT_TRUE(link(table, db));
    table->saveResultToQdt = true;
    printed.clear();
    {
      extrun::ModalDriver driver;
      UserAnswers user("ids", source.user, source.password);
      ASSERT_TRUE(runNode(table)) << testing::PrintToString(messages);
    }
    std::vector<std::string> names;
    const plugintest::Rows got = rows(table, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"k", "id", "code", "tv", "n", "量"}));
    ASSERT_EQ(got.size(), 5u);
    for (size_t r = 0; r < 5; ++r) {
      EXPECT_EQ(got[r][1], expected[r][1]) << r;
      EXPECT_EQ(got[r][2], expected[r][2]) << r;
      EXPECT_EQ(got[r][3], expected[r][3]) << r;
    }
    const std::vector<double> values = reals(table, 5);
    for (const auto& [row, value] : kIdsReals) EXPECT_EQ(values.at(row), value) << row;
    EXPECT_TRUE(told("テーブル「ids」の2行目ほか2か所" + kept + "（列「id」、3個、例：「9007199254740993」）"))
        << testing::PrintToString(printed);
    EXPECT_TRUE(told("テーブル「ids」の1行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「tv」、1個、例：「a,b」）"));
  }
  expectNoPasswordAnywhere();
}

}  // namespace
