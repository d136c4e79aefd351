// The SQL node's dialog and the database selection dialog offscreen, on
// SQLite data sources through unixODBC; the query runs through the progress
// window and the node-run server program of the install tree.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "NodeRunTestKit.h"
#include "OdbcTestSources.h"
#include "ScratchFiles.h"
#include "datasheet/SQLFrm.h"
#include "dslib/TestRoot.h"
#include "datasheet/SelectDBFrm.h"
#include "datasheet/SqlQueryFile.h"
#include "platform/odbc/DbCredentials.h"
#include "model/DataFormatLink.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "framework/DllCallRecord.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modDLL.h"
#include "platform/MsgBox.h"
#include "platform/odbc/Odbc.h"
#include "platform/qt/Modal.h"
#include "plugins/dslib/DataSheet.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/framework/ExtRunSupport.h"
#include "tests/support/AppWindow.h"

namespace fs = std::filesystem;
using testsupport::readFile;

namespace {

// Distinctive on purpose: the last test searches whole folders for this text, so it must not turn
// up in a file by chance.
constexpr const char* kPassword = "pw-Unique-4711";

// Set once by the environment before the first test; the last test searches this folder for the
// password.
std::string g_folder;

// Builds the data sources once for the whole program. "kbxlite" holds a table and a view, "ORCL"
// is a SQLite file that passes for an Oracle database, and "broken" can't be opened. Tests only
// read them, so one test can't disturb another.
class OdbcEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_folder = testsupport::freshFolder("sqldb");
    testsupport::OdbcSources sources(g_folder + "/odbc");
    sources.addSqlite("kbxlite", g_folder + "/lite.sqlite");
    sources.addSqlite("ORCL", g_folder + "/orcl.sqlite");
    // SQLite creates a missing database file but not missing folders, so connecting to this source
    // fails.
    sources.addSqlite("broken", g_folder + "/no/such/folder/x.sqlite");
    // Must come before the first connect, which finds its source by name.
    sources.write();
    platform::odbc::Connection db;
    db.connect("kbxlite", "", "");
    for (const char* sql : {"CREATE TABLE sales (id INTEGER, region VARCHAR(10), amount DOUBLE)",
                            "INSERT INTO sales VALUES (1, 'east', 1.5), (2, 'west', 2.5), (3, 'east', 3.5)",
                            "CREATE VIEW east AS SELECT * FROM sales WHERE region = 'east'"}) {
      platform::odbc::Statement st(db);
      st.execute(sql);
    }
    platform::odbc::Connection orcl;
    orcl.connect("ORCL", "", "");
    // Oracle lists a user's tables in USER_TABLES. An ordinary table of that name lets the
    // dialog's Oracle path fill its table list from SQLite, here with EMP and DEPT.
    for (const char* sql : {"CREATE TABLE USER_TABLES (TABLE_NAME VARCHAR(30))",
                            "INSERT INTO USER_TABLES VALUES ('EMP'), ('DEPT')"}) {
      platform::odbc::Statement st(orcl);
      st.execute(sql);
    }
  }
};

// Initialising this variable registers the environment before main starts. GoogleTest takes
// ownership of the object, so nothing here deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new OdbcEnvironment);

// Answers the database selection dialog as a user would; other modal
// dialogs (the progress window) go to the driver below it.
class SelectAnswer {
 public:
  enum Press { OK, Cancel, CloseBox };
  SelectAnswer(std::string user, std::string password, Press press = OK)
      : user_(std::move(user)), password_(std::move(password)), press_(press) {
    // The lambda captures this, so the object must stay alive and in place while installed. The
    // call hands back the responder it replaces, which is kept for passing on other dialogs and
    // for the destructor.
    previous_ = platform::setModalResponder([this](QDialog& d) {
      auto* select = dynamic_cast<SelectDBFrm*>(&d);
      if (!select) return previous_ ? previous_(d) : 0;
      ++shows;
      label = select->Label1->text().toStdString();
      shownName = select->Text1->text().toStdString();
      // The fields are filled even when the answer is Cancel or the close box, so tests can check
      // that typed credentials are not stored after a refusal.
      select->Text2->setText(QString::fromStdString(user_));
      select->Text3->setText(QString::fromStdString(password_));
      if (press_ == OK) select->Command1->click();
      else if (press_ == Cancel) select->Command2->click();
      else select->close();
      return 0;
    });
  }
  // Puts back the replaced responder, so nested responders have to go in reverse order of
  // creation, as local variables do.
  ~SelectAnswer() { platform::setModalResponder(previous_); }
  int shows = 0;
  std::string label, shownName;

