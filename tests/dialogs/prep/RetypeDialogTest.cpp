// The column-type update dialog: its grid rules, checks, parameter file and
// restores without a window, and the dialog offscreen with its in-cell
// editors, running the real ScriptPlug and script engine through a node-run
// server double.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include "FormFixture.h"
#include "dialogs/prep/RetypeParams.h"
#include "dialogs/prep/colRetypeFrm.h"
#include "model/clsInfoReader.h"
#include "framework/DllCallRecord.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;
using coltype::Row;

namespace {

// text reads one grid cell and key delivers one key press straight to a widget, so the tests can
// drive the grid and its editors without the keyboard focus being on them.
class RetypeDialogTest : public ScriptFormFixture {
 protected:
  static std::string text(const QTableWidget* grid, int row, int column) {
    // QTableWidget returns null for a cell that was never given an item. Such a cell reads as
    // empty here, so an expected "" does not tell a missing item from a blank one.
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().toStdString() : "";
  }
  static void key(QWidget* to, int k, const QString& t = {}) {
    // sendEvent delivers the event before it returns and takes no ownership, so a local event is
    // enough and the next line already sees the effect. The text t is what a line edit inserts;
    // keys such as Down or Escape go without it.
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, t);
    QApplication::sendEvent(to, &e);
  }
};

// id integer, name string, sales real, region string, score real.
std::vector<Row> salesRows() { return coltype::rowsOf(salesTable()); }

// The fixture's columns in the older positional layout: region renamed,
// sales made an integer, name marked.
const char* kOlderLayout =
    "5\r\nid,2\r\nname,1\r\nsales,3\r\nregion,1\r\nscore,3\r\n0\r\n"
    "id,2\r\nname,1\r\nsales,2\r\narea,1\r\nscore,3\r\n1,2\r\n";

}  // namespace

// The edits cover each kind of field the file has to carry: a new name, a new type and a mark. The
// later restore starts from untouched rows, so what it shows can only come from the file.
TEST_F(RetypeDialogTest, RowsMarksAndTheParameterFile) {
  std::vector<Row> rows = salesRows();
  EXPECT_EQ(rows[0].type, "整数");
  EXPECT_EQ(rows[2].type, "実数");
  EXPECT_EQ(rows[1].newType, "文字列");
  rows[0].newName = "番号";
  rows[0].newType = "文字列";
  rows[1].mark = true;
  rows[2].newType = "整数";
  EXPECT_FALSE(coltype::canMark(rows[0]));  // an integer made a string
  EXPECT_TRUE(coltype::canMark(rows[1]));
  rows[3].newType = "整数";
  EXPECT_FALSE(coltype::canMark(rows[3]));  // a string made an integer

  // The "input=" line keeps the table's own names and type codes, not the edited ones: id is made
  // a string in 列1 but is still written as "id,2". key=3, the icon name and the memo come from the
  // fixture's node, and max_memory from Module1::maxWorkMemory.
  coltype::writeParameterFile(infoPath, &node, rows, salesTable());
  EXPECT_EQ(readFile(infoPath),
            "## 列属性変更\r\nfunction=サンプリング\r\nkey=3\r\nicon_name=抽出\r\nmemo=月次\r\n列数=5\r\n"
            "列1=id,番号,文字列, \r\n列2=name,name,文字列,数量化\r\n列3=sales,sales,整数, \r\n"
            "列4=region,region,整数, \r\n列5=score,score,実数, \r\ninput_qdt_file=/data/in.qdt\r\n"
            "max_memory=512\r\ninput=id,2,name,1,sales,3,region,1,score,3\r\n");

  std::vector<Row> back = salesRows();
  coltype::restoreSaved(back, infoPath);
  EXPECT_EQ(back[0].newName, "番号");
  EXPECT_TRUE(back[1].mark);
  EXPECT_EQ(back[3].newType, "整数");
  // An unmarked row is written with a blank in the fourth field, which must read back as no mark.
  EXPECT_FALSE(back[0].mark);
}

