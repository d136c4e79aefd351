// The data-sheet window offscreen: paging with the real sheetCut, the page
// fill, the layout line, editing and the column programs, saving back, the
// close question and printing.
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QTextEdit>
#include <QComboBox>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include "commonui/sheet/DataSheet.h"
#include "datasheet/DataSheetGui.h"
#include "commonui/sheet/SheetPages.h"
#include "execution/MethodRun.h"
#include "outside/sheettools/SheetTools.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Modal.h"
#include "framework/gui/TextSearchForm.h"
#include "system/ContextMenus.h"
#include "system/DataEditWindow.h"
#include "system/PopUpMenuOwner.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/support/AppWindow.h"
#include "tests/datasheet/TableText.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/ScratchUserRoot.h"

namespace fs = std::filesystem;
using testsupport::makeTable;
using testsupport::readFile;
using testsupport::writeFile;

namespace {


// Runs the deletions a close has asked for.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Counts line feeds, so a last line without a line end is not counted: "a\nb" gives 1.
size_t lineCount(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Each test works on a DataSheet held in window. The fixture puts its own handlers into
// process-wide hooks, so a test sees the messages, the program calls and the boxes the window
// causes, and TearDown takes the handlers out again.
class DataSheetTest : public ::testing::Test {
 protected:
  // The application is made first because no Qt widget can exist without it. The handlers set here
  // capture this and stay valid only until TearDown clears them.
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    root = testsupport::freshUserRootForTest();
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    shellHooks::hooks().prtMessage = [this](const std::string& s) { messages.push_back(s); };
    // Every program call is recorded, then run for real.
    sheetpages::programRunner() = [this](const std::vector<std::string>& argv,
                                         const platform::process::StartOptions& options) {
      // Recorded before the runner is moved out: the move can take this closure and its captured
      // this along, so the lines after it use only arguments and locals.
      calls.push_back(argv);
      // The recorder takes itself out for the length of the call, so runProgram does not come back
      // into it, and is put back afterwards for the next program.
      auto saved = std::move(sheetpages::programRunner());
      const int code = sheetpages::runProgram(argv, options);
      sheetpages::programRunner() = std::move(saved);
      return code;
    };
  }
  // The runner and the message hook point into this fixture, so they are cleared before it goes. A
  // window still open is deleted, not closed: deletion sends no close event, so no save question
  // comes up for a changed table.
  void TearDown() override {
    sheetpages::programRunner() = nullptr;
    shellHooks::hooks().prtMessage = nullptr;
    shell::menuPopper() = nullptr;
    platform::setModalResponder(nullptr);
    if (window) delete window.data();
  }

  // Opens one protected sheet, for editing with a null node or just for viewing. The old window is
  // not deleted here, so a test that opens a second one first deletes the old one or closes it and
  // calls settle(); otherwise TearDown would no longer reach it.
  DataSheet* open(const std::string& file, bool edit = false) {
    window = new DataSheet;
    if (edit)
      window->loadObjectForDataNodeEdit(1, {file}, {"sheet"}, {true}, nullptr);
    else
      window->loadObject(1, {file}, {"sheet"}, {true});
    return window;
  }
  // Answers the next input box with the text.
  void answerInput(const std::string& text) {
    // The text is captured by value because the dialog opens after this function has returned. The
    // responder stays until another is set, so further input boxes get the same text, and dialogs
    // of other kinds are simply accepted.
    platform::setModalResponder([text](QDialog& d) {
      if (auto* box = qobject_cast<QInputDialog*>(&d)) box->setTextValue(QString::fromStdString(text));
      return static_cast<int>(QDialog::Accepted);
    });
  }
  // Compares just the file name of argv[0], so the program folder does not matter. The result is a
  // copy: calls made later are seen only by asking again.
  std::vector<std::vector<std::string>> callsOf(const std::string& program) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& c : calls)
      if (fs::path(c[0]).filename() == program) out.push_back(c);
    return out;
  }
  // Needs an open window. A reference kept from here is dead once that window is deleted, so it is
  // fetched again for a new one.
  platform::FlexGrid& grid() { return *window->grid(); }

  std::string root;
  std::vector<std::string> messages;
  std::vector<std::vector<std::string>> calls;
  // Becomes null by itself when the window is destroyed, which is how the tests tell a finished
  // close from a refused one.
  QPointer<DataSheet> window;
  platform::ScriptedMsgBox boxes;
};

}  // namespace