 private:
  std::string user_, password_;
  Press press_;
  platform::ModalResponder previous_;
};

class SqlDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    // Each test works in a folder named after itself, so files left by one can't satisfy another's
    // checks.
    root = testsupport::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    initGS::systemTemp = root + "/temp";
    fs::create_directories(initGS::systemTemp);
    Module1::maxWorkMemory = 256;
    // Collects printed messages for the tests. It captures the fixture, which is destroyed after
    // each test, so TearDown has to clear it.
    nodeServices().prtMessage = [this](const std::string& s) { messages.push_back(s); };
    platform::dbcred::setCredentialsFilePath(root + "/config/dbcredentials");
    // Remembered credentials live in process-wide state. Without this, a password stored by an
    // earlier test could suppress the prompt a later test expects.
    platform::dbcred::forgetSession();
    parent.name = "kbxlite";
    parent.pathName = "kbxlite";
    // Kind 51 is the ODBC case: its connection string names a DSN.
    parent.capType = 51;
    node.name = "qelNode5.SQL";
    node.renumberKeyOnlyFromSaveProc(5);
    node.setCaptionN("問合せ");
    infoPath = root + "/qelNode5.out.ifo";
  }
  void TearDown() override { nodeServices().prtMessage = nullptr; }

  std::string root, infoPath;
  std::vector<std::string> messages;
  qelNode parent, node;
  platform::ScriptedMsgBox boxes;
};

std::vector<std::string> items(QComboBox* box) {
  std::vector<std::string> out;
  for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
  return out;
}

