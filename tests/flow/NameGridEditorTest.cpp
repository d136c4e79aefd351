// The name grid editor offscreen on a bare grid and edit box: what opens the
// box, what commits or cancels it, rows added on the last row, Delete, the
// moves after a commit, and the names read (header never, empty rows not).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

#include "flow/NameGridEditor.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"

using Names = std::vector<std::string>;

namespace {

// Tests NameGridEditor on its own, with a plain widget holding one grid and one edit box. A test
// calls make() to attach the editor, fill() to set the rows and at() to pick a cell, then sends
// keys to the grid to open the box and to the box to commit or cancel. Typed text stays in the box
// until a commit writes it to the cell, so most checks compare box, cell and names() around that
// moment.
void app() {
  static int argc = 1;
  static char name[] = "flow_name_grid_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

class NameGridEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    host = std::make_unique<QWidget>();
    host->resize(300, 300);
    grid = new platform::FlexGrid(host.get());
    // The offset of 10 and 20 makes a box placed in grid coordinates differ from one placed in the
    // host's.
    grid->setGeometry(10, 20, 200, 200);
    grid->setCols(2);
    box = new QLineEdit(host.get());
    // Text is left in the box beforehand, so a test would notice if opening a cell did not replace
    // it.
    box->setText(QStringLiteral("入力名を入力"));
    // A child's isVisible needs a visible parent, so the host is shown.
    host->show();
  }
  // Destroying the host also destroys the grid and the box, which are its children.
  void TearDown() override { host.reset(); }

  // Kept out of SetUp so that a test can choose its own rules.
  void make(NameGridEditor::Rules rules = {}) { editor = new NameGridEditor(grid, box, rules); }
  // Header "入力データ名", then the names, then the empty row for a new one.
  void fill(const Names& rows) {
    // One row for the header and one for the empty line: names a and b give 4 rows.
    grid->setRows(static_cast<int>(rows.size()) + 2);
    grid->setText(0, 1, "入力データ名");
    for (size_t i = 0; i < rows.size(); ++i) grid->setText(static_cast<int>(i) + 1, 1, rows[i]);
  }
  void at(int row) {
    // Moving to another row while the box is open commits it, so this call can change the cell
    // being left.
    grid->setRow(row);
    grid->setCol(1);
  }
  // A key typed on the widget, from a keyboard of the test's own.
  static void type(QWidget* w, Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = {}) {
    QInputDevice keyboard("test keyboard", 2, QInputDevice::DeviceType::Keyboard);
    QKeyEvent press(QEvent::KeyPress, key, mods, 0, 0, 0, text, false, 1, &keyboard);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, 0, 0, 0, text, false, 1, &keyboard);
    QApplication::sendEvent(w, &release);
  }
  std::string cell(int row) const { return grid->text(row, 1); }

  std::unique_ptr<QWidget> host;
  platform::FlexGrid* grid = nullptr;
  QLineEdit* box = nullptr;
  NameGridEditor* editor = nullptr;
};

TEST_F(NameGridEditorTest, TypedLetterReplacesTheNameAndAClickKeepsIt) {
  make();
  fill({"table", "other"});
  EXPECT_FALSE(box->isVisible()) << "hidden until a cell is edited";

  at(1);
  type(grid, Qt::Key_X, "x");
  ASSERT_TRUE(box->isVisible());
  EXPECT_EQ(box->text().toStdString(), "x");
  // The cursor stands after the typed letter, so the next key appends to it.
  EXPECT_EQ(box->cursorPosition(), 1);
  EXPECT_EQ(cell(1), "table") << "the cell changes only on commit";
  // the box lies over the current cell
  const QPoint cellTopLeft = grid->mapTo(host.get(), QPoint(0, 0)) +
                             QPoint(platform::twipsToPixels(grid->CellLeft()), platform::twipsToPixels(grid->CellTop()));
  // The cell position is in twips relative to the grid; it is converted to pixels and shifted by
  // the grid's place in the host.
  EXPECT_EQ(box->geometry().topLeft(), cellTopLeft);
  EXPECT_EQ(box->width(), platform::twipsToPixels(grid->CellWidth()));
  editor->commit();
  EXPECT_EQ(cell(1), "x");
  EXPECT_FALSE(box->isVisible());

  at(2);
  grid->onDblClick();
  EXPECT_EQ(box->text().toStdString(), "other");
  // The cursor goes to the end of "other", 5 characters in.
  EXPECT_EQ(box->cursorPosition(), 5);
  editor->cancel();
  // a space or Enter typed on the grid opens the cell's own text too
  for (const auto& [key, text] : {std::pair{Qt::Key_Space, " "}, std::pair{Qt::Key_Return, "\r"}}) {
    at(2);
    type(grid, key, text);
    EXPECT_EQ(box->text().toStdString(), "other") << text;
    editor->cancel();
  }
  EXPECT_EQ(editor->names(), (Names{"x", "other"}));
}