TEST_F(DataSheetTest, PagesOfTwentyThousandRows) {
  // A full page holds 8999 rows, so 20,000 rows split into 8999 + 8999 + 2002.
  writeFile("t.csv", makeTable(20000, 25));
  open("t.csv");
  ASSERT_EQ(window->pageCount(), 3);
  EXPECT_EQ(window->pageRows(1), 8999);
  EXPECT_EQ(window->pageRows(3), 2002);
  auto* pages = window->findChild<QComboBox*>("Combo2");
  EXPECT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->itemText(2), "Page. 3");
  // Grid row 0 is the header and column 0 the row numbers, so a page of 8999 rows shows as 9000.
  EXPECT_EQ(grid().Rows(), 9000);
  EXPECT_EQ(grid().text(0, 25), "h25");
  EXPECT_EQ(grid().text(1, 1), "11");
  window->selectPage(3);
  EXPECT_EQ(grid().Rows(), 2003);
  // Two full pages come before this one: 2 * 8999 + 1 = 17999. makeTable fills a cell with row *
  // 10 + column, so its first cell is 179991.
  EXPECT_EQ(grid().text(1, 0), "17999");  // running row numbers
  EXPECT_EQ(grid().text(1, 1), std::to_string(17999 * 10 + 1));
  EXPECT_EQ(grid().ColAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  // sheetCut started with its argument list: program, parameter file, two
  // fillers, answer file.
  auto cuts = callsOf("sheetCut");
  ASSERT_EQ(cuts.size(), 3u);
  EXPECT_EQ(cuts[0], (std::vector<std::string>{initGS::systemCmd + "/sheetCut", initGS::systemTemp + "/qelSplitParTmp.txt",
                                               "dumy", "dumy", initGS::systemTemp + "/qelSplitAnsTmp.txt"}));
}

TEST_F(DataSheetTest, EmptyHeaderOnlyAndRaggedTables) {
  // A lone line end gives no column at all, which is reported in a box; a header without rows,
  // further down, still opens as a table.
  writeFile("empty.csv", "\r\n");
  open("empty.csv");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"開くファイルは空テーブルです。"});
  delete window.data();

  writeFile("head.csv", "a,b,\r\n");
  open("head.csv");
  EXPECT_EQ(window->pageCount(), 1);
  EXPECT_EQ(grid().Rows(), 2);  // one empty row
  // Three names, the last one empty, plus the row number column.
  EXPECT_EQ(grid().Cols(), 4);
  EXPECT_EQ(grid().text(0, 3), "");  // the trailing comma's empty name
  // The window is never shown here, so isVisible() would be false in either case; isVisibleTo()
  // tells whether the page list itself is hidden, as it is for a single page.
  EXPECT_FALSE(window->findChild<QComboBox*>("Combo2")->isVisibleTo(window));
  delete window.data();

  // The first row is two cells short and the second has one too many. Missing cells read as empty,
  // and the surplus cell must not push the rows below it out of place.
  writeFile("ragged.csv", "a,b,c\r\n1\r\n2,2,2,2\r\n3,3,3\r\n");
  open("ragged.csv");
  EXPECT_EQ(grid().text(2, 1), "2");
  EXPECT_EQ(grid().text(3, 1), "3");  // no row shifted
  EXPECT_EQ(grid().text(1, 2), "");
  EXPECT_EQ(grid().ColAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST_F(DataSheetTest, LayoutLineWrittenWithoutLineEndAndDroppedWhenStale) {
  writeFile("t.csv", makeTable(3, 4));
  const std::string layout = root + "/node.ifo";
  open("t.csv");
  // The layout is written while the window closes, so the file name has to be set before that.
  window->parFileName = layout;
  window->close();
  settle();
  const std::string line = readFile(layout);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.find('\n'), std::string::npos);
  // The line starts with the grid's column count: four data columns and the row number column.
  EXPECT_EQ(line.substr(0, 2), "5,");

  // The table has grown by a column: the stored layout no longer fits.
  writeFile("t.csv", makeTable(3, 5));
  // This time the name is set before loading, because the stored layout is looked at during the
  // load. It was written for 5 columns and the grid now has 6, so the file is deleted and the
  // columns keep a usable width.
  window = new DataSheet;
  window->parFileName = layout;
  window->loadObject(1, {"t.csv"}, {"t"}, {true});
  EXPECT_FALSE(fs::exists(layout));
  EXPECT_GT(grid().ColWidth(1), 0);
}