// The error_code overload makes a folder that can't be opened count as empty, giving false instead
// of an exception. Unreadable subfolders are skipped.
bool anyFileHolds(const std::string& folder, const std::string& text) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec))
    if (e.is_regular_file() && readFile(e.path().string()).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace

// ---- The database selection dialog ------------------------------------------------

TEST_F(SqlDialogTest, SelectionDialogModesAndAnswers) {
  {
    SelectDBFrm f;
    EXPECT_EQ(f.windowTitle().toStdString(), "データベース選択");
    f.setInit(68);  // no data source of the DB2 driver here
    EXPECT_EQ(f.Combo1->count(), 0);
    // The dialog is never shown here, so isVisible would be false for every child; isVisibleTo
    // tells whether the field itself is hidden.
    EXPECT_FALSE(f.Text1->isVisibleTo(&f));
    f.Command1->click();
    // Starts as "x" so that the empty result proves setDB overwrites the name when nothing could
    // be selected.
    std::string name = "x", user, password;
    EXPECT_TRUE(f.setDB(name, user, password));
    EXPECT_EQ(name, "");
  }
  {
    SelectDBFrm f;
    f.setInit(51);
    // The list follows the order in which the sources were added, so index 1 below is ORCL.
    EXPECT_EQ(items(f.Combo1), (std::vector<std::string>{"kbxlite", "ORCL", "broken"}));
    f.Combo1->setCurrentIndex(1);
    f.Command1->click();
    std::string name, user, password;
    EXPECT_TRUE(f.setDB(name, user, password));
    EXPECT_EQ(name, "ORCL");
  }
  // Kind 40 asks for a database name, 51 and 68 for a DSN. Both Cancel and the close box must
  // count as a refusal.
  struct Case {
    int16_t kind;
    SelectAnswer::Press press;
    const char* label;
    bool ok;
  } cases[] = {{40, SelectAnswer::OK, "データベース名", true},
               {51, SelectAnswer::OK, "DSN", true},
               {68, SelectAnswer::Cancel, "DSN", false},
               {40, SelectAnswer::CloseBox, "データベース名", false}};
  for (const auto& c : cases) {
    SelectDBFrm f;
    f.setDataSource("ORCL", c.kind);
    SelectAnswer answer("scott", "tiger", c.press);
    platform::execModal(f);
    EXPECT_EQ(answer.label, c.label);
    EXPECT_FALSE(f.Text1->isEnabled());
    std::string name, user, password;
    // Only the return value tells acceptance from refusal: the name, user and password are filled
    // in either way, so a caller must check it before using them.
    EXPECT_EQ(f.setDB(name, user, password), c.ok) << c.kind;
    EXPECT_EQ(name, "ORCL");
    EXPECT_EQ(user, "scott");
    EXPECT_EQ(password, "tiger");
  }
}

// ---- Loading the SQL dialog ------------------------------------------------------------

TEST_F(SqlDialogTest, StoredCredentialsLoadWithoutAsking) {
  parent.m_DBUserName = "ann";
  // The password is found by source and user name together, which is why the node's user name is
  // set to "ann" as well.
  platform::dbcred::remember("kbxlite", "ann", kPassword, false);
  // Would answer a prompt if one came up; its counter staying at 0 proves that none did.
  SelectAnswer answer("x", "y");
  SQLFrm f;
  ASSERT_TRUE(f.loadObject(&parent, infoPath, 51, false));
  EXPECT_EQ(answer.shows, 0);
  EXPECT_EQ(f.windowTitle().toStdString(), "SQL定義フォーム");
  EXPECT_EQ(f.Data_Text->text().toStdString(), "kbxlite");
  EXPECT_FALSE(f.Data_Text->isEnabled());
  const auto tables = items(f.Table_Combo);
  // Compared as a set because the order of the names doesn't matter here. The view is listed
  // beside the table.
  EXPECT_EQ(std::set<std::string>(tables.begin(), tables.end()), (std::set<std::string>{"east", "sales"}));
  EXPECT_EQ(f.connectionString(), std::string("Provider=MSDASQL;DSN=kbxlite;User ID=ann;Password=") + kPassword);
  EXPECT_EQ(f.maskedConnectionString(), "Provider=MSDASQL;DSN=kbxlite;User ID=***;Password=***");
}

TEST_F(SqlDialogTest, MissingCredentialsAreAskedAndKeptWithTheNode) {
  {
    // The block ends the first dialog and its responder before the second load, which then has
    // only the node and the session store to draw on.
    SelectAnswer answer("bob", kPassword);
    SQLFrm f;
    ASSERT_TRUE(f.loadObject(&parent, infoPath, 51, false));
    EXPECT_EQ(answer.shows, 1);
    EXPECT_EQ(answer.label, "DSN");
    EXPECT_EQ(answer.shownName, "kbxlite");
  }
  // A successful load writes the accepted answers back to the parent node and remembers them for
  // the session.
  EXPECT_EQ(parent.m_DBUserName, "bob");
  EXPECT_EQ(parent.m_DBPassWord, kPassword);
  EXPECT_EQ(parent.m_DBDataSourceName, "kbxlite");
  EXPECT_EQ(platform::dbcred::lookup("kbxlite", "bob").value_or(""), kPassword);
  EXPECT_FALSE(fs::exists(root + "/config/dbcredentials"));  // held for the session only
  // The next load asks no more.
  SelectAnswer again("x", "y");
  SQLFrm f;
  EXPECT_TRUE(f.loadObject(&parent, infoPath, 51, false));
  EXPECT_EQ(again.shows, 0);
}

// "broken" has its prompt accepted but the connection fails; the other two are refused at the
// prompt. In all three the load fails and neither node nor store may keep the credentials.
TEST_F(SqlDialogTest, RefusedOrCancelledConnectionsStoreNothing) {
  struct Case {
    const char* source;
    SelectAnswer::Press press;
  } cases[] = {{"broken", SelectAnswer::OK}, {"kbxlite", SelectAnswer::Cancel}, {"kbxlite", SelectAnswer::CloseBox}};
  for (const auto& c : cases) {
    qelNode db;
    db.name = c.source;
    db.pathName = c.source;
    db.capType = 51;
    SelectAnswer answer("carol", kPassword, c.press);
    SQLFrm f;
    EXPECT_FALSE(f.loadObject(&db, infoPath, 51, false)) << c.source;
    EXPECT_EQ(db.m_DBUserName, "") << c.source;
    EXPECT_EQ(db.m_DBPassWord, "");
    EXPECT_FALSE(platform::dbcred::lookup(c.source, "carol"));
  }
  EXPECT_FALSE(messages.empty());  // the open check printed the driver's text
}

// Kinds 41 and 54 are turned down before any prompt appears.
TEST_F(SqlDialogTest, OtherKindsFailAtOnce) {
  SelectAnswer answer("x", "y");
  SQLFrm f;
  EXPECT_FALSE(f.loadObject(&parent, infoPath, 41, false));
  EXPECT_FALSE(f.loadObject(&parent, infoPath, 54, false));
  EXPECT_EQ(answer.shows, 0);
}

TEST_F(SqlDialogTest, OracleAsksAtEveryLoadAndMasksUserAndPassword) {
  qelNode orcl;
  orcl.name = "ORCL";
  orcl.pathName = "ORCL";
  orcl.capType = 40;
  // The same node is loaded twice: unlike the ODBC kind, the second load must prompt again despite
  // the first one's success.
  for (int i = 0; i < 2; ++i) {
    SelectAnswer answer("scott", "tiger");
    SQLFrm f;
    ASSERT_TRUE(f.loadObject(&orcl, infoPath, 40, false));
    EXPECT_EQ(answer.shows, 1);
    EXPECT_EQ(answer.label, "データベース名");
    EXPECT_EQ(items(f.Table_Combo), (std::vector<std::string>{"EMP", "DEPT"}));
    // The spacing around the equals signs differs from the ODBC string, and the masked form drops
    // the blank before the stars; both are compared exactly.
    EXPECT_EQ(f.connectionString(), "Provider=MSDAORA;Data Source = ORCL;User ID = scott;Password = tiger");
    EXPECT_EQ(f.maskedConnectionString(), "Provider=MSDAORA;Data Source = ORCL;User ID =***;Password =***");
  }
  SelectAnswer answer("scott", "tiger");
  SQLFrm f;
  // The connection itself succeeds, but reading the table list fails, and that alone must fail the
  // load.
  qelNode nowhere;
  nowhere.name = "kbxlite";
  nowhere.pathName = "kbxlite";  // no USER_TABLES there
  nowhere.capType = 40;
  EXPECT_FALSE(f.loadObject(&nowhere, infoPath, 40, false));
  ASSERT_FALSE(messages.empty());
  // rfind with position 0 is a starts-with test: the last message has to begin with "SQL" and a
  // line break.
  EXPECT_EQ(messages.back().rfind("SQL\n", 0), 0u);
}

// The test creates no sales.mdb, so the load doesn't depend on the file being there. With no user
// or password in the string, the masked form equals the plain one.
TEST_F(SqlDialogTest, AccessFileWithoutPasswordLoadsWithoutPrompt) {
  qelNode mdb;
  mdb.pathName = root + "/sales.mdb";
  mdb.capType = 39;
  SelectAnswer answer("x", "y");
  SQLFrm f;
  ASSERT_TRUE(f.loadObject(&mdb, infoPath, 39, false));
  EXPECT_EQ(answer.shows, 0);
  const std::string plain = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source = " + root + "/sales.mdb";
  EXPECT_EQ(f.connectionString(), plain);
  EXPECT_EQ(f.maskedConnectionString(), plain);
}

// ---- Queries restored and written ---------------------------------------------------------

TEST_F(SqlDialogTest, SavedQueriesRestore) {
  platform::dbcred::remember("kbxlite", "ann", kPassword, false);
  parent.m_DBUserName = "ann";
  // The file stores the query with CRLF line ends between its start and end marks; the dialog must
  // give back plain LF and keep the leading blanks of the third line.
  sqlnode::writeParameterFile(infoPath, &node, "SELECT *\nFROM sales\n  WHERE id > 1", "m");
  {
    SQLFrm f;
    ASSERT_TRUE(f.loadObject(&parent, infoPath, 51, false));
    EXPECT_EQ(f.SQL_Text->toPlainText().toStdString(), "SELECT *\nFROM sales\n  WHERE id > 1");
  }
  // A file without the marks is taken as the query itself. savedQuery drops the final line break
  // but keeps the inner CRLF, which the text box then turns into LF.
  testsupport::writeFile(infoPath, "select id\r\nfrom sales\r\n");
  EXPECT_EQ(sqlnode::savedQuery(infoPath).value_or(""), "select id\r\nfrom sales");
  SQLFrm f;
  ASSERT_TRUE(f.loadObject(&parent, infoPath, 51, false));
  EXPECT_EQ(f.SQL_Text->toPlainText().toStdString(), "select id\nfrom sales");
}

TEST_F(SqlDialogTest, EmptyQueryDoesNothing) {
  platform::dbcred::remember("kbxlite", "ann", kPassword, false);
  parent.m_DBUserName = "ann";
  SQLFrm f;
  ASSERT_TRUE(f.loadObject(&parent, infoPath, 51, false));
  // Shown first, since the later visibility checks would mean nothing on a dialog that was never
  // open.
  f.show();
  f.Command1->click();
  EXPECT_FALSE(f.run());
  EXPECT_TRUE(f.isVisible());
  EXPECT_FALSE(fs::exists(infoPath));
  // An empty query leaves no result file, so the one read after Command2 can only come from the
  // cancel.
  EXPECT_FALSE(fs::exists(initGS::systemTemp + "/runDllResult.txt"));
  EXPECT_TRUE(boxes.shown().empty());
  f.Command2->click();  // Cancel unloads: the cancel result
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(readFile(initGS::systemTemp + "/runDllResult.txt"), "SQL定義フォーム,2\r\n");
}

TEST(SqlParameterFile, LinesInOrderWithoutTheRealConnection) {
  const std::string folder = testsupport::freshFolder("sqlfile");
  // Differs from the fixture's 256 and has to reappear in the max_memory line.
  Module1::maxWorkMemory = 300;
  qelNode n;
  n.name = "qelNode9.SQL";
  n.renumberKeyOnlyFromSaveProc(9);
  n.setCaptionN("q");
  // The writer stores the connection string as given, so masking is up to the caller.
  sqlnode::writeParameterFile(folder + "/p.ifo", &n, "SELECT 1\nFROM x", "Provider=MSDASQL;DSN=d;User ID=***;Password=***");
  EXPECT_EQ(readFile(folder + "/p.ifo"),
            "##SQL\r\nfunction=SQL\r\nkey=9\r\nicon_name=q\r\nmemo=\r\nSQL=\r\n$$$start\r\nSELECT 1\r\nFROM x\r\n$$$end\r\n"
            "max_memory=300\r\nDB接続文字列=Provider=MSDASQL;DSN=d;User ID=***;Password=***\r\n");
  initGS::systemCmd = "/sys/Cmd";
  DllCallRec record;
  // The real connection string travels in the call record's strArg2, not in the parameter file.
  sqlnode::fillCallRecord(record, folder + "/p.ifo", "Provider=MSDASQL;DSN=d;User ID=u;Password=p");
  EXPECT_EQ(record.funName, "sql_import1");
  EXPECT_EQ(record.dllPath, "/sys/Cmd/ImportKit.dll");
  EXPECT_EQ(record.lngLen, 1);
  // The single number starts at 0; after a successful run this slot holds the handle of the result
  // sheet.
  EXPECT_EQ(record.lngArgs, std::vector<int32_t>{0});
  EXPECT_EQ(record.strArg2, "Provider=MSDASQL;DSN=d;User ID=u;Password=p");
}

// ---- A run through the node-run server ----------------------------------------------------------

TEST_F(SqlDialogTest, QueryRowsComeBackAsASheetAndThePasswordStaysOut) {
  // Held by pointer so that the test can end the kit before it searches the folders for the
  // password.
  auto kit = std::make_unique<kbxtest::NodeRunTestKit>(root + "/user");
  // Replaces the fixture's temporary folder, so that the dialog and the server exchange files in
  // the same place.
  initGS::systemTemp = kit->temp();
  initGS::systemCmd = kit->commandFolder();
  serverGlobals::systemTemp = kit->temp();
  serverGlobals::isStandAlone = true;
  serverGlobals::isCalledByBatch = false;
  modTransDataFormat::setDllRunNode(kit->server());
  modDLL::dllRunNode = kit->server();

  // Created before the SelectAnswer, which passes dialogs other than the selection on to the
  // responder it replaced. In the reverse order the driver would be on top.
  extrun::ModalDriver driver;  // the progress window
  SelectAnswer answer("dave", kPassword);
  SQLFrm f;
  f.myQelnode = &node;
  ASSERT_TRUE(f.loadObject(&parent, infoPath, 51, false));
  f.SQL_Text->setPlainText("SELECT region, amount\nFROM sales ORDER BY id");
  EXPECT_TRUE(f.run());
  EXPECT_FALSE(driver.timedOut);
  // The code after the comma is the outcome, 0 for success. The return value of run doesn't show
  // it: the refused query below also returns true.
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 13), "sql_import1,0");
  const std::string info = readFile(infoPath);
  EXPECT_NE(info.find("DB接続文字列=Provider=MSDASQL;DSN=kbxlite;User ID=***;Password=***\r\n"), std::string::npos);

  const int32_t out = f.callRecord().lngArgs[0];
  ASSERT_NE(out, 0);
  const std::string qdt = root + "/qelNode5.out.qdt";
  // The sheet is written to a file and read back, so its contents are checked independently of the
  // handle.
  ASSERT_TRUE(modTransDataFormat::writeDsToQdtFile(out, qdt));
  dslibtest::rootDir();  // the sheet's temporary area
  dslib::DataSheet back(100);
  ASSERT_TRUE(back.read_from_binary_file(qdt));
  EXPECT_EQ(back.row_count(), 3);
  EXPECT_EQ(back.column_names(), (std::vector<std::string>{"region", "amount"}));
  // The text column region comes back as type 1 and the DOUBLE column amount as type 3.
  EXPECT_EQ(back.column_types(), (std::vector<int32_t>{1, 3}));
  // Rows and columns count from 0: ordered by id the regions are east, west, east, so row 1 is
  // west.
  EXPECT_EQ(back.string_cell(1, 0), "west");

  // A query the driver refuses: 103 with the driver's text after the result line.
  f.SQL_Text->setPlainText("SELECT nosuch FROM sales");
  SQLFrm again;
  ASSERT_TRUE(again.loadObject(&parent, infoPath, 51, false));
  // Set after loading, because loadObject restores the query that the first run saved under
  // infoPath.
  again.SQL_Text->setPlainText("SELECT nosuch FROM sales");
  EXPECT_TRUE(again.run());
  const std::string result = readFile(kit->answerFile());
  EXPECT_EQ(result.substr(0, 15), "sql_import1,103");
  EXPECT_NE(result.find("nosuch"), std::string::npos) << result;

  // Both globals let go of the server before the kit that supplied it is destroyed.
  modTransDataFormat::setDllRunNode(nullptr);
  modDLL::dllRunNode.reset();
  kit.reset();
  // This folder holds the parameter file, the written sheet and the credentials path; the next
  // check covers the data source files.
  EXPECT_FALSE(anyFileHolds(root, kPassword));
  EXPECT_FALSE(anyFileHolds(g_folder, kPassword));
}