TEST_F(RetypeDialogTest, ChecksRefuseBlankDuplicateAndCommaNames) {
  // row is the row whose new name is replaced, selected the row the check must report, and
  // messages the texts in the order they are given.
  struct Case {
    const char* what;
    int row;
    std::string newName;
    int selected;
    std::vector<std::string> messages;
  } cases[] = {
      {"blank", 2, "  ", 2, {"列名が入力されていません．", "パラメータが正しく入力されていません。"}},
      {"duplicate in blanks", 3, " name ", 3, {"列名が重複しています．", "パラメータが正しく入力されていません。"}},
      {"comma", 4, "a,b", 4, {"列名(a,b)にカンマが含まれているため、パラメータに指定できません。"}},
  };
  for (const auto& c : cases) {
    std::vector<Row> rows = salesRows();
    rows[c.row].newName = c.newName;
    // Names are compared with outer blanks removed, so " name " in row 3 collides with row 1. The
    // later of the two rows is the one reported.
    const coltype::Check check = coltype::checkRows(rows);
    EXPECT_FALSE(check.ok) << c.what;
    EXPECT_EQ(check.row, c.selected) << c.what;
    EXPECT_EQ(check.messages, c.messages) << c.what;
  }
  std::vector<Row> rows = salesRows();
  // newName stays "name", so the refusal comes from the input name alone. Commas separate the
  // fields of a 列n line, which is why neither name may hold one.
  rows[1].name = "x,y";  // an input column of that name cannot be written either
  EXPECT_EQ(coltype::checkRows(rows).messages,
            (std::vector<std::string>{"列名(x,y)にカンマが含まれているため、パラメータに指定できません。"}));
  EXPECT_TRUE(coltype::checkRows(salesRows()).ok);
}

TEST_F(RetypeDialogTest, SavedFilesOfBothLayoutsRestore) {
  // "##": rows restore up to the first that does not fit; another count restores nothing.
  auto info = [&](const std::vector<std::string>& entries) {
    // The five header lines match those that writeParameterFile puts before 列数, so the entries
    // start at the position the restore expects.
    std::string text = "## 列属性変更\r\nfunction=x\r\nkey=3\r\nicon_name=a\r\nmemo=\r\n";
    for (const auto& e : entries) text += e + "\r\n";
    writeFile(infoPath, text);
  };
  std::vector<Row> rows = salesRows();
  // The third line names "other" where the table has sales. The fourth would fit region, but it
  // comes after the mismatch; row 3 keeping its name shows that the restore stops there and does
  // not just skip one line.
  info({"列数=5", "列1=id,ID,実数, ", "列2=name,N,文字列,数量化", "列3=other,S,整数, ", "列4=region,R,整数, "});
  coltype::restoreSaved(rows, infoPath);
  EXPECT_EQ(rows[0].newName, "ID");
  EXPECT_EQ(rows[0].newType, "実数");
  EXPECT_TRUE(rows[1].mark);
  EXPECT_EQ(rows[2].newName, "sales");  // the mismatch stopped the restore
  EXPECT_EQ(rows[3].newName, "region");
  rows = salesRows();
  // The first line fits id, yet a count of 4 against five columns keeps it from being applied.
  info({"列数=4", "列1=id,ID,実数, "});
  coltype::restoreSaved(rows, infoPath);
  EXPECT_EQ(rows[0].newName, "id");

  writeFile(infoPath, kOlderLayout);
  rows = salesRows();
  // The same call reads the older layout. Its second column list holds the new names and types as
  // codes, so "sales,2" becomes 整数 and "score,3" stays 実数.
  coltype::restoreSaved(rows, infoPath);
  EXPECT_EQ(rows[3].newName, "area");
  EXPECT_EQ(rows[2].newType, "整数");
  EXPECT_EQ(rows[4].newType, "実数");
  EXPECT_TRUE(rows[1].mark);
  EXPECT_FALSE(rows[0].mark);

  const std::string out = root + "/options.txt";
  int16_t fn = clsInfoReader::open_output_info_file(out);
  // The listing is made from the saved file, not from rows. It uses the new names, so region
  // appears as area, and it calls strings カテゴリ where the parameter file says 文字列.
  EXPECT_TRUE(coltype::makeScriptOptions(fn, &node, infoPath));
  // The file is closed before it is read back, so that the comparison sees all of the written
  // text.
  clsInfoReader::close_info_file(fn);
  EXPECT_EQ(readFile(out),
            "---------- KobixStudio Parameter List ----------\r\nfunction=列属性変更\r\nSeqNo=3\r\nIcon_Name=抽出\r\n"
            "列数=5\r\n新列属性=id,整数,name,カテゴリ,sales,整数,area,カテゴリ,score,実数\r\n数量化列=name\r\n");
  // This replaces the older file at infoPath with one in the "##" layout, for which
  // makeScriptOptions returns false.
  coltype::writeParameterFile(infoPath, &node, salesRows(), salesTable());
  fn = clsInfoReader::open_output_info_file(out);
  EXPECT_FALSE(coltype::makeScriptOptions(fn, &node, infoPath));
  clsInfoReader::close_info_file(fn);
}