TEST_F(DataSheetTest, StatisticsAndDiagramViews) {
  // After the first five fields of the second line come pairs of value and count, red 3 and blue
  // 5, and each pair becomes a grid row.
  writeFile("d.sta", "1,0\r\ncolour,a,b,c,d,red,3,blue,5\r\n");
  window = new DataSheet;
  ASSERT_TRUE(window->loadSta("d.sta"));
  EXPECT_EQ(grid().text(1, 1), "red");
  EXPECT_EQ(grid().text(2, 2), "5");
  EXPECT_EQ(grid().text(0, 2), "数0");

  std::string values;
  // Three names need 3 * 3 = 9 value lines, one for each ordered pair, which makes ten grid rows
  // with the header.
  for (int k = 0; k < 9; ++k) values += "0.1,0.2,0.3,0.4\r\n";
  writeFile("wdg.txt", "a,b,c\r\n" + values);
  ASSERT_TRUE(window->loadWebDg("", "wdg.txt"));
  EXPECT_EQ(grid().Rows(), 10);
  // Rows 1, 5 and 9 are those where a name meets itself (a-a, b-b, c-c); the second name is shown
  // as a blank there.
  for (int r : {1, 5, 9}) EXPECT_EQ(grid().text(r, 2), " ");
  EXPECT_FALSE(window->loadWebDg("", ""));
  writeFile("bad.sta", "x\r\n");
  EXPECT_FALSE(window->loadSta("bad.sta"));
  // Just the unreadable statistics file gives a message; the refused diagram call before it gives
  // none.
  EXPECT_EQ(messages, std::vector<std::string>{"統計情報ファイルの読み込みに失敗しました。"});
}

TEST_F(DataSheetTest, WebGraphStepMakesTheRuleTable) {
  datasheet::installDataSheetGui();
  std::string values;
  for (int k = 0; k < 4; ++k) values += "1,2,3,4\r\n";
  writeFile("wdg.txt", "x,y\r\n" + values);
  auto& show = execution::methodRunServices().showWebDiagramTable;
  ASSERT_TRUE(show);
  ASSERT_TRUE(show("wdg.txt", "rules.txt"));
  // Two names give four rules in the order x-x, x-y, y-x, y-y, and a name paired with itself has a
  // blank as its conclusion.
  EXPECT_EQ(readFile("rules.txt"),
            "前提,結論,サポート,信頼度,Lift,Conviction\r\nx, ,1,2,3,4\r\nx,y,1,2,3,4\r\ny,x,1,2,3,4\r\ny, ,1,2,3,4\r\n");
  writeFile("one.txt", "x\r\n");
  EXPECT_FALSE(show("one.txt", "rules2.txt"));
  // The windows opened by the step are not held in window, so TearDown would miss them.
  // topLevelWidgets() returns its own list, so deleting inside the loop does not disturb it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* ds = dynamic_cast<DataSheet*>(w)) delete ds;
  // These two settings outlive the fixture and TearDown does not reset them, so it is done here.
  execution::methodRunServices().showWebDiagramTable = nullptr;
  shellHooks::hooks().showDataTypeForm = nullptr;
}

TEST_F(DataSheetTest, ColumnChangesReachEveryPage) {
  writeFile("t.csv", makeTable(20000, 5));
  open("t.csv");
  ASSERT_EQ(window->pageCount(), 3);
  const auto pages = sheetpages::pageFiles(window->pageBase(), 3);
  auto& g = grid();

  g.selectBlock(1, 2, 1, 3);  // columns 2 to 3
  window->mnuDSC_Click();
  auto drops = callsOf("colDrop");
  ASSERT_EQ(drops.size(), 1u);
  // The range is counted from 0 with its end left out: columns 2 to 3 are indexes 1 and 2, passed
  // as 1 and 3. The page files follow from argument 4 on.
  EXPECT_EQ(drops[0][1], "1");
  EXPECT_EQ(drops[0][2], "3");
  EXPECT_EQ(std::vector<std::string>(drops[0].begin() + 4, drops[0].end()), pages);
  EXPECT_EQ(window->colNames(), (std::vector<std::string>{"h1", "h4", "h5"}));
  // The carriage return in the compared text shows that no further name follows the third one.
  for (int p : {2, 3}) EXPECT_EQ(readFile(pages[p - 1]).substr(0, 9), "h1,h4,h5\r") << p;

  g.selectBlock(1, 2, 1, 3);  // to the last column
  window->mnuDSC_Click();
  // A range that reaches the last column is passed with -1 as its end instead of an index.
  EXPECT_EQ(callsOf("colDrop")[1][2], "-1");

  answerInput("tail");
  window->mnuIC_Click();
  // Likewise -1 as the position means behind the last column, whereas inserting before column 2
  // passes index 1.
  EXPECT_EQ(callsOf("colSplice")[0][2], "-1");
  answerInput("new");
  g.selectBlock(1, 2, 1, 2);  // before column 2
  window->mnuInsertC_Click();
  auto splices = callsOf("colSplice");
  ASSERT_EQ(splices.size(), 2u);
  EXPECT_EQ(splices[1][1], "new");
  EXPECT_EQ(splices[1][2], "1");
  EXPECT_EQ(std::vector<std::string>(splices[1].begin() + 4, splices[1].end()), pages);
  EXPECT_EQ(readFile(pages[2]).substr(0, 12), "h1,new,tail\r");
  EXPECT_EQ(readFile(pages[1]).substr(0, 12), "h1,new,tail\r");
  EXPECT_EQ(window->colNames(), (std::vector<std::string>{"h1", "new", "tail"}));
  EXPECT_EQ(window->nCol(), 3);

  // Every column selected: one stays.
  g.selectBlock(1, 1, 1, 3);
  window->mnuDSC_Click();
  // The column that stays is the last one, tail, as the header compared further down shows; with
  // the row numbers that makes two.
  EXPECT_EQ(g.Cols(), 2);
  EXPECT_EQ(boxes.texts().back(), "The last column remained can not be deleted");

  // A name with a comma is taken, quoted in every page.
  answerInput("a,b");
  window->mnuIC_Click();
  EXPECT_EQ(g.Cols(), 3);
  EXPECT_EQ(g.text(0, 2), "a,b");
  EXPECT_EQ(readFile(pages[1]).substr(0, 12), "tail,\"a,b\"\r\n");

  // A right click on a column header opens the header menu for that
  // column; the new name stays when the page changes.
  std::vector<std::string> popped;
  // The replacement only notes the menu's name and opens nothing. The click still has to come
  // before pickMenuItem, since it makes this window the owner of the menu and sets the column the
  // item works on.
  shell::menuPopper() = [&](const std::string& menu) { popped.push_back(menu); };
  // The point lies 30 past the row number column and halfway down the header row, so it hits the
  // header of column 1.
  g.onMouseDown(Qt::RightButton, g.ColWidth(0) + 30, g.RowHeight(0) / 2);
  EXPECT_EQ(popped, std::vector<std::string>{"mnuEditColName"});
  EXPECT_EQ(shell::popUpMenuOwner(), static_cast<shell::PopUpMenuOwner*>(window.data()));
  answerInput("renamed");
  shell::pickMenuItem("mnuEditColName", "mnuEditColNameEdit");
  EXPECT_EQ(g.text(0, 1), "renamed");
  // Another page is loaded into the grid here, so the new name must not live in the grid cell
  // alone.
  window->selectPage(2);
  EXPECT_EQ(g.text(0, 1), "renamed");
}

