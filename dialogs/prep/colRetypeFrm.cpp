/*
 * Shows one grid row per input column and edits it through Text1 and ComboAttr, which are laid
 * over the current cell. Mouse and key events reach the code through eventFilter, which leads to
 * openCell. An editor's text enters the grid only through storeEditor, when the cell is left, the
 * grid scrolls, the dialog is resized or OK is pressed. The grid cells are the only store of the
 * edits: rows reads them and setRows fills them. OK checks the rows, writes the parameter file and
 * then runs the library.
 */
#include "dialogs/prep/colRetypeFrm.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

#include "commonui/sheet/frmCalTextWidth.h"
#include "platform/MsgBox.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace {

using platform::qtext::q;

// These are grid column indexes and must match the column count and the order of the header labels
// set in the constructor.
constexpr int kName = 0, kType = 1, kNewName = 2, kNewType = 3, kMark = 4;
const QString kMarkText = "X";
constexpr int kRetypeButtonW = 1095, kRetypeButtonH = 375;

// A cell that was never filled has no item and reads as empty text.
std::string retypeCell(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

// Items are made on first use without the editable flag, so text changes only through this
// function. Alignment is set again on each call, centred for the mark column alone.
void setRetypeCell(QTableWidget* grid, int row, int column, const QString& text) {
  QTableWidgetItem* item = grid->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
  }
  item->setText(text);
  item->setTextAlignment((column == kMark ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

}  // namespace

colRetypeFrm::colRetypeFrm(QWidget* parent) : NodeForm(parent) {
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint));
  setWindowTitle(q(coltype::kCaption));
  Label1 = platform::named(new QLabel("属性指定", this), "Label1");
  MSFlexGrid1 = platform::named(new QTableWidget(this), "MSFlexGrid1");
  MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  MSFlexGrid1->verticalHeader()->hide();
  MSFlexGrid1->setColumnCount(5);
  MSFlexGrid1->setHorizontalHeaderLabels({"列名", "属性", "新列名", "新属性", "数量化"});
  Text1 = platform::named(new QLineEdit(this), "Text1");
  Text1->setFrame(false);
  ComboAttr = platform::named(new QComboBox(this), "ComboAttr");
  Command2 = platform::named(new QPushButton("OK", this), "Command2");
  Command3 = platform::named(new QPushButton("Cancel", this), "Command3");
  Command1 = platform::named(new QPushButton("HELP", this), "Command1");

  // Mouse events of a table arrive at its viewport, while key presses arrive at the table itself,
  // so both need the filter.
  MSFlexGrid1->viewport()->installEventFilter(this);
  MSFlexGrid1->installEventFilter(this);
  Text1->installEventFilter(this);
  // The signal comes after the current cell has moved, so the editor's text must go to the
  // previous cell. The previous indexes are -1 when there was no current cell before.
  connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this,
          [this](int, int, int previousRow, int previousColumn) {
            if (previousRow >= 0 && previousColumn >= 0) MSFlexGrid1_LeaveCell(previousRow, previousColumn);
          });
  // The editors are children of the dialog and don't scroll with the grid. Storing and hiding them
  // here keeps an editor from standing over the wrong cell.
  for (QScrollBar* bar : {MSFlexGrid1->verticalScrollBar(), MSFlexGrid1->horizontalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this,
            [this] { storeEditor(MSFlexGrid1->currentRow(), MSFlexGrid1->currentColumn()); });
  connect(Command2, &QPushButton::clicked, this, [this] { run(true); });
  connect(Command3, &QPushButton::clicked, this, [this] { hide(); });
  connect(Command1, &QPushButton::clicked, this, [this] { showHelp(coltype::kHelpTopic); });
  connect(this, &QDialog::rejected, this, [this] { hide(); });
  resize(platform::twipsToPixels(6000), platform::twipsToPixels(5000));
  initEnvSet();
}

// Drops all rows and hides both editors without storing their text. The constructor calls it last
// because it uses the widgets made there.
void colRetypeFrm::initEnvSet() {
  MSFlexGrid1->setRowCount(0);
  ComboAttr->clear();
  for (const auto& w : coltype::kTypeWords) ComboAttr->addItem(q(w));
  ComboAttr->hide();
  Text1->hide();
  state_.started = false;  // the run-done flag
}

