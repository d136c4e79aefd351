// The data import and cleaning dialog offscreen: the text load (row limit,
// type guess, line ends, delimiter), the first-row rule, the checks, the
// parameter files and their restore, and runs through the node-run server
// double that calls the real import library.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "FormFixture.h"
#include "GridText.h"
#include "tests/support/LongReals.h"
#include "PluginHarness.h"
#include "dialogs/prep/CleaningFrm.h"
#include "dialogs/prep/CleaningParams.h"
#include "model/clsInfoReader.h"
#include "model/DataFormatLink.h"
#include "framework/DllCallRecord.h"
#include "outside/textreform/TextReformWindow.h"
#include "platform/qt/Modal.h"
#include "system/NodeFormFactory.h"
#include "tests/framework/ExtRunSupport.h"
#include "tests/support/WidgetFit.h"

using namespace preptest;

namespace {


// The grid as text, header first. gridText takes row 0 as the header and data rows from 1, so the
// loop runs up to and including rowCount() and returns rowCount() + 1 rows.
std::vector<std::vector<std::string>> preview(const QTableWidget* g) {
  std::vector<std::vector<std::string>> out;
  for (int r = 0; r <= g->rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < g->columnCount(); ++c) row.push_back(gridText(g, r, c));
    out.push_back(row);
  }
  return out;
}

// Rows count from 1, as in gridText, and columns from 0. The cell must already have an item, since
// the pointer is used without a check.
void setGrid(CleaningFrm& form, int row, int col, const std::string& text) {
  form.MSFlexGrid1->item(row - 1, col)->setText(QString::fromStdString(text));
}

// The file's text with every occurrence of `path` shown as `name`.
std::string withPath(std::string text, const std::string& path, const std::string& name) {
  // The search starts at the front again after each replacement, so the loop ends only if name
  // does not contain path. An empty path would never end either.
  for (size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), name);
  return text;
}

// Adds two things to the form fixture: a switch that tells the dialog whether it counts as shown,
// and a driver for modal dialogs that lives as long as one test.
class CleaningDialogTest : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    shown = true;
    // The hook reads the member at the time of the call, so a test can change shown after SetUp.
    // It holds this, so it must not outlive the fixture; TearDown clears it.
    dataFormatHooks().dataImportFormShowFlag = [this] { return shown; };
    // The progress window of a run closes itself when the run ends.
    driver = std::make_unique<extrun::ModalDriver>();
  }
  void TearDown() override {
    driver.reset();
    dataFormatHooks().dataImportFormShowFlag = nullptr;
    // One test sets this hook with a lambda that refers to its local variables. Clearing it here
    // also covers a test that leaves early through a failed ASSERT.
    dataFormatHooks().makeDllRunNode = nullptr;
    FormFixture::TearDown();
  }
  // Writes body byte for byte as given under the test's root folder and returns the full path,
  // which the dialog's title and messages repeat.
  std::string text(const std::string& name, const std::string& body) {
    const std::string path = root + "/" + name;
    writeFile(path, body);
    return path;
  }
  bool shown = true;
  std::unique_ptr<extrun::ModalDriver> driver;
};

}  // namespace

TEST_F(CleaningDialogTest, RowLimitFollowsColumnsAndTheUnseenRun) {
  // The numbers fit 180000 cells shared among the columns: 180000 / 7 gives 25714, and 180000 /
  // 1200 gives 150. A shown dialog is further held to 160 rows, so one column gives 160 there and
  // 180000 unseen.
  struct Case {
    int columns;
    bool unseen;
    int32_t limit;
  } cases[] = {{1, false, 160}, {1, true, 180000}, {7, true, 25714}, {7, false, 160}, {1200, false, 150}};
  for (const auto& c : cases) {
    std::string header;
    for (int i = 0; i < c.columns; ++i) header += (i ? "," : "") + ("c" + std::to_string(i));
    const std::string file = text("limit.csv", header + "\n1\n");
    // Set before the form is made and loaded, because the limit is worked out during the load.
    shown = !c.unseen;
    CleaningFrm form;
    // No file none.ifo exists, so the load has no saved settings to restore and starts from its
    // defaults. Many tests below use the same name for this.
    ASSERT_TRUE(form.loadQdtFile(file, root + "/none.ifo")) << c.columns;
    EXPECT_EQ(form.rowLimit(), c.limit) << c.columns << (c.unseen ? " unseen" : "");
  }
  // The widest file that loads; one field more is refused in one line naming the file.
  std::string header = "c0";
  for (int i = 1; i < 30000; ++i) header += ",c" + std::to_string(i);
  cleaning::TextHead head;
  ASSERT_TRUE(cleaning::readTextHead(text("wide.csv", header + "\n1\n"), ',', 20, head));
  // 180000 / 30000 = 6, the smallest limit a loadable file can get.
  EXPECT_EQ(head.rowLimit, 6);
  CleaningFrm wider;
  // c30000 is the 30001st field. The file also has no data row, yet the single message expected is
  // the one about the width, so the column count is what gets reported.
  const std::string widerFile = text("wider.csv", header + ",c30000\n");
  EXPECT_FALSE(wider.loadQdtFile(widerFile, root + "/none.ifo"));
  EXPECT_EQ(messages, (std::vector<std::string>{"ファイル「" + widerFile +
                                                "」：データインポートが表示可能な最大列数(30000列)を超えています．"
                                                "スクリプトの「read_file(csv,atr);」でデータインポートを行ってください．"}));
}