TEST_F(DataSheetTest, InCellEditingRowsAndSearch) {
  writeFile("t.csv", makeTable(5, 3));
  open("t.csv");
  // The editor can only report itself visible once its window is shown.
  window->show();
  auto& g = grid();
  auto* editor = window->findChild<QLineEdit*>("txtEdit");
  g.selectBlock(2, 2, 2, 2);
  // A typed character opens the editor with that character in place of the cell's 22, while the
  // space below opens it with the old text kept.
  QTest::keyClick(&g, Qt::Key_7);
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->text(), "7");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(g.text(2, 2), "22");  // Esc drops the text

  QTest::keyClick(&g, Qt::Key_Space);
  EXPECT_EQ(editor->text(), "22");  // the space opens the cell's text
  editor->setText("x,y");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(g.text(2, 2), "x,y");

  QTest::keyClick(&g, Qt::Key_9);
  g.selectBlock(3, 3, 3, 3);  // leaving the cell commits
  EXPECT_EQ(g.text(2, 2), "9");
  QTest::keyClick(&g, Qt::Key_Delete);  // clears the cell, opens no editor
  EXPECT_EQ(g.text(3, 3), "");
  EXPECT_FALSE(editor->isVisible());

  // The current cell is in row 3, so the empty row goes in there and the old rows 3 to 5 move down
  // to 4 to 6.
  window->mnuIR_Click();
  EXPECT_EQ(g.Rows(), 7);
  EXPECT_EQ(g.text(3, 1), "");
  EXPECT_EQ(g.text(6, 0), "6");  // numbered again from 1

  std::string text = "51";
  // 51 was row 5, column 1 of the file and is now in grid row 6 because of the inserted row. A
  // search without a hit leaves the current cell where it was.
  window->textSearch(text);
  EXPECT_EQ(g.Row(), 6);
  EXPECT_EQ(g.Col(), 1);
  text = "nothing";
  window->textSearch(text);
  EXPECT_EQ(g.Row(), 6);

  // The grid menu: the save-back item only in node-edit mode; its items
  // reach this window.
  std::vector<std::string> popped;
  shell::menuPopper() = [&](const std::string& menu) { popped.push_back(menu); };
  g.onMouseDown(Qt::RightButton, g.ColWidth(0) + 30, g.RowHeight(0) + 30);
  EXPECT_EQ(popped, std::vector<std::string>{"mnuXDS"});
  // The table was opened with loadObject, not for node editing.
  EXPECT_FALSE(shell::contextMenu("mnuXDS").item("mnuXSaveUwagaki").enabled);
  EXPECT_TRUE(shell::contextMenu("mnuXDS").item("mnuXCCP1").visible);
  const int rowsBefore = g.Rows();
  shell::pickMenuItem("mnuXDS", "mnuXNewR1");
  EXPECT_EQ(g.Rows(), rowsBefore + 1);
  shell::pickMenuItem("mnuXDS", "mnuXSearchText");
  TextSearchForm* finder = nullptr;
  // The search window is a top-level window of its own, so it is looked for there; hidden ones are
  // passed over.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = dynamic_cast<TextSearchForm*>(w); f && f->isVisible()) finder = f;
  ASSERT_TRUE(finder);
  finder->m_Text_SearchText->setText("13");
  finder->m_Button_Search_Click();
  EXPECT_EQ(g.Row(), 1);
  EXPECT_EQ(g.Col(), 3);

  g.selectBlock(1, 1, 6, 1);
  // Sorts downwards, and mnuSort3 upwards. Row 3 has an empty first cell, yet 11 comes out on top,
  // so empty cells do not sort ahead of numbers.
  window->mnuSort2_Click();
  EXPECT_EQ(g.text(1, 1), "51");
  window->mnuSort3_Click();
  EXPECT_EQ(g.text(1, 1), "11");
}