TEST_F(RetypeDialogTest, TheGridTakesTheMarkOnlyWhereAStringStaysAString) {
  colRetypeFrm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  QTableWidget* grid = form.MSFlexGrid1;
  ASSERT_EQ(grid->rowCount(), 5);
  // Grid columns used in these tests are 1 for the type, 2 for the new name, 3 for the new type
  // and 4 for the mark.
  EXPECT_EQ(text(grid, 0, 1), "整数");
  EXPECT_EQ(text(grid, 1, 2), "name");

  grid->setCurrentCell(0, 4);  // id: an integer
  // The handler is called directly and works on the current cell, so setCurrentCell has to come
  // first.
  form.MSFlexGrid1_MouseUp(false);
  EXPECT_EQ(text(grid, 0, 4), "");
  grid->setCurrentCell(1, 4);  // name: a string
  form.MSFlexGrid1_MouseUp(false);
  EXPECT_EQ(text(grid, 1, 4), "X");
  key(grid, Qt::Key_Space, " ");  // a key on the mark cell toggles it too
  EXPECT_EQ(text(grid, 1, 4), "");
  // Marked once more, because the next part needs a marked row to see its mark cleared.
  form.MSFlexGrid1_MouseUp(false);
  EXPECT_EQ(text(grid, 1, 4), "X");

  // The marked row's new type made an integer: leaving the cell clears the mark.
  grid->setCurrentCell(1, 3);
  form.MSFlexGrid1_MouseUp(false);
  ASSERT_TRUE(form.ComboAttr->isVisible());
  EXPECT_EQ(form.ComboAttr->currentText(), "文字列");
  form.ComboAttr->setCurrentText("整数");
  // Moving to another cell closes the combo box. Afterwards the cell left behind holds the chosen
  // type, and its mark is gone because a string made an integer cannot be marked.
  grid->setCurrentCell(2, 3);
  EXPECT_FALSE(form.ComboAttr->isVisible());
  EXPECT_EQ(text(grid, 1, 3), "整数");
  EXPECT_EQ(text(grid, 1, 4), "");
}

TEST_F(RetypeDialogTest, TypingOnANewNameCellOpensTheEditorWithTheCharacter) {
  colRetypeFrm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  QTableWidget* grid = form.MSFlexGrid1;
  grid->setCurrentCell(0, 2);
  // The character replaces the cell's text and is not added to it: the editor shows "Z", not
  // "idZ". The cursor must stand behind it, or the following q would give "qZ".
  key(grid, Qt::Key_Z, "Z");
  ASSERT_TRUE(form.Text1->isVisible());
  EXPECT_EQ(form.Text1->text(), "Z");
  EXPECT_EQ(form.Text1->cursorPosition(), 1);
  // From here the keys go to the editor, which is now open over the cell.
  key(form.Text1, Qt::Key_Q, "q");
  key(form.Text1, Qt::Key_Down);  // back to the grid, one row down: the text is stored
  EXPECT_EQ(grid->currentRow(), 1);
  EXPECT_FALSE(form.Text1->isVisible());
  EXPECT_EQ(text(grid, 0, 2), "Zq");

  // Down left the current cell at row 1, column 2. Backspace opens the editor there with empty
  // text in place of "name".
  key(grid, Qt::Key_Backspace);
  EXPECT_EQ(form.Text1->text(), "");
  key(form.Text1, Qt::Key_Escape);  // hidden without storing
  EXPECT_FALSE(form.Text1->isVisible());
  // Leaving the cell after Escape must not store the empty editor text either, so the cell is read
  // only after the move.
  grid->setCurrentCell(2, 2);
  EXPECT_EQ(text(grid, 1, 2), "name");
}