// A file without rows of data is refused at its load, saying so and naming
// the file; the dialog never shows an empty grid to be answered.
TEST_F(CleaningDialogTest, EmptyAndTitleOnlyFilesAreRefusedWithTheirName) {
  // Line breaks alone count as an empty file and not as a title row, so blank.csv gets the same
  // message as empty.csv. A title line without data has a message of its own.
  struct Case {
    const char* name;
    std::string body;
    std::string said;
  } cases[] = {
      {"empty.csv", "", "：空のファイルです（列名の行もデータの行もありません）。データを取り込めません。"},
      {"blank.csv", "\r\n\n", "：空のファイルです（列名の行もデータの行もありません）。データを取り込めません。"},
      {"titles.csv", "a,b,c\r\n", "：列名の行だけで、データの行がありません。データを取り込めません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture gathers messages over the whole test, so they are cleared to compare one case at
    // a time.
    messages.clear();
    const std::string file = text(c.name, c.body);
    CleaningFrm form;
    EXPECT_FALSE(form.loadQdtFile(file, root + "/none.ifo"));
    EXPECT_EQ(messages, std::vector<std::string>{"ファイル「" + file + "」" + c.said});
  }
}

TEST_F(CleaningDialogTest, TypesAreGuessedFromTheRowsRead) {
  const std::string file =
      text("types.csv", "i,r,s,big,late,empty\n1,2.5,x,1,1,\n2,3,1,3000000000,2,\n,,,,2.5,\n4,4,y,5,7,\n");
  CleaningFrm form;
  ASSERT_TRUE(form.loadQdtFile(file, root + "/none.ifo"));
  EXPECT_EQ(column(form.MSFlexGrid1, 0), (std::vector<std::string>{"i", "r", "s", "big", "late", "empty"}));
  // Empty fields do not count. One fraction makes a column real even if it comes late (2.5 in the
  // third row of late), 3000000000 is beyond 32 bits and makes big real, one letter makes s text,
  // and a column without any value is taken as integer.
  EXPECT_EQ(column(form.MSFlexGrid1, 1), (std::vector<std::string>{"整数", "実数", "文字列", "実数", "実数", "整数"}));
  EXPECT_EQ(column(form.MSFlexGrid1, 2), std::vector<std::string>(6, "なし"));
  EXPECT_EQ(column(form.MSFlexGrid1, 4), std::vector<std::string>(6, "ユーザ指定"));
  // The user-given value starts by type: "0" for integers, "0.0" for reals, "NA" for text.
  EXPECT_EQ(column(form.MSFlexGrid1, 5), (std::vector<std::string>{"0", "0.0", "NA", "0.0", "0.0", "0"}));
  EXPECT_EQ(column(form.MSFlexGrid1, 6), std::vector<std::string>(6, cleaning::kSelMark));
  EXPECT_EQ(form.windowTitle().toStdString(), "Data Import :" + file);
  EXPECT_EQ(form.MSFlexGrid1->currentRow(), 0);
  EXPECT_EQ(form.MSFlexGrid1->currentColumn(), 3);
}

// Integers a number column would not give back as written are guessed text.
TEST_F(CleaningDialogTest, LeadingZeroCodesAndIdsBeyondTwoToThe53AreGuessedText) {
  const std::string file =
      text("codes.csv", "code,id,edge,r\n007,9007199254740993,9007199254740992,0\n-010,1,-9007199254740992,0.5\n");
  CleaningFrm form;
  ASSERT_TRUE(form.loadQdtFile(file, root + "/none.ifo"));
  // 007 and -010 would lose their zeros, and 9007199254740993 is 2 to the 53rd plus 1, which a
  // double cannot hold. Exactly 2 to the 53rd, with either sign, still fits, so edge stays a
  // number, as a real because it exceeds 32 bits.
  EXPECT_EQ(column(form.MSFlexGrid1, 1), (std::vector<std::string>{"文字列", "文字列", "実数", "実数"}));
}

// Reals written with more digits than a double needs (numpy's %.18e,
// %.17g, %.20g, R's 15 digits, a typed decimal) are guessed real and import
// as the doubles strtod reads, to the bit; the whole numbers a number column
// would not give back as written are guessed text.
TEST_F(CleaningDialogTest, LongRealsAreGuessedRealAndImportAsTheirNearestDoubles) {
  const testsupport::LongRealTable table = testsupport::longRealTable();
  const std::string file = text("numpy.csv", testsupport::longRealCsv(table));
  CleaningFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadQdtFile(file, infoPath));
  // Relies on the table's order: its first table.reals columns are the reals, and resize fills up
  // the rest as text.
  std::vector<std::string> types(table.reals, "実数");
  types.resize(table.names.size(), "文字列");
  EXPECT_EQ(column(form.MSFlexGrid1, 1), types);
  form.pushOKButton();
  ASSERT_EQ(server->runs, 1);
  ASSERT_NE(form.importedHandle(), 0);
  // The helper returns a description of the differences, so an empty string means that the sheet
  // matched the table.
  EXPECT_EQ(testsupport::longRealFaults(*server->sheet(form.importedHandle()), table), "");
}