TEST_F(NameGridEditorTest, TypingOnTheLastRowAddsARow) {
  make();
  fill({"a"});
  ASSERT_EQ(grid->Rows(), 3);
  at(1);
  type(grid, Qt::Key_B, "b");
  editor->commit();
  // Row 1 is not the last row, so the count stays at header, one name and the empty row.
  EXPECT_EQ(grid->Rows(), 3) << "a name row adds nothing";

  at(2);
  type(grid, Qt::Key_C, "c");
  ASSERT_EQ(grid->Rows(), 4);
  // Row heights are in twips while the box height is in pixels, hence the conversion.
  EXPECT_EQ(grid->RowHeight(3), platform::pixelsToTwips(box->height())) << "the new row is as high as the box";
  type(box, Qt::Key_D, "d");
  type(box, Qt::Key_Return, "\r");
  EXPECT_EQ(editor->names(), (Names{"b", "cd"}));
  EXPECT_EQ(grid->Row(), 3) << "Enter moved onto the new empty row";
  EXPECT_EQ(cell(3), "");
}

TEST_F(NameGridEditorTest, DeleteClearsTheCellAndTheNamesCloseUp) {
  make();
  fill({"a", "b", "c"});
  // The grid is not refilled between cases, so the two blocked deletes come first and the one that
  // clears "b" last.
  struct Case {
    Qt::KeyboardModifiers mods;
    Names after;
  } cases[] = {
      {Qt::ShiftModifier, {"a", "b", "c"}},
      {Qt::ControlModifier, {"a", "b", "c"}},
      {Qt::NoModifier, {"a", "c"}},
  };
  for (const Case& c : cases) {
    at(2);
    type(grid, Qt::Key_Delete, {}, c.mods);
    EXPECT_EQ(editor->names(), c.after);
    EXPECT_FALSE(box->isVisible()) << "Delete opens no box";
  }
  EXPECT_EQ(cell(2), "");
  // Three names plus header and empty row make 5; only names() closes the gap.
  EXPECT_EQ(grid->Rows(), 5) << "the emptied row stays";
}

TEST_F(NameGridEditorTest, EscKeepsTheCellEnterCommitsAndMovesDown) {
  make();
  fill({"a", "b"});
  at(1);
  type(grid, Qt::Key_Z, "z");
  type(box, Qt::Key_Escape);
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(cell(1), "a");
  grid->onGotFocus();  // the grid taking the focus back commits nothing now
  EXPECT_EQ(cell(1), "a");

  at(1);
  type(grid, Qt::Key_Z, "z");
  type(box, Qt::Key_Return, "\r");
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(cell(1), "z");
  EXPECT_EQ(grid->Row(), 2);
}

TEST_F(NameGridEditorTest, ArrowsCommitThenMoveInsideTheNameCells) {
  make();
  fill({"a", "b"});  // rows 1, 2 and the empty 3
  // Up stops at row 1, so the header is out of reach, and Down stops at the last row. Left and
  // Right commit but stay in the cell.
  struct Case {
    int from;
    Qt::Key key;
    int to;
  } cases[] = {
      {2, Qt::Key_Up, 1}, {1, Qt::Key_Up, 1}, {1, Qt::Key_Down, 2}, {3, Qt::Key_Down, 3},
      {2, Qt::Key_Left, 2}, {2, Qt::Key_Right, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    at(c.from);
    // Opening by double click adds no row: from row 3, Down would otherwise have a row 4 to go to.
    grid->onDblClick();
    box->setText(QStringLiteral("n%1").arg(c.from));
    type(box, c.key);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(cell(c.from), "n" + std::to_string(c.from));
    EXPECT_EQ(grid->Row(), c.to);
    EXPECT_EQ(grid->Col(), 1);
  }
}

TEST_F(NameGridEditorTest, LeavingOrScrollingCommitsAndTheHeaderIsNeverRead) {
  make();
  fill({"", "b", "", "d"});
  EXPECT_EQ(editor->names(), (Names{"b", "d"})) << "header and empty rows skipped";
  at(1);
  type(grid, Qt::Key_A, "a");
  at(2);  // leaving the cell commits into the cell being left
  EXPECT_EQ(cell(1), "a");
  EXPECT_FALSE(box->isVisible());
  grid->onDblClick();
  box->setText("B");
  // The box lies over one cell, so a scroll would leave it in the wrong place; the text is
  // committed first.
  grid->onScroll();
  EXPECT_EQ(editor->names(), (Names{"a", "B", "d"}));
  EXPECT_EQ(grid->text(0, 1), "入力データ名");
}

TEST_F(NameGridEditorTest, StricterRulesIgnoreControlKeysAndEnterStays) {
  NameGridEditor::Rules rules;
  // With the default rules a space opens the cell; here it has to be ignored, even on the last
  // row.
  rules.controlKeysEdit = false;
  rules.enterMovesDown = false;
  // Only Shift blocks Delete now, so Ctrl+Delete, which the defaults refuse, clears the cell
  // below.
  rules.deleteBlockedBy = Qt::ShiftModifier;
  make(rules);
  fill({"a"});
  at(2);
  type(grid, Qt::Key_Space, " ");
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(grid->Rows(), 3) << "no row for an ignored key";
  at(1);
  type(grid, Qt::Key_Q, "q");
  type(box, Qt::Key_Return, "\r");
  EXPECT_EQ(cell(1), "q");
  // Enter still commits "q" but the row stays 1, so the following Delete hits the same cell.
  EXPECT_EQ(grid->Row(), 1);
  type(grid, Qt::Key_Delete, {}, Qt::ControlModifier);
  EXPECT_EQ(cell(1), "");
}

}  // namespace