// Text still in an open editor is not included; callers that need it must run storeEditor or
// MSFlexGrid1_LeaveCell first. A row counts as marked only when its mark cell equals kMarkText.
std::vector<coltype::Row> colRetypeFrm::rows() const {
  std::vector<coltype::Row> out;
  for (int r = 0; r < MSFlexGrid1->rowCount(); ++r)
    out.push_back({retypeCell(MSFlexGrid1, r, kName), retypeCell(MSFlexGrid1, r, kType), retypeCell(MSFlexGrid1, r, kNewName),
                   retypeCell(MSFlexGrid1, r, kNewType), retypeCell(MSFlexGrid1, r, kMark) == kMarkText.toStdString()});
  return out;
}

void colRetypeFrm::setRows(const std::vector<coltype::Row>& rows) {
  // Blocked signals keep a change of the row count from reaching MSFlexGrid1_LeaveCell, which
  // could write an old editor's text into the new rows.
  QSignalBlocker block(MSFlexGrid1);
  MSFlexGrid1->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    setRetypeCell(MSFlexGrid1, r, kName, q(rows[r].name));
    setRetypeCell(MSFlexGrid1, r, kType, q(rows[r].type));
    setRetypeCell(MSFlexGrid1, r, kNewName, q(rows[r].newName));
    setRetypeCell(MSFlexGrid1, r, kNewType, q(rows[r].newType));
    setRetypeCell(MSFlexGrid1, r, kMark, rows[r].mark ? kMarkText : QString());
  }
}

// The rows are first built from the input table, so the grid is complete even when the saved file
// doesn't fit. Restoring then changes that same row list and shows it again. The second argument
// is not used; tName is both the file read here and the one OK writes.
bool colRetypeFrm::loadObject(NodeIOData* data, const std::string&, const std::string& tName, bool parflg) {
  state_.parflg = parflg;
  state_.inputData = data;
  if (!nodedlg::readTableInfo(data, state_.table)) return false;
  if (!nodedlg::loadInputSheet(state_)) return false;
  std::vector<coltype::Row> grid = coltype::rowsOf(state_.table);
  setRows(grid);
  state_.infoPath = tName;
  // Widths are measured before restoring, so they follow the table's own values rather than the
  // saved ones.
  sizeColumns();
  if (nodedlg::savedFileFits(tName, state_.table)) {
    coltype::restoreSaved(grid, tName);
    setRows(grid);
  }
  return true;
}

// Each column gets its widest text plus a margin, within a lower and an upper limit. Only the
// first 160 rows are measured, which bounds the work on wide inputs; longer text further down
// doesn't widen the column.
void colRetypeFrm::sizeColumns() {
  frmCalTextWidth& measure = frmCalTextWidth::shared();
  measure.setFont(MSFlexGrid1->font());
  const int extra = measure.getTextWidthInPoint("aaa"), least = measure.getTextWidthInPoint("aaaaaaa");
  const int rowsMeasured = std::min(MSFlexGrid1->rowCount(), 160);
  for (int c = 0; c < std::min(MSFlexGrid1->columnCount(), 1000); ++c) {
    int widest = measure.getTextWidthInPoint(MSFlexGrid1->horizontalHeaderItem(c)->text());
    for (int r = 0; r < rowsMeasured; ++r)
      widest = std::max(widest, measure.getTextWidthInPoint(q(retypeCell(MSFlexGrid1, r, c))));
    // With a margin of 150 and a least width of 350, a widest text of 1000 gives 1150, and one of
    // 3100 gives 3200 instead of 3250. The inner max keeps the upper limit from falling below the
    // lower one, which std::clamp requires.
    MSFlexGrid1->setColumnWidth(c, platform::twipsToPixels(std::clamp(widest + extra, least, std::max(least, 3200))));
  }
}

// The mark column is toggled on the spot, the two new-value columns get an editor, and the name
// and type columns do nothing. A row of -1, meaning no current cell, is turned away first.
void colRetypeFrm::openCell(int row, int column) {
  if (row < 0 || row >= MSFlexGrid1->rowCount()) return;
  const QRect r = MSFlexGrid1->visualRect(MSFlexGrid1->model()->index(row, column));
  // visualRect is relative to the viewport but the editors are placed in the dialog, so the
  // position has to be mapped.
  const QPoint at = MSFlexGrid1->viewport()->mapTo(this, r.topLeft());
  if (column == kMark) {
    const std::vector<coltype::Row> all = rows();
    // coltype::canMark judges the whole row, which is why the rows are read from the grid first.
    if (coltype::canMark(all[row]))
      setRetypeCell(MSFlexGrid1, row, kMark, all[row].mark ? QString() : kMarkText);
  } else if (column == kNewType) {
    ComboAttr->setGeometry(at.x(), at.y(), r.width(), ComboAttr->sizeHint().height());
    ComboAttr->setCurrentText(q(retypeCell(MSFlexGrid1, row, column)));
    ComboAttr->show();
    ComboAttr->raise();
    ComboAttr->setFocus();
  } else if (column == kNewName) {
    Text1->setGeometry(at.x(), at.y(), r.width(), r.height());
    Text1->setText(q(retypeCell(MSFlexGrid1, row, column)));
    Text1->show();
    Text1->raise();
    Text1->setFocus();
  }
}

