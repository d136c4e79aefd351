// The import dialog on database tables: the table's columns through the
// database driver, the row selection, the parameter files (the connection
// string only masked), their restore, the REMARKS box, and runs of the
// import library's database exports on real unixODBC (SQLite, and a
// PostgreSQL server of this test program).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "FormFixture.h"
#include "GridText.h"
#include "OdbcExec.h"
#include "OdbcTestSources.h"
#include "PluginHarness.h"
#include "datasheet/DBDriver.h"
#include "dialogs/prep/CleaningFrm.h"
#include "platform/odbc/Odbc.h"
#include "tests/support/WidgetFit.h"

using namespace preptest;
using testsupport::PgServer;
namespace odbc = platform::odbc;

namespace {

// Filled by the environment's SetUp and not by its own initializer, so the folder is made when the
// test run starts and not while static objects are being built.
std::string g_folder;

using testsupport::execOdbc;

// GoogleTest runs SetUp once, before the first test, so the tests share the tables made here. They
// have to leave table t unchanged, because the expected row counts rest on its ten rows.
class DatabaseEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_folder = testsupport::freshFolder("cleaningdb");
    // The sources are added and written before the first execOdbc, which connects by the names
    // given here.
    testsupport::OdbcSources sources(g_folder + "/odbc");
    sources.addSqlite("kbxlite", g_folder + "/lite.sqlite");
    if (PgServer::shared().available()) sources.addPostgres("kbxpg", PgServer::shared());
    sources.write();
    // Builds one VALUES list, "(1, 'n1', 1.5), (2, 'n2', 2.5)" and so on up to id 10. The ids run
    // without a gap, so the size of a selection can be told from its condition: "id > 8" leaves 9
    // and 10.
    std::string rows;
    for (int i = 1; i <= 10; ++i)
      rows += (i > 1 ? ", " : "") + ("(" + std::to_string(i) + ", 'n" + std::to_string(i) + "', " + std::to_string(i) + ".5)");
    execOdbc("kbxlite", "", "", {"CREATE TABLE t (id INTEGER, name VARCHAR(20), x DOUBLE)", "INSERT INTO t VALUES " + rows});
    // Without a PostgreSQL server the SQLite tests still run, and the REMARKS test skips itself.
    // The column comments set here are the texts that test expects in the grid.
    if (PgServer::shared().available())
      execOdbc("kbxpg", PgServer::user(), PgServer::password(),
           {"CREATE TABLE t (id INTEGER, name VARCHAR(20))", "INSERT INTO t VALUES (1, 'a'), (2, 'b')",
            "COMMENT ON COLUMN t.id IS '番号'", "COMMENT ON COLUMN t.name IS '名前'"});
  }
};

// The initializer registers the environment before main starts the tests. GoogleTest takes
// ownership of the pointer, so it must not be deleted here.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new DatabaseEnvironment);

// A text that occurs in none of the other test values, so finding it in a saved file can only mean
// that the password was written there.
const char* const kSecret = "pw-Secret-48";


class CleaningDbDialogTest : public FormFixture {
 protected:
  // conn() and masked() differ only in user and password. loadDB gets both: the first opens the
  // table, the second is the text meant for the parameter files.
  std::string conn() const { return datasheet::odbcConnectionString("kbxlite", "kbx", kSecret); }
  std::string masked() const { return datasheet::odbcConnectionString("kbxlite", "***", "***"); }
  // The two boxes are filled after Combo1_Click, so nothing the handler does to them can overwrite
  // the test's values. A choice the combo does not have gives index -1, which clears the selection
  // and raises no error here.
  void choose(CleaningFrm& form, const std::string& choice, const std::string& count, const std::string& option) {
    form.Combo1->setCurrentIndex(form.Combo1->findText(QString::fromStdString(choice)));
    form.Combo1_Click();
    form.Text2->setText(QString::fromStdString(count));
    form.Text3->setText(QString::fromStdString(option));
  }
  std::string golden(const std::string& name) { return readFile(std::string(PREP_TEST_DATA) + "/" + name); }
};

}  // namespace