TEST_F(CleaningDialogTest, LineEndsEmptyLinesShortLinesAndANulByte) {
  CleaningFrm lf, crlf, nul;
  ASSERT_TRUE(lf.loadQdtFile(text("lf.csv", "a,b\n1,2\n\n\n3\n4,5,6\n"), root + "/none.ifo"));
  ASSERT_TRUE(crlf.loadQdtFile(text("crlf.csv", "a,b\r\n1,2\r\n\r\n\r\n3\r\n4,5,6\r\n"), root + "/none.ifo"));
  // Empty lines are dropped, the short line "3" is filled up with an empty field, and the third
  // field of "4,5,6" is cut because the header has two columns.
  const std::vector<std::vector<std::string>> expected{{"a", "b"}, {"1", "2"}, {"3", ""}, {"4", "5"}};
  EXPECT_EQ(preview(lf.MSFlexGrid2), expected);
  EXPECT_EQ(preview(crlf.MSFlexGrid2), expected);
  // A NUL byte no longer ends the data: the rows after it are shown, the
  // file's last byte, a NUL, as a row of its own (the import drops the byte
  // and says so).
  ASSERT_TRUE(nul.loadQdtFile(text("nul.csv", std::string("a,b\n1,2\n3,4\0\n5,6\n", 18)), root + "/none.ifo"));
  // The length 18 is needed because the literal has a NUL inside: 17 characters are written out,
  // and the 18th is the literal's own terminator. That one becomes the file's last byte and the
  // last row here; the inner NUL stays in the cell after the 4.
  EXPECT_EQ(preview(nul.MSFlexGrid2),
            (std::vector<std::vector<std::string>>{
                {"a", "b"}, {"1", "2"}, {"3", std::string("4\0", 2)}, {"5", "6"}, {std::string(1, '\0'), ""}}));
}

// A quoted file (every field quoted, LF line ends) shows and imports its
// values without the quotes: a doubled quote is one quote, a quoted comma
// or line break part of the value.
TEST_F(CleaningDialogTest, QuotedFieldsShowAndImportWithoutTheirQuotes) {
  const std::string file =
      text("quoted.csv", "\"客室\",\"性別\",\"備考\"\n\"a\",\"b \"\"c\"\"\",\"d,e\"\n\"三等\",\"男\",\"二\n行\"\n");
  CleaningFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadQdtFile(file, infoPath));
  EXPECT_EQ(column(form.MSFlexGrid1, 0), (std::vector<std::string>{"客室", "性別", "備考"}));
  EXPECT_EQ(preview(form.MSFlexGrid2), (std::vector<std::vector<std::string>>{
                                           {"客室", "性別", "備考"}, {"a", "b \"c\"", "d,e"}, {"三等", "男", "二\n行"}}));
  form.pushOKButton();
  ASSERT_NE(form.importedHandle(), 0);
  dslib::DataSheet& sheet = *server->sheet(form.importedHandle());
  EXPECT_EQ(sheet.column_names(), (std::vector<std::string>{"客室", "性別", "備考"}));
  // The preview shows the values as read, but the imported sheet differs in two places: the comma
  // inside a value becomes a full-width one, and the line break inside a value is dropped.
  EXPECT_EQ(plugintest::cells(sheet), (plugintest::Rows{{"a", "b \"c\"", "d，e"}, {"三等", "男", "二行"}}));
}