TEST_F(DataSheetTest, SaveBackJoinsThePagesAndEmptyCellsStayEmpty) {
  // Exactly three full pages, so a wrong page limit would show up as a fourth page or a missing
  // row.
  writeFile("t.csv", makeTable(3 * 8999, 5));
  open("t.csv", true);
  ASSERT_EQ(window->pageCount(), 3);
  grid().setText(1, 2, "");
  // Changing the page must carry the edit of page 1 into its page file, because the save joins the
  // pages and not just the one on screen.
  window->selectPage(2);
  grid().setText(1, 1, "7");
  window->mnuSaveUwagaki_Click();
  const std::string saved = readFile("t.csv");
  EXPECT_EQ(lineCount(saved), 26998u);  // one header, 26,997 rows
  EXPECT_EQ(saved.substr(0, 30), "h1,h2,h3,h4,h5\r\n11,,13,14,15\r\n");
  // Untouched rows begin with row * 10 + 1, at least 11, so a line starting with 7 can only be the
  // edited first row of page 2.
  EXPECT_NE(saved.find("\r\n7,"), std::string::npos);
  EXPECT_TRUE(boxes.texts().empty());

  // A CSV copy through fileDup holds the same table.
  platform::setModalResponder([](QDialog& d) {
    if (auto* f = qobject_cast<QFileDialog*>(&d)) f->selectFile(QString::fromStdString(fs::absolute("copy.csv").string()));
    return static_cast<int>(QDialog::Accepted);
  });
  window->mnuSave_Click();
  EXPECT_EQ(callsOf("fileDup").size(), 1u);
  EXPECT_EQ(readFile("copy.csv"), saved);
  EXPECT_EQ(Module1::lastSaveFolder, fs::current_path().string());
}

