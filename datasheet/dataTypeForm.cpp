/*
 * Shows the columns of a data file in a grid, with rows for type, key, parent and ranges, and
 * writes them to the attribute file on OK. The grid cells hold the data; three combos and a text
 * field are laid over the clicked cell as editors, and commitEditor copies their text back.
 * loadFile has to run first, since it fills the grid and sets the path that OK writes for. Code
 * that reads the grid through columns() sees an open edit only after commitEditor.
 */
#include "datasheet/dataTypeForm.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "system/Module2.h"
#include "system/ShellHooks.h"
#include "commonui/ShellGui.h"

using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {
constexpr int kColTwips = 1500;
constexpr int kComboTwips = 300;
}  // namespace

dataTypeForm::dataTypeForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dataTypeForm"));
  setWindowTitle(QStringLiteral("データタイプ指定"));
  setWindowIcon(Module1::getAppIcon());
  MSFlexGrid1 = platform::named(new platform::FlexGrid(this), "MSFlexGrid1");
  Combo1 = platform::named(new QComboBox(this), "Combo1");
  for (const char* t : {"Numeric", "Character", "Category", "Boolean"}) Combo1->addItem(QString::fromUtf8(t));
  Combo2 = platform::named(new QComboBox(this), "Combo2");
  Combo3 = platform::named(new QComboBox(this), "Combo3");
  Text1 = platform::named(new QLineEdit(this), "Text1");
  Text1->installEventFilter(this);
  for (QWidget* w : {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo2), static_cast<QWidget*>(Combo3),
                     static_cast<QWidget*>(Text1)})
    w->hide();
  Command1 = platform::named(new QPushButton(QStringLiteral("OK"), this), "Command1");
  Command2 = platform::named(new QPushButton(QStringLiteral("Cancl"), this), "Command2");
  Command3 = platform::named(new QPushButton(QStringLiteral("HELP"), this), "Command3");
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  MSFlexGrid1->onClick = [this] { MSFlexGrid1_Click(); };
  // An open editor is placed at the position its cell had when clicked, so it is committed and
  // hidden before the current cell changes or the grid scrolls under it.
  MSFlexGrid1->onLeaveCell = [this] { commitEditor(); };
  MSFlexGrid1->onScroll = [this] { commitEditor(); };
  // Delete acts only when the current row is a range row; with Shift held it does nothing here.
  MSFlexGrid1->onKeyDown = [this](int key, Qt::KeyboardModifiers mods) {
    if (key == Qt::Key_Delete && !(mods & Qt::ShiftModifier) && MSFlexGrid1->Row() >= kFirstRange) deleteRanges();
  };
}

// Sets the number of range rows below the fixed ones and numbers their labels from 1. Calling it
// with the present count just renumbers them, as deleteRanges does after removing rows.
void dataTypeForm::setRangeRows(int count) {
  auto* g = MSFlexGrid1;
  g->setRows(kFirstRange + count);
  for (int r = kFirstRange; r < g->Rows(); ++r) {
    g->setText(r, 0, "範囲" + std::to_string(r - kFirstRange + 1));
    g->setRowHeight(r, kComboTwips);
  }
}

// Looks for the last range row with text in any data column and makes sure a row follows it; it
// never shrinks the grid. If range 3 is filled and is the last row, last + 2 - kFirstRange gives 4
// range rows. With no range rows at all it makes one.
void dataTypeForm::keepEmptyRangeRow() {
  auto* g = MSFlexGrid1;
  int last = kFirstRange - 1;
  for (int r = kFirstRange; r < g->Rows(); ++r)
    for (int c = 1; c < g->Cols(); ++c)
      if (!g->TextMatrix(r, c).isEmpty()) last = r;
  if (last + 1 >= g->Rows()) setRangeRows(last + 2 - kFirstRange);
}