TEST_F(CleaningDialogTest, TabBoxReadsTheFileAgain) {
  CleaningFrm form;
  ASSERT_TRUE(form.loadQdtFile(text("tabs.txt", "a\tb\n1\t2\n"), root + "/none.ifo"));
  // The load splits at commas by default, so the whole header line is one column name with the tab
  // inside.
  EXPECT_EQ(column(form.MSFlexGrid1, 0), (std::vector<std::string>{"a\tb"}));
  // Marking the tab box unmarks the comma box and splits the same file anew; both grids have to
  // follow.
  form.Check2->click();
  EXPECT_TRUE(form.Check2->isChecked());
  EXPECT_FALSE(form.Check1->isChecked());
  EXPECT_EQ(column(form.MSFlexGrid1, 0), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(preview(form.MSFlexGrid2), (std::vector<std::vector<std::string>>{{"a", "b"}, {"1", "2"}}));
  // Unmarking the only marked box changes nothing else.
  form.Check2->click();
  EXPECT_EQ(column(form.MSFlexGrid1, 0), (std::vector<std::string>{"a", "b"}));
}

TEST_F(CleaningDialogTest, FirstRowBoxTurnsTheHeaderIntoDataAndBack) {
  CleaningFrm form;
  ASSERT_TRUE(form.loadQdtFile(text("head.csv", "n,x\n1,2.5\n"), root + "/none.ifo"));
  form.show();
  ASSERT_TRUE(form.chkColOpt->isChecked());
  EXPECT_EQ(form.chkColOpt->text(), "先頭行を列名として使う");
  form.chkColOpt->click();
  EXPECT_EQ(column(form.MSFlexGrid1, 0), (std::vector<std::string>{"A1", "A2"}));
  // The types are guessed again with the header line among the data, and the words n and x turn
  // both columns into text. Marking the box again below brings back integer and real.
  EXPECT_EQ(column(form.MSFlexGrid1, 1), (std::vector<std::string>{"文字列", "文字列"}));
  EXPECT_EQ(preview(form.MSFlexGrid2), (std::vector<std::vector<std::string>>{{"A1", "A2"}, {"n", "x"}, {"1", "2.5"}}));
  form.chkColOpt->click();
  EXPECT_EQ(column(form.MSFlexGrid1, 0), (std::vector<std::string>{"n", "x"}));
  EXPECT_EQ(column(form.MSFlexGrid1, 1), (std::vector<std::string>{"整数", "実数"}));
  EXPECT_EQ(preview(form.MSFlexGrid2), (std::vector<std::vector<std::string>>{{"n", "x"}, {"1", "2.5"}}));
  form.hide();
}

TEST_F(CleaningDialogTest, ChecksStopTheRunOnTheFailingCell) {
  const std::string file = text("check.csv", "n,s\n1,a\n");
  struct Cell {
    // The row counts from 1 and stands for a column of the file: 1 is n, an integer, and 2 is s, a
    // text. col is the grid column from 0.
    int row, col;
    const char* value;
  };
  // The rate for 出現率 may be 0 to 100, so 100 passes while 101, -1 and an empty text fail. The mean
  // is refused for a text column, and the rate and the mode are refused for a number column.
  struct Case {
    std::vector<Cell> cells;
    int failRow, failCol;  // 0: passes
    const char* field;     // as the refusal names it
  } cases[] = {
      {{{2, 2, "出現率"}}, 0, 0, ""},
      {{{2, 3, "100"}}, 0, 0, ""},  // with 出現率 on s
      {{{2, 3, "101"}}, 2, 3, "列「s」の欠損値基準「101」"},
      {{{2, 3, "-1"}}, 2, 3, "列「s」の欠損値基準「-1」"},
      {{{2, 3, ""}}, 2, 3, "列「s」の欠損値基準「」"},
      {{{2, 4, "平均値"}}, 2, 4, "列「s」の欠損値補完「平均値」"},
      {{{1, 2, "出現率"}}, 1, 2, "列「n」の欠損値検出「出現率」"},
      {{{1, 4, "最頻値"}}, 1, 4, "列「n」の欠損値補完「最頻値」"},
      {{{1, 5, "x"}}, 1, 5, "列「n」のユーザ指定「x」"},
      {{{2, 5, ""}}, 2, 5, "列「s」のユーザ指定「」"},
      // A column switched to 実数 with "NA" as its user-given missing value.
      {{{1, 1, "実数"}, {1, 2, "ユーザ指定"}, {1, 3, "NA"}}, 1, 3, "列「n」の欠損値基準「NA」"},
  };
  for (const auto& c : cases) {
    CleaningFrm form;
    form.myQelnode = &node;
    ASSERT_TRUE(form.loadQdtFile(file, infoPath));
    // The starting point is valid, with 出現率 at 100 on s. The case's own cells are written over it
    // afterwards, so a refusal comes from them alone.
    setGrid(form, 2, 2, "出現率");
    setGrid(form, 2, 3, "100");
    for (const Cell& cell : c.cells) setGrid(form, cell.row, cell.col, cell.value);
    boxes.clear();
    // The passing cases are judged by check alone and go on to the next case, so they write no
    // file and start no run.
    cleaning::Settings s = form.settings();
    auto failure = cleaning::check(s);
    SCOPED_TRACE(c.field);
    if (c.failRow == 0) {
      EXPECT_FALSE(failure);
      continue;
    }
    EXPECT_FALSE(form.run(true));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{std::string("パラメータが正しく入力されていません。\r\n") + c.field}));
    // The current cell is moved to the one that failed. currentRow counts from 0 and the case from
    // 1, hence the + 1.
    EXPECT_EQ(form.MSFlexGrid1->currentRow() + 1, c.failRow);
    EXPECT_EQ(form.MSFlexGrid1->currentColumn(), c.failCol);
    // The check comes before the write, so a refused run leaves no parameter file. This also keeps
    // infoPath free for the load of the next case.
    EXPECT_FALSE(exists(infoPath));
    EXPECT_EQ(server->runs, 0);
  }
  // Nothing taken fails too.
  CleaningFrm none;
  ASSERT_TRUE(none.loadQdtFile(file, infoPath));
  // Column 6 holds the selection mark; clearing it for both columns leaves nothing to import.
  setGrid(none, 1, 6, "");
  setGrid(none, 2, 6, "");
  boxes.clear();
  EXPECT_FALSE(none.run(true));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"パラメータが正しく入力されていません。\r\n選択：取り込む列がありません"}));
  EXPECT_FALSE(exists(infoPath));
}