TEST_F(DataSheetTest, SavingKeepsTheHeaderShownOnALaterPage) {
  writeFile("t.csv", makeTable(3 * 8999, 3));
  open("t.csv", true);
  ASSERT_EQ(window->pageCount(), 3);
  // The new name is given while page 3 is shown, but the header of the saved file stands above the
  // rows of page 1, so the name has to reach that page too.
  window->selectPage(3);
  auto& g = grid();
  shell::menuPopper() = [](const std::string&) {};
  g.onMouseDown(Qt::RightButton, g.ColWidth(0) + 30, g.RowHeight(0) / 2);
  answerInput("renamed");
  shell::pickMenuItem("mnuEditColName", "mnuEditColNameEdit");
  ASSERT_EQ(g.text(0, 1), "renamed");

  window->mnuSaveUwagaki_Click();
  const std::string saved = readFile("t.csv");
  EXPECT_EQ(saved.substr(0, 22), "renamed,h2,h3\r\n11,12,1");
  EXPECT_EQ(lineCount(saved), 26998u);
  // The CSV copy carries it too, and the saved table counts as unchanged.
  platform::setModalResponder([](QDialog& d) {
    if (auto* f = qobject_cast<QFileDialog*>(&d)) f->selectFile(QString::fromStdString(fs::absolute("copy.csv").string()));
    return static_cast<int>(QDialog::Accepted);
  });
  window->mnuSave_Click();
  EXPECT_EQ(readFile("copy.csv"), saved);
  // The rename was saved back and a copy does not count as a change, so the window closes without
  // a question.
  window->close();
  settle();
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(DataSheetTest, ACp932SheetIsSavedBackInCp932) {
  // Half-width katakana, ① and 髙 are in the table because CP932 has them while plain Shift_JIS
  // lacks the last two; a conversion with the wrong table would lose them.
  const std::string table = "番号,氏名,所属\r\n1,山田太郎,営業部\r\n2,ｶﾀｶﾅ～①,総務課\r\n3,髙橋,ＡＢＣ\r\n";
  const std::string bytes = platform::utf8ToCp932(table);
  // Makes sure the bytes cannot be read as UTF-8, otherwise the test would not show that the
  // encoding was recognised.
  ASSERT_FALSE(platform::isValidUtf8(bytes));
  writeFile("sjis.csv", bytes);
  open("sjis.csv", true);
  EXPECT_EQ(grid().text(0, 2), "氏名");
  EXPECT_EQ(grid().text(2, 2), "ｶﾀｶﾅ～①");
  window->mnuSaveUwagaki_Click();
  EXPECT_EQ(readFile("sjis.csv"), bytes);  // byte for byte

  grid().setText(1, 3, "開発部");
  window->mnuSaveUwagaki_Click();
  std::string edited = table;
  // find() and size() count bytes of the UTF-8 text, so the whole name is swapped before the text
  // is converted.
  edited.replace(edited.find("営業部"), std::string("営業部").size(), "開発部");
  EXPECT_EQ(readFile("sjis.csv"), platform::utf8ToCp932(edited));
  EXPECT_TRUE(boxes.texts().empty());

  // Saved under a new name, it is CP932 too.
  platform::setModalResponder([](QDialog& d) {
    if (auto* f = qobject_cast<QFileDialog*>(&d)) f->selectFile(QString::fromStdString(fs::absolute("copy.csv").string()));
    return static_cast<int>(QDialog::Accepted);
  });
  window->mnuSave_Click();
  EXPECT_EQ(readFile("copy.csv"), platform::utf8ToCp932(edited));
  EXPECT_TRUE(boxes.texts().empty());

  // A character CP932 lacks: the table is kept whole in UTF-8, and the user
  // is told which character made the change.
  grid().setText(3, 2, "𠮷野");
  window->mnuSaveUwagaki_Click();
  const std::string saved = readFile("sjis.csv");
  EXPECT_TRUE(platform::isValidUtf8(saved));
  EXPECT_NE(saved.find("\r\n3,𠮷野,ＡＢＣ\r\n"), std::string::npos);
  // This is the first box of the test: the earlier saves went through in CP932 without a word.
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_NE(boxes.texts()[0].find("「𠮷」"), std::string::npos) << boxes.texts()[0];
  EXPECT_NE(boxes.texts()[0].find("UTF-8"), std::string::npos);
}

// A table of 30,000 pages: sheetCut is run in this process with one row a
// page; the column programs run for real and get the pages in a list file.
TEST_F(DataSheetTest, ColumnProgramsReachThirtyThousandPages) {
  constexpr int kPages = 30000;
  sheetpages::programRunner() = [this](const std::vector<std::string>& argv,
                                       const platform::process::StartOptions& options) {
    calls.push_back(argv);
    if (fs::path(argv[0]).filename() == "sheetCut") {
      auto par = platform::readTextLines(argv[1]).value();
      // The second line of the parameter file is the number of rows to a page. With 1 in it,
      // 30,000 rows become 30,000 pages, and running sheetCut in this process spares starting a
      // program for it.
      par[1] = "1";
      fs::remove(argv[1]);
      platform::writeTextLines(argv[1], par);
      return sheettools::runSheetCut(argv[1], argv[4]);
    }
    auto saved = std::move(sheetpages::programRunner());
    const int code = sheetpages::runProgram(argv, options);
    sheetpages::programRunner() = std::move(saved);
    return code;
  };
  writeFile("t.csv", makeTable(kPages, 4));
  open("t.csv");
  ASSERT_EQ(window->pageCount(), kPages);
  const auto pages = sheetpages::pageFiles(window->pageBase(), kPages);
  auto& g = grid();

  g.selectBlock(1, 2, 1, 3);  // columns 2 and 3
  window->mnuDSC_Click();
  answerInput("new");
  g.selectBlock(1, 2, 1, 2);  // before column 2
  window->mnuInsertC_Click();
  for (const char* program : {"colDrop", "colSplice"}) {
    const auto run = callsOf(program);
    ASSERT_EQ(run.size(), 1u) << program;
    // Program, three arguments and one list file marked with @. That many names would not fit on a
    // command line, so here they are not passed one by one as with three pages.
    ASSERT_EQ(run[0].size(), 5u) << program;
    EXPECT_EQ(run[0][4][0], '@') << program;
    EXPECT_FALSE(fs::exists(run[0][4].substr(1))) << "the list file is removed";
  }
  for (int page : {1, 2, 15000, kPages}) {
    // With one row to a page, the page number is also the row number: page 2 holds 21 and 24
    // around the new empty cell. The pages checked are the first two, one in the middle and the
    // last.
    const int64_t r = page;
    EXPECT_EQ(readFile(pages[page - 1]), "h1,new,h4\r\n" + std::to_string(r * 10 + 1) + ",," + std::to_string(r * 10 + 4) +
                                             "\r\n")
        << page;
  }

  // The CSV copy through fileDup holds every page.
  platform::setModalResponder([](QDialog& d) {
    if (auto* f = qobject_cast<QFileDialog*>(&d)) f->selectFile(QString::fromStdString(fs::absolute("copy.csv").string()));
    return static_cast<int>(QDialog::Accepted);
  });
  window->mnuSave_Click();
  ASSERT_EQ(callsOf("fileDup").size(), 1u);
  // The page files are not among the arguments, so the call stays this short for any number of
  // pages.
  EXPECT_EQ(callsOf("fileDup")[0].size(), 3u);
  const std::string copy = readFile("copy.csv");
  EXPECT_EQ(lineCount(copy), static_cast<size_t>(kPages) + 1);
  EXPECT_EQ(copy.substr(0, 21), "h1,new,h4\r\n11,,14\r\n21");
  EXPECT_EQ(copy.substr(copy.size() - 18), "\r\n300001,,300004\r\n");
}

TEST_F(DataSheetTest, CloseQuestionOnlyAfterAChange) {
  writeFile("t.csv", makeTable(3, 2));
  open("t.csv", true);
  window->close();
  settle();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(window.isNull());

  open("t.csv", true);
  grid().setText(1, 1, "5");
  // Cancel has to leave the window open with its change, so the second close below asks again.
  boxes.answer(platform::vbCancel);
  window->close();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "データの内容は変更されています。\r\n変更を保存しますか？");
  // The low three bits of a message box style hold the set of buttons; the icon and the other
  // options lie above them.
  EXPECT_EQ(boxes.shown()[0].style & 7, platform::vbYesNoCancel);
  EXPECT_FALSE(window.isNull());

  // With cancelling switched off, the question offers just Yes and No, and No closes the window
  // and leaves the file as it was.
  window->cancelAbleUnLoadFlagSet(false);
  boxes.answer(platform::vbNo);
  window->close();
  settle();
  EXPECT_EQ(boxes.shown()[1].style & 7, platform::vbYesNo);
  EXPECT_TRUE(window.isNull());
  EXPECT_EQ(readFile("t.csv"), makeTable(3, 2));
}