TEST_F(CleaningDbDialogTest, TableColumnsFillTheGrid) {
  CleaningFrm form;
  ASSERT_TRUE(form.loadDB(conn(), masked(), "t", infoPath, datasheet::kDbOdbc, false));
  EXPECT_EQ(form.windowTitle(), "Data Import(DB)");
  EXPECT_EQ(form.mode(), cleaning::kDbImport);
  EXPECT_EQ(column(form.MSFlexGrid1, 0), (std::vector<std::string>{"id", "name", "x"}));
  // The types follow the CREATE TABLE declaration: INTEGER, VARCHAR(20) and DOUBLE.
  EXPECT_EQ(column(form.MSFlexGrid1, 1), (std::vector<std::string>{"整数", "文字列", "実数"}));
  // A real column from a database starts with "0" as its user-given value, where a text file's
  // real column starts with "0.0".
  EXPECT_EQ(column(form.MSFlexGrid1, 5), (std::vector<std::string>{"0", "NA", "0"}));
  EXPECT_EQ(form.Text2->text(), "10");
  EXPECT_EQ(form.Text3->text(), "1");
  EXPECT_EQ(form.Combo1->currentText(), "全件選択");
  // Taking the whole table needs no count, so the count box is locked for this choice.
  EXPECT_FALSE(form.Text2->isEnabled());
  EXPECT_TRUE(form.chkColOpt->isHidden());
  choose(form, "一定間隔", "10", "1");
  EXPECT_EQ(form.Label3->text(), "間隔");
  EXPECT_TRUE(form.Text3->isEnabled());
  CleaningFrm missing;
  EXPECT_FALSE(missing.loadDB(conn(), masked(), "no_such_table", infoPath, datasheet::kDbOdbc, false));
}

TEST_F(CleaningDbDialogTest, ParameterFilesHoldTheMaskedConnectionOnly) {
  // For SQL the option is a condition and not a number; its quotes and spaces have to reach the
  // file unchanged. For the random choice the option 7 is the seed.
  struct Case {
    const char *choice, *count, *option, *golden;
  } cases[] = {
      {"ランダム", "3", "7", "cleaning_db_random_golden.ifo"},
      {"SQL", "5", "id > 2 AND name <> 'n9'", "cleaning_db_sql_golden.ifo"},
      {"全件選択", "", "", "cleaning_db_all_golden.ifo"},
  };
  for (const auto& c : cases) {
    CleaningFrm form;
    form.myQelnode = &node;
    // The last argument makes the load parameter-only. From the second case on, infoPath already
    // holds the settings of the case before, so choose sets all three controls and does not count
    // on defaults.
    ASSERT_TRUE(form.loadDB(conn(), masked(), "t", infoPath, datasheet::kDbOdbc, true));
    choose(form, c.choice, c.count, c.option);
    EXPECT_FALSE(form.run(false));  // parameter-only: written, not run
    const std::string saved = readFile(infoPath);
    EXPECT_EQ(saved, golden(c.golden)) << c.choice;
    // Checked apart from the golden comparison, so it would still fail if a golden file were ever
    // regenerated with the password in it.
    EXPECT_EQ(saved.find(kSecret), std::string::npos);
    // A run that only writes parameters leaves the window title with code 2 and a CR LF, unlike
    // the "db_import,0" and bare LF of a completed export.
    EXPECT_EQ(readFile(resultFile()), "Data Import(DB),2\r\n");
  }
  EXPECT_EQ(server->runs, 0);
}

TEST_F(CleaningDbDialogTest, RunsCallTheExportOfTheRowSelection) {
  // The whole table goes through db_import, a part of it through dbs_import. Count 4 from start
  // position 3 gives four rows, a random draw of 3 gives three, and "id > 8" gives two although
  // the count box says 5.
  struct Case {
    const char *choice, *count, *option, *funName;
    int rows;
  } cases[] = {
      {"全件選択", "", "", "db_import", 10},
      {"先頭から", "4", "3", "dbs_import", 4},
      {"ランダム", "3", "7", "dbs_import", 3},
      {"SQL", "5", "id > 8", "dbs_import", 2},
  };
  for (const auto& c : cases) {
    CleaningFrm form;
    ASSERT_TRUE(form.loadDB(conn(), masked(), "t", infoPath, datasheet::kDbOdbc, false));
    choose(form, c.choice, c.count, c.option);
    ASSERT_TRUE(form.run(false)) << c.choice;
    EXPECT_EQ(server->lastFunName, c.funName);
    EXPECT_EQ(readFile(resultFile()), std::string(c.funName) + ",0\n");
    // Has to be an assertion, because the next line dereferences the sheet found by this handle.
    ASSERT_NE(form.importedHandle(), 0);
    EXPECT_EQ(server->sheet(form.importedHandle())->row_count(), c.rows) << c.choice;
  }
  // The row-selection values are checked before anything is written.
  CleaningFrm bad;
  // Uses a file name of its own, since infoPath may exist from the runs above and could not show
  // that a refused run writes nothing.
  ASSERT_TRUE(bad.loadDB(conn(), masked(), "t", root + "/bad.ifo", datasheet::kDbOdbc, false));
  choose(bad, "先頭から", "4", "0");
  EXPECT_FALSE(bad.run(false));
  // Start positions count from 1, so 0 is refused, and the message names both the field and the
  // value.
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"パラメータが正しく入力されていません。\r\n開始位置「0」"}));
  EXPECT_FALSE(exists(root + "/bad.ifo"));
}