TEST_F(CleaningDialogTest, TextImportWritesItsFileAndImports) {
  const std::string file = text("people.csv", "age,city\n30,東京\n41,東京\n200,大阪\n");
  CleaningFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadQdtFile(file, infoPath));
  // These settings are written and passed on but replace nothing here. With three rows, 200 lies
  // less than 1.5 standard deviations from the mean, well under the 3 asked for, and 大阪 makes up a
  // third of its column, well over 5 percent.
  setGrid(form, 1, 2, "標準偏差");
  setGrid(form, 1, 3, "3");
  setGrid(form, 1, 4, "平均値");
  setGrid(form, 2, 2, "出現率");
  setGrid(form, 2, 3, "5");
  setGrid(form, 2, 4, "最頻値");
  form.pushOKButton();
  ASSERT_EQ(server->runs, 1);
  EXPECT_EQ(server->lastFunName, "import");
  EXPECT_EQ(server->lastDllPath, initGS::systemCmd + "\\ImportKit.dll");
  EXPECT_EQ(readFile(resultFile()), "import,0\n");
  ASSERT_NE(form.importedHandle(), 0);
  EXPECT_EQ(plugintest::cells(*server->sheet(form.importedHandle())),
            (plugintest::Rows{{"30", "東京"}, {"41", "東京"}, {"200", "大阪"}}));
  EXPECT_TRUE(form.runDone());
  // The folder changes from run to run, so the path is replaced by a fixed mark before the
  // comparison with the golden file.
  EXPECT_EQ(withPath(readFile(infoPath), file, "<file>"), readFile(std::string(PREP_TEST_DATA) + "/cleaning_text_golden.ifo"));
}