TEST_F(DataSheetTest, FailedSaveBackChangesNothingAndKeepsTheWindow) {
  fs::create_directories("gone");
  writeFile("gone/t.csv", makeTable(3, 2));
  open("gone/t.csv", true);
  // Removed only after opening: the window works on its own page files, so the edit still succeeds
  // and just the write at the end fails.
  fs::remove_all("gone");  // the target's folder cannot be written any more
  grid().setText(1, 1, "5");
  boxes.answer(platform::vbYes);
  window->close();
  settle();
  EXPECT_FALSE(window.isNull());
  EXPECT_EQ(boxes.texts().back(), "internal error : mnuSaveUwagaki_Click()");
  EXPECT_FALSE(fs::exists("gone"));
  // Ends the test without another save: No drops the change, and TearDown deletes the window if
  // the close has not yet done so.
  window->cancelAbleUnLoadFlagSet(false);
  boxes.answer(platform::vbNo);
  window->close();
}

TEST_F(DataSheetTest, PrintingASelectionTallerThanAPage) {
  writeFile("t.csv", makeTable(200, 3));
  open("t.csv");
  window->show();
  const std::string pdf = root + "/print.pdf";
  platform::setModalResponder([pdf](QDialog& d) {
    if (auto* f = qobject_cast<QFileDialog*>(&d)) f->selectFile(QString::fromStdString(pdf));
    return static_cast<int>(QDialog::Accepted);
  });
  auto& g = grid();
  // Adds up row heights from row 1 until they pass what fits on one page; rows ends one past the
  // last row added and is used as the end of the selection.
  int rows = 1, height = 0;
  while (height < 30000 && rows < 200) height += g.RowHeight(rows++);
  g.selectBlock(1, 1, rows, 3);
  window->mnuPrint_Click();
  const auto& blocks = window->printedBlocks();
  ASSERT_GE(blocks.size(), 2u);
  // Each block is one printed page, and each repeats the header and the row numbers so that a page
  // can be read by itself.
  for (const auto& b : blocks) {
    EXPECT_TRUE(b.headerRow);
    EXPECT_TRUE(b.rowNumbers);
  }
  EXPECT_EQ(blocks.front().r1, 1);
  EXPECT_EQ(blocks.back().r2, rows);
  const std::string bytes = readFile(pdf);
  size_t pages = 0;
  // The search text also matches "/Type /Pages", the node that groups pages in a PDF; the twelfth
  // character tells them apart, so only real pages are counted.
  for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  EXPECT_EQ(pages, blocks.size());
  // The selection is back as it was.
  EXPECT_EQ(g.RowSel(), rows);
  // A row in the middle of the selection has its height again after printing.
  EXPECT_GT(g.RowHeight(2), 0);
}