// Writes to the cell the caller names, which need not be the current one. A row or column out of
// range discards the text but still hides the editor. Since isVisible is false inside a hidden
// dialog, nothing is stored then.
void colRetypeFrm::storeEditor(int row, int column) {
  QWidget* visible = ComboAttr->isVisible() ? static_cast<QWidget*>(ComboAttr) : Text1->isVisible() ? Text1 : nullptr;
  if (!visible) return;
  const QString text = visible == ComboAttr ? ComboAttr->currentText() : Text1->text();
  if (row >= 0 && row < MSFlexGrid1->rowCount() && column >= 0) setRetypeCell(MSFlexGrid1, row, column, text);
  visible->hide();
}

void colRetypeFrm::MSFlexGrid1_LeaveCell(int row, int column) {
  storeEditor(row, column);
  if (row < 0 || row >= MSFlexGrid1->rowCount()) return;
  // This runs after storeEditor so that it sees a type just chosen. Changing a marked string row
  // to another new type clears its mark here.
  if (retypeCell(MSFlexGrid1, row, kType) != coltype::kString || retypeCell(MSFlexGrid1, row, kNewType) != coltype::kString)
    setRetypeCell(MSFlexGrid1, row, kMark, QString());
}

// A selection across several columns closes the editors without storing their text. Several rows
// do the same unless shift is set, in which case the open text is stored and the current cell
// opened. A single cell is opened either way.
void colRetypeFrm::MSFlexGrid1_MouseUp(bool shift) {
  // The start values make an empty selection count as neither wide nor tall, so the current cell
  // decides alone.
  int left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
  for (const QTableWidgetSelectionRange& s : MSFlexGrid1->selectedRanges()) {
    left = std::min(left, s.leftColumn());
    right = std::max(right, s.rightColumn());
    top = std::min(top, s.topRow());
    bottom = std::max(bottom, s.bottomRow());
  }
  auto hideBoth = [this] {
    Text1->hide();
    ComboAttr->hide();
  };
  if (right > left) return hideBoth();
  const int row = MSFlexGrid1->currentRow(), column = MSFlexGrid1->currentColumn();
  if (shift) {
    storeEditor(row, column);
  } else if (bottom > top) {
    return hideBoth();
  }
  openCell(row, column);
}

// Escape discards the editor's text because it hides the box without storing. Enter only moves the
// focus; the box stays open and its text is stored when the cell is left.
bool colRetypeFrm::EditKeyCode(QTableWidget* grid, QWidget* editor, int keyCode, Qt::KeyboardModifiers) {
  const int row = grid->currentRow();
  switch (keyCode) {
    case Qt::Key_Escape:
      editor->hide();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      grid->setFocus();
      return true;
    case Qt::Key_Up:
      grid->setFocus();
      // Changing the current cell fires currentCellChanged, which stores the editor's text in the
      // row being left. In the first row only the focus moves.
      if (row > 0) grid->setCurrentCell(row - 1, grid->currentColumn());
      return true;
    case Qt::Key_Down:
      grid->setFocus();
      if (row < grid->rowCount() - 1) grid->setCurrentCell(row + 1, grid->currentColumn());
      return true;
    default:
      return false;
  }
}

// Passing true makes MSFlexGrid1_MouseUp open the current cell even when several rows are
// selected. The key then either closes the box or replaces its text, so typing overwrites the old
// name. On the mark column the same call toggles the mark, and Text1 stays hidden, where
// storeEditor ignores it.
void colRetypeFrm::MSFlexGrid1_KeyPress(int key, const QString& text) {
  MSFlexGrid1_MouseUp(true);
  if (EditKeyCode(MSFlexGrid1, Text1, key, {})) return;
  if (key == Qt::Key_Backspace) {
    Text1->clear();
  } else {
    Text1->setText(text);
    Text1->setCursorPosition(Text1->text().size());
  }
}