TEST_F(CleaningDialogTest, PositionsNameTheColumnsWithoutTheFirstRowAndRestore) {
  const std::string file = text("pos.csv", "a,b,c\n1,2,3\n");
  {
    CleaningFrm form;
    ASSERT_TRUE(form.loadQdtFile(file, infoPath));
    form.chkColOpt->click();
    // Takes A2 out of the import. The names are given by position in the file, so the third column
    // stays A3 and does not move up to A2.
    setGrid(form, 2, 6, "");
    setGrid(form, 3, 5, "zz");
    form.pushOKButton();
    ASSERT_NE(form.importedHandle(), 0);
    EXPECT_EQ(server->sheet(form.importedHandle())->column_names(), (std::vector<std::string>{"A1", "A3"}));
    EXPECT_EQ(plugintest::cells(*server->sheet(form.importedHandle())), (plugintest::Rows{{"a", "c"}, {"1", "3"}}));
  }
  const std::string saved = readFile(infoPath);
  EXPECT_NE(saved.find("先頭行を列名として使う=NO\r\n"), std::string::npos);
  // Without a header row the saved key is the position counted from 0, so the second saved entry
  // reads 2 for A3. The user-given value is still the "0" of the integer guess, although the
  // columns are text now.
  EXPECT_NE(saved.find("対象列名1=0,文字列,なし,,ユーザ指定,0\r\n"), std::string::npos);
  EXPECT_NE(saved.find("対象列名2=2,文字列,なし,,ユーザ指定,zz\r\n"), std::string::npos);
  // This line goes on naming the columns by the first line of the file, a and c, even though that
  // line is imported as data.
  EXPECT_NE(saved.find("input=a,1,c,1\r\n"), std::string::npos);

  CleaningFrm again;
  ASSERT_TRUE(again.loadQdtFile(file, infoPath));
  EXPECT_FALSE(again.chkColOpt->isChecked());
  EXPECT_EQ(column(again.MSFlexGrid1, 0), (std::vector<std::string>{"A1", "A2", "A3"}));
  // A2 was not saved, so its cell shows the value from the fresh load, while A3 gets its saved zz.
  EXPECT_EQ(column(again.MSFlexGrid1, 5), (std::vector<std::string>{"0", "0", "zz"}));
  EXPECT_EQ(column(again.MSFlexGrid1, 6), (std::vector<std::string>{cleaning::kSelMark, "", cleaning::kSelMark}));
  EXPECT_EQ(preview(again.MSFlexGrid2).at(1), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(CleaningDialogTest, SavedTabDelimiterRestoresSplitAtTabs) {
  const std::string file = text("tabbed.txt", "a\tb\n1\tx\n");
  {
    CleaningFrm form;
    ASSERT_TRUE(form.loadQdtFile(file, infoPath));
    form.Check2->click();
    setGrid(form, 2, 5, "none");
    form.pushOKButton();
    ASSERT_NE(form.importedHandle(), 0);
  }
  EXPECT_NE(readFile(infoPath).find("区切り文字=タブ\r\n"), std::string::npos);
  CleaningFrm again;
  // The saved delimiter has to be applied before the saved columns are looked up: split at commas,
  // the header would be the single name "a\tb", and neither a nor b would be found.
  ASSERT_TRUE(again.loadQdtFile(file, infoPath));
  EXPECT_TRUE(again.Check2->isChecked());
  EXPECT_FALSE(again.Check1->isChecked());
  EXPECT_EQ(column(again.MSFlexGrid1, 0), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(column(again.MSFlexGrid1, 5), (std::vector<std::string>{"0", "none"}));
  // A saved column the file does not have makes the load fail.
  writeFile(file, "p\tq\n1\t2\n");
  CleaningFrm other;
  EXPECT_FALSE(other.loadQdtFile(file, infoPath));
}

TEST_F(CleaningDialogTest, RaggedFileOffersTheReformAndImportsTheRewrittenFile) {
  textreform::registerTextReformWithWindow();
  int asked = 0;
  // The driver sees each modal dialog that opens, so the cast picks out the reform window;
  // accepting it lets the rewrite go ahead without a user.
  extrun::ModalDriver reform([&](QDialog& d, int) {
    if (auto* window = dynamic_cast<textreform::TextReformWindow*>(&d)) {
      ++asked;
      window->accept();
    }
  });
  const std::string file = text("ragged.csv", "a,b\n1,2\n3\n4,5,6\n");
  CleaningFrm form;
  form.show();
  // Rows of uneven length do not stop the load. The question about them comes only when OK is
  // pressed.
  ASSERT_TRUE(form.loadQdtFile(file, infoPath));
  boxes.answer(platform::vbYes);
  form.Command2->click();
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"データ形式が正しくありませんので、テキスト整形を行いますか"}));
  EXPECT_EQ(boxes.shown().at(0).title, "KobixStudio");
  EXPECT_EQ(asked, 1);
  // The first OK ends with the reform: nothing is imported and no parameter file is written yet.
  // The form now stands on the rewritten copy, which is why its title changes and the reform
  // button is disabled.
  EXPECT_FALSE(exists(infoPath));
  EXPECT_FALSE(form.runDone());
  EXPECT_FALSE(form.cmdFormat->isEnabled());
  EXPECT_NE(form.windowTitle().toStdString(), "Data Import :" + file);
  // The rewritten copy is rectangular: the next OK imports it.
  form.Command2->click();
  ASSERT_NE(form.importedHandle(), 0);
  // The missing field of "3" comes in as NA. The surplus field of "4,5,6" is joined to the last
  // column with a full-width comma, so its value is kept.
  EXPECT_EQ(plugintest::cells(*server->sheet(form.importedHandle())),
            (plugintest::Rows{{"1", "2"}, {"3", "NA"}, {"4", "5，6"}}));
  const std::string saved = readFile(infoPath);
  // The original path is kept under input_org_file, and input_file must not name it, since the
  // data came from the rewritten copy.
  EXPECT_NE(saved.find("input_org_file=" + file + "\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("input_file=" + file + "\r\n"), std::string::npos);
}

TEST_F(CleaningDialogTest, DecliningTheReformRestartsTheServerAndDropsTheFile) {
  int made = 0;
  // Counts how often a new run node is asked for and hands back the same double each time, so the
  // test's server stays in use after the restart.
  dataFormatHooks().makeDllRunNode = [&]() -> automation::ObjectPtr {
    ++made;
    return server;
  };
  CleaningFrm form;
  ASSERT_TRUE(form.loadQdtFile(text("bad.csv", "a,b\n1\n"), infoPath));
  boxes.answer(platform::vbNo);
  form.pushOKButton();
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(made, 1);
  EXPECT_FALSE(exists(infoPath));
  EXPECT_EQ(form.importedHandle(), 0);
  // Declining finishes the dialog's work without a handle, in contrast to accepting, after which
  // runDone is still false and a second OK is needed.
  EXPECT_TRUE(form.runDone());
}

TEST_F(CleaningDialogTest, CleaningNodeCleansItsInput) {
  CleaningFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(form.windowTitle(), "Cleaning");
  EXPECT_EQ(form.mode(), cleaning::kCleaning);
  // Cleaning works on the whole sheet, so the column for choosing columns is hidden, and the
  // result below has all five of them.
  EXPECT_TRUE(form.MSFlexGrid1->isColumnHidden(6));
  EXPECT_EQ(column(form.MSFlexGrid1, 5), (std::vector<std::string>{"0", "NA", "0.0", "NA", "0.0"}));
  // Sales beyond one standard deviation take the mean of the others.
  setGrid(form, 3, 2, "標準偏差");
  setGrid(form, 3, 3, "1");
  setGrid(form, 3, 4, "平均値");
  ASSERT_TRUE(form.run(false));
  EXPECT_EQ(server->lastFunName, "cleaning");
  EXPECT_EQ(readFile(resultFile()), "cleaning,0\n");
  const int32_t h = form.importedHandle();
  ASSERT_NE(h, 0);
  EXPECT_EQ(server->sheet(h)->column_names(), (std::vector<std::string>{"id", "name", "sales", "region", "score"}));
  // An outlier has its value replaced and its row kept, so the row count stays at 100.
  EXPECT_EQ(server->sheet(h)->row_count(), 100);
  const std::string saved = readFile(infoPath);
  // rfind with position 0 can match only at the very start, so this checks how the file begins.
  EXPECT_EQ(saved.rfind("##Cleaning\r\nfunction=サンプリング\r\nkey=3\r\n", 0), 0u);
  // The order is name, type, detection, criterion, replacement, user-given value. The last one is
  // saved even though the mean is the chosen replacement.
  EXPECT_NE(saved.find("対象列名3=sales,実数,標準偏差,1,平均値,0.0\r\n"), std::string::npos);
  EXPECT_NE(saved.find("input_qdt_file="), std::string::npos);

  // Reopened, the saved settings come back.
  CleaningFrm again;
  input.setDataSheetP(addSalesSheet());
  ASSERT_TRUE(again.loadObject(&input, "", infoPath, false));
  EXPECT_EQ(gridText(again.MSFlexGrid1, 3, 2), "標準偏差");
  EXPECT_EQ(gridText(again.MSFlexGrid1, 3, 3), "1");
}

TEST_F(CleaningDialogTest, ParameterOnlyRunWritesTheFileAndTheCancelResult) {
  CleaningFrm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, true));
  EXPECT_FALSE(form.run(false));
  EXPECT_TRUE(exists(infoPath));
  // The result carries the window title with code 2, as after a cancel. The import library is not
  // called, so the run count stays at 0.
  EXPECT_EQ(readFile(resultFile()), "Cleaning,2\r\n");
  EXPECT_EQ(server->runs, 0);
}