TEST_F(RetypeDialogTest, OKRefusesBadNamesWithTheCellSelected) {
  colRetypeFrm form;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.show();
  QTableWidget* grid = form.MSFlexGrid1;
  // Writing to the items bypasses the editors, so the names that run checks are those in the grid
  // cells.
  grid->item(1, 2)->setText("x");
  grid->item(3, 2)->setText(" x ");
  // Puts the current cell elsewhere, so that row 3, column 2 can only be the refusal's own
  // selection.
  grid->setCurrentCell(0, 0);
  // The refusal comes before the parameter file is written and before the server is called, and
  // the window stays open for a correction.
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"列名が重複しています．", "パラメータが正しく入力されていません。"}));
  EXPECT_EQ(grid->currentRow(), 3);
  EXPECT_EQ(grid->currentColumn(), 2);
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(exists(infoPath));
  EXPECT_EQ(server->runs, 0);
}

TEST_F(RetypeDialogTest, ARunConvertsAndExpandsTheMarkedColumn) {
  colRetypeFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  QTableWidget* grid = form.MSFlexGrid1;
  // Three changes go into one run: id becomes real, sales is renamed and made an integer, and name
  // is marked for expansion.
  grid->item(0, 3)->setText("実数");
  grid->item(2, 2)->setText("売上");
  grid->item(2, 3)->setText("整数");
  grid->item(1, 4)->setText("X");
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(server->lastFunName, "colRetype");
  // Eleven characters cover the function name, the comma and the first digit of the result; the
  // rest of the line is not compared.
  EXPECT_EQ(readFile(resultFile()).substr(0, 11), "colRetype,0");
  // After the run the first long argument of the call record is the handle under which the server
  // holds the output sheet.
  dslib::DataSheet* out = server->sheet(form.callRecord().lngArgs[0]);
  ASSERT_NE(out, nullptr);
  out->reopen();
  std::vector<std::string> names = out->column_names();
  // The marked column stays in place, and one column for each of its values n0 to n6 is added
  // behind the input columns.
  EXPECT_EQ(names, (std::vector<std::string>{"id", "name", "売上", "region", "score", "name.n0", "name.n1", "name.n2",
                                              "name.n3", "name.n4", "name.n5", "name.n6"}));
  EXPECT_EQ(out->column_type(0), dslib::kRealColumn);
  EXPECT_EQ(out->column_type(2), dslib::kIntegerColumn);
  const plugintest::Rows cells = plugintest::cells(*out);
  // This row's name is n3, so the 1 stands under name.n3 and the other six added columns hold 0.
  EXPECT_EQ(cells[3], (std::vector<std::string>{"3", "n3", "4", "east", "0.5", "0", "0", "0", "1", "0", "0", "0"}));
  form.close();  // the run is done: no cancel record
  EXPECT_EQ(readFile(resultFile()).substr(0, 11), "colRetype,0");
}

TEST_F(RetypeDialogTest, ClosingUnrunOrAfterAFailureWritesTheCancelResult) {
  colRetypeFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  platform::setProgramFolders(dslibtest::rootDir(), root + "/none");  // no engine: the run fails
  form.MSFlexGrid1->item(1, 4)->setText("X");
  extrun::ModalDriver driver;
  EXPECT_FALSE(form.run(true));
  EXPECT_EQ(forgotten, 1);
  form.show();
  form.close();
  // The whole file is compared, so the cancel line with code 2 must be its only content, whatever
  // the failed run left there.
  EXPECT_EQ(readFile(resultFile()), "列形式変更,2\r\n");
}