TEST_F(DataSheetTest, OpenSwitchTypeSaveBackClose) {
  // 9500 rows make a second page of 501. Its first row is row 9000 of the file, with the cells
  // 90001 and 90002, so the saved line reads 7,90002.
  writeFile("t.csv", makeTable(9500, 2));
  open("t.csv", true);
  window->show();
  window->selectPage(2);
  auto& g = grid();
  g.selectBlock(1, 1, 1, 1);
  QTest::keyClick(&g, Qt::Key_7);
  QTest::keyClick(window->findChild<QLineEdit*>("txtEdit"), Qt::Key_Return);
  EXPECT_EQ(g.text(1, 1), "7");
  EXPECT_TRUE(window->CommonFunc_uwagakiSave(true));
  EXPECT_NE(readFile("t.csv").find("\r\n7,90002\r\n"), std::string::npos);
  window->close();
  settle();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(window.isNull());
}

TEST_F(DataSheetTest, SheetsAndTheTextView) {
  writeFile("a.csv", makeTable(2, 2));
  writeFile("b.txt", "x,y\r\n1,2\r\n");
  writeFile("temp.csv", makeTable(1, 1));
  window = new DataSheet;
  // Sheet 2 names a file that does not exist, and sheet 3 is the one not protected. Sheets are
  // counted from 1.
  window->loadObject(3, {"a.csv", "missing.csv", "temp.csv"}, {"A", "B", "T"}, {true, true, false});
  window->selectSheet(2);  // cannot be shown: back to the first
  EXPECT_EQ(messages, std::vector<std::string>{"データBの結果を開けません。"});
  EXPECT_EQ(grid().text(0, 1), "h1");
  window->selectSheet(3);
  EXPECT_EQ(grid().Cols(), 2);
  window->close();
  settle();
  EXPECT_FALSE(fs::exists("temp.csv"));  // unprotected sheets go with the window
  EXPECT_TRUE(fs::exists("a.csv"));

  // A .txt sheet is a table, except through the text entry.
  open("b.txt");
  EXPECT_EQ(grid().text(1, 2), "2");
  delete window.data();
  window = new DataSheet;
  window->loadObjectForTextDirectPrint(1, {"b.txt"}, {"B"}, {true});
  // The text view shows the file as it is, header line included, with CR LF turned into a single
  // line feed.
  EXPECT_EQ(window->textView()->toPlainText(), "x,y\n1,2\n");
  EXPECT_FALSE(window->grid()->isVisibleTo(window));

  // Saving the text view writes only a .txt (or .dat) name.
  auto chooseFile = [](const std::string& name) {
    platform::setModalResponder([name](QDialog& d) {
      if (auto* f = qobject_cast<QFileDialog*>(&d)) f->selectFile(QString::fromStdString(fs::absolute(name).string()));
      return static_cast<int>(QDialog::Accepted);
    });
  };
  // The refused name comes first, so the file found afterwards can only come from the second save.
  chooseFile("out.rtf");
  window->mnuFileSaveAs_Click();
  EXPECT_FALSE(fs::exists("out.rtf"));
  chooseFile("out.txt");
  window->mnuFileSaveAs_Click();
  EXPECT_EQ(readFile("out.txt"), "x,y\n1,2\n");
}

TEST_F(DataSheetTest, ClipboardCommands) {
  writeFile("t.csv", makeTable(3, 3));
  open("t.csv");
  auto& g = grid();
  g.selectBlock(1, 3, 2, 1);  // columns 3 to 1, selected leftwards
  // Yes to the question puts the header line in front. The two selected rows follow from left to
  // right although the selection was made leftwards, with tabs between cells and a lone carriage
  // return between rows.
  boxes.answer(platform::vbYes);
  window->mnuCopy_Click();
  EXPECT_EQ(boxes.shown().back().title, "確認");
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "h1\th2\th3\r11\t12\t13\r21\t22\t23");

  // Pasting fills a block from the current cell: a goes to (2,2) and d, one down and one right, to
  // (3,3). CR LF between rows is taken as well.
  QApplication::clipboard()->setText("a\tb\r\nc\td");
  g.selectBlock(2, 2, 2, 2);
  window->mnuPaste_Click();
  EXPECT_EQ(g.text(2, 2), "a");
  EXPECT_EQ(g.text(3, 3), "d");
  // Only tabs separate cells, so text with a comma stays in one cell.
  QApplication::clipboard()->setText("x,y");
  window->mnuPaste_Click();
  EXPECT_EQ(g.text(2, 2), "x,y");
}