TEST_F(CleaningDialogTest, CancelWritesTheCancelResultOnlyBeforeARun) {
  CleaningFrm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  form.Command3->click();
  EXPECT_EQ(readFile(resultFile()), "Cleaning,2\r\n");
  // Removed so that the last check cannot be met by a result left over from the first form.
  std::filesystem::remove(resultFile());
  CleaningFrm ran;
  input.setDataSheetP(addSalesSheet());
  ASSERT_TRUE(ran.loadObject(&input, "", infoPath, false));
  ran.show();
  ASSERT_TRUE(ran.run(false));
  ran.close();
  // Closing the window after a run must leave the run's own result in place: the export name with
  // code 0, not the title with code 2.
  EXPECT_EQ(readFile(resultFile()), "cleaning,0\n");
}

TEST_F(CleaningDialogTest, ScriptOptionsReadTheOlderLayout) {
  const std::string older = root + "/older.ifo";
  // This layout starts with a column count and a short entry per column, and the settings lines
  // follow after a 0. Each ends in an extra field, the final 1, which the script output leaves
  // out.
  writeFile(older, "2\r\nage,2\r\ncity,1\r\n0\r\nage,整数,なし,,ユーザ指定,0,1\r\ncity,文字列,出現率,5,最頻値,NA,1\r\n");
  const std::string out = root + "/script.txt";
  const int16_t fn = clsInfoReader::open_output_info_file(out);
  CleaningFrm form;
  EXPECT_TRUE(form.makeScriptOptions(fn, &node, older));
  // The file is closed before it is read back, so that the comparison sees the complete text.
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(out),
            "---------- KobixStudio Parameter List ----------\r\nfunction=クリーニング\r\nSeqNo=3\r\nIcon_Name=抽出\r\n"
            "列数=2\r\n列1=age,整数,なし,,ユーザ指定,0\r\n列2=city,文字列,出現率,5,最頻値,NA\r\n");
  const int16_t fn2 = clsInfoReader::open_output_info_file(out);
  // A file with nothing but its heading line has no settings to list, and makeScriptOptions
  // answers false.
  writeFile(infoPath, "##Cleaning\r\n");
  EXPECT_FALSE(form.makeScriptOptions(fn2, &node, infoPath));
  clsInfoReader::close_info_file(fn2);
}