bool dataTypeForm::loadFile(const std::string& fname) {
  dataPath_ = fname;
  readOnly_ = false;
  std::vector<attributefile::Column> cols;
  if (!attributefile::guessColumns(fname, cols)) {
    shellHooks::prtMessage("ファイルが開けません。");
    close();
    return false;
  }
  const std::string atr = attributefile::attributePath(fname);
  // Taken before readAttributes, which receives cols by reference and may change its size. Columns
  // from nData on get no heading and no entry in the combos.
  const size_t nData = cols.size();
  if (platform::fileExists(atr)) attributefile::readAttributes(atr, cols);
  auto* g = MSFlexGrid1;
  g->reset();
  g->setCols(static_cast<int>(cols.size()) + 1);
  // Makes the fixed rows exist before their labels are written below; the final number of range
  // rows is set once maxRanges is known.
  setRangeRows(1);
  Combo2->clear();
  Combo2->addItem(QStringLiteral("なし"));
  for (size_t i = 1; i <= nData; ++i) Combo2->addItem(QString::number(i));
  Combo3->clear();
  Combo3->addItem(QStringLiteral("なし"));
  g->setText(kTypeRow, 0, "属性");
  g->setText(kKeyRow, 0, "キー");
  g->setText(kParentRow, 0, "親の名前");
  g->setRowHeight(kTypeRow, kComboTwips);
  // Height 0 hides the key and parent rows, yet their cells are still filled, so columns() reads
  // the values back and OK keeps them.
  g->setRowHeight(kKeyRow, 0);
  g->setRowHeight(kParentRow, 0);
  size_t maxRanges = 0;
  for (const auto& c : cols) maxRanges = std::max(maxRanges, c.ranges.size());
  // One row more than the longest range list, so an empty one is there for input.
  setRangeRows(static_cast<int>(maxRanges) + 1);
  for (size_t i = 0; i < cols.size(); ++i) {
    const int c = static_cast<int>(i) + 1;
    g->setColWidth(c, kColTwips);
    if (i < nData) {
      g->setText(0, c, cols[i].name);
      Combo3->addItem(QString::fromStdString(cols[i].name));
    }
    g->setText(kTypeRow, c, cols[i].type);
    g->setText(kKeyRow, c, cols[i].key);
    g->setText(kParentRow, c, cols[i].parent);
    for (size_t k = 0; k < cols[i].ranges.size(); ++k)
      g->setText(kFirstRange + static_cast<int>(k), c, cols[i].ranges[k]);
  }
  // Sizes are in twips, and the width is capped. Three data columns make 4 grid columns, w = 6000
  // and a width of 5620; five make w = 9000 and a width of 8000.
  const int w = kColTwips * g->Cols(), h = 300 * g->Rows();
  if (w > 8000)
    resize(twipsToPixels(8000), twipsToPixels(h + 1640));
  else
    resize(twipsToPixels(w - 380), twipsToPixels(h + 1400));
  return true;
}

std::vector<attributefile::Column> dataTypeForm::columns() const {
  auto* g = MSFlexGrid1;
  std::vector<attributefile::Column> cols;
  for (int c = 1; c < g->Cols(); ++c) {
    attributefile::Column col;
    col.name = g->text(0, c);
    col.type = g->text(kTypeRow, c);
    col.key = g->text(kKeyRow, c);
    col.parent = g->text(kParentRow, c);
    // Empty cells are kept, so each column returns the same number of ranges, the spare row
    // included.
    for (int r = kFirstRange; r < g->Rows(); ++r) col.ranges.push_back(g->text(r, c));
    cols.push_back(std::move(col));
  }
  return cols;
}

bool dataTypeForm::checkDoubleKey() const { return attributefile::checkDoubleKey(columns()); }

void dataTypeForm::showEditor(QWidget* editor, const QString& text) {
  auto* g = MSFlexGrid1;
  // Remembers the cell being edited, because the grid's current cell may have moved by the time
  // commitEditor writes the text.
  editRow_ = g->Row();
  editCol_ = g->Col();
  editing_ = editor;
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // findText gives -1 for a text not in the list; the first item is shown instead, and a commit
    // then writes that item into the cell.
    combo->setCurrentIndex(std::max(combo->findText(text), 0));
  } else {
    Text1->setText(text);
    Text1->setCursorPosition(text.size());
  }
  editor->setGeometry(g->x() + twipsToPixels(g->CellLeft()), g->y() + twipsToPixels(g->CellTop()),
                      twipsToPixels(g->CellWidth()), twipsToPixels(g->CellHeight()));
  editor->show();
  editor->raise();
  editor->setFocus();
}

void dataTypeForm::hideEditors() {
  for (QWidget* w : {static_cast<QWidget*>(Combo1), static_cast<QWidget*>(Combo2), static_cast<QWidget*>(Combo3),
                     static_cast<QWidget*>(Text1)})
    w->hide();
  editing_ = nullptr;
}