// Mouse releases are handled and still passed on, while keys that are taken stop here. With Text1
// open, keys pressed on the grid go to its normal handling.
bool colRetypeFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MSFlexGrid1->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(event);
    MSFlexGrid1_MouseUp(m->modifiers() & Qt::ShiftModifier);
  } else if (watched == MSFlexGrid1 && event->type() == QEvent::KeyPress && !Text1->isVisible()) {
    auto* k = static_cast<QKeyEvent*>(event);
    const bool control = k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                         k->key() == Qt::Key_Backspace;
    // Characters and Esc, Enter, Backspace reach the grid's key press; other
    // keys move about the grid.
    if (control || (!k->text().isEmpty() && k->text()[0].isPrint())) {
      MSFlexGrid1_KeyPress(k->key(), k->text());
      return true;
    }
  } else if (watched == Text1 && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Keys EditKeyCode refuses, such as letters, go on to the text box as ordinary input.
    if (EditKeyCode(MSFlexGrid1, Text1, k->key(), k->modifiers())) return true;
  }
  return NodeForm::eventFilter(watched, event);
}

bool colRetypeFrm::run(bool) {
  // An editor may still be open when OK is pressed, so its text must reach the grid before the
  // rows are read.
  MSFlexGrid1_LeaveCell(MSFlexGrid1->currentRow(), MSFlexGrid1->currentColumn());
  const std::vector<coltype::Row> grid = rows();
  const coltype::Check check = coltype::checkRows(grid);
  if (!check.ok) {
    // A row of -1 marks a failure that belongs to no single row; then only the messages appear.
    if (check.row >= 0) {
      MSFlexGrid1->setCurrentCell(check.row, kNewName);
      MSFlexGrid1->setFocus();
    }
    for (const auto& message : check.messages) platform::msgBox(message, platform::vbOKOnly, coltype::kCaption);
    return false;
  }
  // With no file path the writing step is skipped. A failed write ends the run before the library
  // is called.
  if (!state_.infoPath.empty() &&
      !writeParameters(coltype::kCaption,
                       [&] { coltype::writeParameterFile(state_.infoPath, myQelnode, grid, state_.table); }))
    return false;
  // In this mode only the parameter file is wanted: the dialog closes, and false says that nothing
  // was run, not that an error occurred.
  if (state_.parflg) {
    hide();
    return false;
  }
  nodedlg::fillCallRecord(call_, state_.table.handle, state_.infoPath);
  call_.dllPath = nodedlg::commandLibrary("ScriptPlug.dll");
  call_.funName = "colRetype";
  return runAndHide(coltype::kCaption);
}

bool colRetypeFrm::makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) {
  return coltype::makeScriptOptions(fn, nd, infoFileName);
}

void colRetypeFrm::resizeEvent(QResizeEvent* event) {
  NodeForm::resizeEvent(event);
  layoutControls();
}

// Lays out in twips from the window's size. At 6000 by 5000 the grid starts at 100 + 375 + 150 =
// 625 and is 5000 - 625 - 375 - 150 = 3850 high, which puts the lower buttons at 4525.
void colRetypeFrm::layoutControls() {
  setMinimumSize(platform::twipsToPixels(5130), platform::twipsToPixels(4665));
  const int W = platform::pixelsToTwips(width()), H = platform::pixelsToTwips(height());
  platform::placeTwips(Command1, W - kRetypeButtonW - 100, 100, kRetypeButtonW, kRetypeButtonH);
  platform::placeTwips(Label1, 20, 100 + kRetypeButtonH - 255, 2000, 255);
  const int top = 100 + kRetypeButtonH + 150;
  // The lower limit of 0 keeps a very low window from giving the grid a negative height.
  const int gridH = std::max(0, H - top - kRetypeButtonH - 100 - 50);
  platform::placeTwips(MSFlexGrid1, 20, top, W - 40, gridH);
  platform::placeTwips(Command3, W - kRetypeButtonW - 30, top + gridH + 50, kRetypeButtonW, kRetypeButtonH);
  platform::placeTwips(Command2, W - 2 * kRetypeButtonW - 110, top + gridH + 50, kRetypeButtonW, kRetypeButtonH);
  // Cells move when the window changes size, so an open editor is stored and closed instead of
  // being left in its old place.
  MSFlexGrid1_LeaveCell(MSFlexGrid1->currentRow(), MSFlexGrid1->currentColumn());
}