TEST_F(CleaningDialogTest, CleaningNodeGetsTheSharedDialogOfKindNine) {
  modNewForm::registerPrepForms();
  NodeForm* shared = modNewForm::getNodeDialog(9, false);
  ASSERT_NE(dynamic_cast<CleaningFrm*>(shared), nullptr);
  // The second request gives the same object, so one dialog serves all nodes of this kind and has
  // to be loaded anew for each of them.
  EXPECT_EQ(modNewForm::getNodeDialog(9, false), shared);
  // Without a parameter file the node shows the dialog.
  int shows = 0;
  // Counts the dialogs and answers each as rejected. The former responder is kept and put back
  // below, since the setting is global and later tests depend on it.
  auto previous = platform::setModalResponder([&](QDialog&) { return ++shows, int(QDialog::Rejected); });
  // The answer is Shown although the dialog was rejected: it tells that the dialog was opened, not
  // how it was closed.
  EXPECT_EQ(modNewForm::runNodeDialog(9, *shared, &node, &input, infoPath, false), modNewForm::DialogRun::Shown);
  EXPECT_EQ(shows, 1);
  platform::setModalResponder(previous);
  modNewForm::unloadNodeForms();
}

TEST_F(CleaningDialogTest, TheImportAndCleaningWindowsShowTheirWholeContent) {
  if (!testsupport::hasJapaneseFont()) GTEST_SKIP() << "no Japanese font installed";
  // Long Japanese names and values with many digits make the columns wide, so that text cut off in
  // a grid would show up.
  std::string body = "顧客番号,担当地域,年間売上高,購入区分\n";
  for (int i = 0; i < 20; ++i)
    body += std::to_string(100000 + i) + "," + (i % 2 ? "東日本営業本部" : "西日本") + "," +
            std::to_string(1234567.25 + i) + ",はい\n";
  // The settings grid shows all its columns without scrolling.
  auto settingsShown = [](CleaningFrm& form) {
    int columns = 0;
    for (int c = 0; c < form.MSFlexGrid1->columnCount(); ++c) columns += form.MSFlexGrid1->columnWidth(c);
    return columns <= form.MSFlexGrid1->viewport()->width();
  };
  CleaningFrm import;
  ASSERT_TRUE(import.loadQdtFile(text("顧客.csv", body), root + "/none.ifo"));
  auto faults = testsupport::showAndCheck(&import, "import");
  EXPECT_TRUE(faults.empty()) << "import:\n" << testsupport::lines(faults);
  EXPECT_TRUE(settingsShown(import));
  // Unmarking the first-row box puts the header line into the preview.
  import.chkColOpt->click();
  // The window is still open from showAndCheck, so the content is only measured again after the
  // preview has changed.
  faults = testsupport::cutContent(&import);
  testsupport::saveScreenshot(&import, "import-no-header");
  EXPECT_TRUE(faults.empty()) << "import, no header:\n" << testsupport::lines(faults);
  import.hide();

  CleaningFrm cleaning;
  ASSERT_TRUE(cleaning.loadObject(&input, "", infoPath, false));
  faults = testsupport::showAndCheck(&cleaning, "cleaning");
  EXPECT_TRUE(faults.empty()) << "cleaning:\n" << testsupport::lines(faults);
  EXPECT_TRUE(settingsShown(cleaning));
  cleaning.hide();
}