void dataTypeForm::commitEditor() {
  // Makes the call harmless when no editor is open, so the click, scroll, leave and OK paths can
  // all call it without checking.
  if (!editing_ || !editing_->isVisible()) return;
  QString text = editing_ == Text1 ? Text1->text() : qobject_cast<QComboBox*>(editing_)->currentText();
  MSFlexGrid1->setTextMatrix(editRow_, editCol_, text);
  hideEditors();
  keepEmptyRangeRow();
}

void dataTypeForm::MSFlexGrid1_Click() {
  auto* g = MSFlexGrid1;
  commitEditor();
  // A selection of several cells opens no editor, which leaves it intact for Delete.
  if (g->Row() != g->RowSel() || g->Col() != g->ColSel()) {
    hideEditors();
    return;
  }
  const int row = g->Row();
  const QString text = g->TextMatrix(row, g->Col());
  if (row == kTypeRow || row == kKeyRow) {
    // readOnly_ blocks only the type and key rows; parents and ranges stay editable.
    if (!readOnly_) showEditor(row == kTypeRow ? Combo1 : Combo2, text);
  } else if (row == kParentRow) {
    showEditor(Combo3, text);
  } else if (row >= kFirstRange) {
    // Clicking the last row adds another below it, so with 2 range rows the count becomes 3.
    if (row == g->Rows() - 1) setRangeRows(g->Rows() - kFirstRange + 1);
    showEditor(Text1, text);
  }
}

void dataTypeForm::deleteRanges() {
  auto* g = MSFlexGrid1;
  // Clamps the selection to the range rows. One that lies wholly in the fixed rows leaves r2 below
  // r1 and deletes nothing.
  int r1 = std::max(std::min(g->Row(), g->RowSel()), static_cast<int>(kFirstRange));
  const int r2 = std::max(g->Row(), g->RowSel());
  const int c1 = std::min(g->Col(), g->ColSel()), c2 = std::max(g->Col(), g->ColSel());
  if (r2 < r1) return;
  if (c2 == g->Cols() - 1) {
    // Runs from the bottom up, because removing a row shifts those below it and would upset the
    // indices still to come.
    for (int r = r2; r >= r1; --r) g->RemoveItem(r);
    setRangeRows(g->Rows() - kFirstRange);
    keepEmptyRangeRow();
    return;
  }
  const int h = r2 - r1 + 1;
  for (int i = r1; i <= r2; ++i)
    for (int j = c1; j <= c2; ++j) {
      if (i + h < g->Rows()) {
        g->setTextMatrix(i, j, g->TextMatrix(i + h, j));
        g->setTextMatrix(i + h, j, QString());
      } else {
        g->setTextMatrix(i, j, QString());
      }
    }
}

void dataTypeForm::Command1_Click() {
  // Has to come before columns(), or the text still in the editor would be missing. Both checks
  // run before the write, so a rejected entry leaves the file untouched and the dialog open.
  commitEditor();
  const auto cols = columns();
  if (!attributefile::checkDoubleKey(cols)) {
    platform::msgBox("キー番号の指定が重複しています");
    return;
  }
  if (!attributefile::checkParents(cols)) {
    platform::msgBox("この親子関係が不正です。");
    return;
  }
  if (!attributefile::writeAttributes(dataPath_, cols)) shellHooks::prtMessage("属性ファイルが作成できません。");
  accept();
}

void dataTypeForm::Command2_Click() { reject(); }

void dataTypeForm::Command3_Click() { Module2::showNodeHelp("データタイプ指定", true); }

bool dataTypeForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Text1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      commitEditor();
      MSFlexGrid1->setFocus();
      // Consumes the key, so that Return ends the edit and does not reach the dialog, where it
      // could press a default button.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Keeps OK and Cancel at the lower right and gives the grid the rest. At a height of 3000 twips
// the grid runs from 400 to 2400 and the buttons start at 2500; the minimum of 15 keeps the grid's
// height positive in a very low window.
void dataTypeForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int w = pixelsToTwips(width()), h = pixelsToTwips(height());
  platform::placeTwips(Command2, w - 835, h - 500, 735, 375);
  platform::placeTwips(Command1, w - 1770, h - 500, 855, 375);
  platform::placeTwips(Command3, w - 853, 0, 735, 375);
  platform::placeTwips(MSFlexGrid1, 0, 400, w, std::max(h - 1000, 15));
}