TEST_F(CleaningDbDialogTest, IntervalSelectionAndColumnSettingsRestore) {
  {
    CleaningFrm form;
    ASSERT_TRUE(form.loadDB(conn(), masked(), "t", infoPath, datasheet::kDbOdbc, true));
    choose(form, "一定間隔", "4", "3");
    // item() counts data rows from 0, so row 2 is column x. gridText counts the header as row 0,
    // which is why the checks below read the same cells at row 3.
    form.MSFlexGrid1->item(2, 2)->setText("平均偏差");
    form.MSFlexGrid1->item(2, 3)->setText("2");
    form.MSFlexGrid1->item(2, 4)->setText("中央値");
    form.MSFlexGrid1->item(1, 6)->setText("");
    // The result is ignored on purpose: a parameter-only run returns false even when it has
    // written its file.
    form.run(false);
  }
  CleaningFrm again;
  ASSERT_TRUE(again.loadDB(conn(), masked(), "t", infoPath, datasheet::kDbOdbc, false));
  EXPECT_EQ(again.Combo1->currentText(), "一定間隔");
  EXPECT_EQ(again.Label3->text(), "間隔");
  EXPECT_EQ(again.Text2->text(), "4");
  EXPECT_EQ(again.Text3->text(), "3");
  EXPECT_EQ(gridText(again.MSFlexGrid1, 3, 2), "平均偏差");
  EXPECT_EQ(gridText(again.MSFlexGrid1, 3, 3), "2");
  EXPECT_EQ(gridText(again.MSFlexGrid1, 3, 4), "中央値");
  // The cleared mark on name comes back as cleared, so a column left out is not silently taken
  // again after a restore.
  EXPECT_EQ(column(again.MSFlexGrid1, 6), (std::vector<std::string>{cleaning::kSelMark, "", cleaning::kSelMark}));
}

TEST_F(CleaningDbDialogTest, RemarksBoxOnlyForATableNamedWithItsSchema) {
  if (!PgServer::shared().available()) GTEST_SKIP() << PgServer::shared().why();
  const std::string pg = datasheet::odbcConnectionString("kbxpg", PgServer::user(), PgServer::password());
  CleaningFrm withSchema;
  // The second string is only carried along as text and never used to connect, so any word will
  // do.
  ASSERT_TRUE(withSchema.loadDB(pg, "masked", "public.t", infoPath, datasheet::kDbOdbc, false));
  EXPECT_FALSE(withSchema.chkColOpt->isHidden());
  EXPECT_EQ(withSchema.chkColOpt->text(), "REMARKS");
  EXPECT_FALSE(withSchema.chkColOpt->isChecked());
  // Each click swaps the names in column 0: the first shows the column comments from the database,
  // the second brings back the real column names.
  withSchema.chkColOpt->click();
  EXPECT_EQ(column(withSchema.MSFlexGrid1, 0), (std::vector<std::string>{"番号", "名前"}));
  withSchema.chkColOpt->click();
  EXPECT_EQ(column(withSchema.MSFlexGrid1, 0), (std::vector<std::string>{"id", "name"}));

  CleaningFrm plain;
  ASSERT_TRUE(plain.loadDB(pg, "masked", "t", infoPath, datasheet::kDbOdbc, false));
  // It is the same table with the same comments; leaving out the schema is enough to hide the box.
  EXPECT_TRUE(plain.chkColOpt->isHidden());
}

TEST_F(CleaningDbDialogTest, TableSelectionHandsOverToTheDialog) {
  // An empty table name returns handle 0 after one message. The second call below differs only in
  // the table name and returns the handle of the imported sheet.
  EXPECT_EQ(cleaning::runST(&node, conn(), masked(), "", infoPath, datasheet::kDbOdbc, false, false), 0);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"テーブル名が選択されていません。"}));
  const int32_t h = cleaning::runST(&node, conn(), masked(), "t", infoPath, datasheet::kDbOdbc, false, false);
  ASSERT_NE(h, 0);
  EXPECT_EQ(server->lastFunName, "db_import");
  EXPECT_EQ(server->sheet(h)->row_count(), 10);
  EXPECT_NE(readFile(infoPath).find("function=サンプリング\r\nkey=3\r\n"), std::string::npos);
}

TEST_F(CleaningDbDialogTest, TheDatabaseLayoutShowsItsWholeContent) {
  // Without such a font the measured widths would belong to substitute glyphs and say nothing
  // about the real layout.
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  CleaningFrm form;
  ASSERT_TRUE(form.loadDB(conn(), masked(), "t", infoPath, datasheet::kDbOdbc, false));
  // Each row selection names its second box differently ("乱数の初期値" the longest).
  for (const auto& [choice, name] : std::vector<std::pair<std::string, std::string>>{
           {"全件選択", "import-db-all"}, {"ランダム", "import-db-random"}, {"SQL", "import-db-sql"}}) {
    // Nothing is run here, so "1" also serves as the option of the SQL choice; the boxes only need
    // some content while the layout is measured.
    choose(form, choice, "5", "1");
    const auto faults = testsupport::showAndCheck(&form, name);
    EXPECT_TRUE(faults.empty()) << choice << ":\n" << testsupport::lines(faults);
  }
}
