/*
 * Matches a node's inputs to the outputs of its parent in a two-column table, with one combo box
 * laid over the clicked cell. The base class handles the list, the layout and the buttons; the
 * derived classes fill the rows, run the dialog modally and turn the chosen names back into
 * 1-based output indexes. With fixed inputs the rows are given, with variable inputs rows can be
 * added and deleted and an empty last row is kept for the next one. Row numbers in the form's own
 * methods count the header as row 0, one more than the table widget's. A pending choice reaches
 * the table through commitList, which therefore precedes reading the cells.
 */
#include "flow/NodeIOMatchingForm.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>

#include "model/NodeIOCommon.h"
#include "platform/MsgBox.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

using platform::pixelsToTwips;
using platform::placeTwips;
using platform::twipsToPixels;

namespace {

const char* const kCaption = "入出力名マッチング定義";

// Twips of the designed layout.
constexpr int kFormWidth = 5385, kFormHeight = 4440;
constexpr int kGridLeft = 120, kGridTop = 240, kGridWidth = 5175, kGridHeight = 3615;
constexpr int kListWidth = 1695, kListHeight = 300;
constexpr int kButtonWidth = 735, kButtonHeight = 375;
// The widest a name column grows to show its names whole.
constexpr int kNameTwips = 9000;

using platform::qtext::q;

}  // namespace

// variableInputs selects the behaviour of the shared methods: adding rows, writing both columns
// and deleting by key.
NodeIOMatchingFormBase::NodeIOMatchingFormBase(bool variableInputs, QWidget* parent)
    : QDialog(parent), m_variable(variableInputs) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowIcon(QApplication::windowIcon());
  m_matchingCnt = platform::named(new QTableWidget(this), "m_matchingCnt");
  m_matchingCnt->setColumnCount(2);
  m_matchingCnt->verticalHeader()->hide();
  m_matchingCnt->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_matchingCnt->installEventFilter(this);
  placeTwips(m_matchingCnt, kGridLeft, kGridTop, kGridWidth, kGridHeight);
  m_userInputCnt = platform::named(new QComboBox(this), "m_userInputCnt");
  placeTwips(m_userInputCnt, 0, 0, kListWidth, kListHeight);
  m_userInputCnt->hide();
  m_userInputCnt->installEventFilter(this);
  m_OKButton = platform::named(new QPushButton("OK", this), "m_OKButton");
  placeTwips(m_OKButton, 3720, 3960, kButtonWidth, kButtonHeight);
  m_CancelButton = platform::named(new QPushButton("Cancel", this), "m_CancelButton");
  placeTwips(m_CancelButton, 4560, 3960, kButtonWidth, kButtonHeight);
  resize(twipsToPixels(kFormWidth), twipsToPixels(kFormHeight));

  connect(m_OKButton, &QPushButton::clicked, this, [this] { okClicked(); });
  connect(m_CancelButton, &QPushButton::clicked, this, [this] { cancelClicked(); });
  // The table reports rows from 0 without its header, hence the 1 added for the form's numbering.
  connect(m_matchingCnt, &QTableWidget::cellClicked, this, [this](int r, int c) { clickCell(r + 1, c); });
  // The current cell changes on the mouse press and the click is reported on release, so the old
  // cell's choice is stored before the list opens over the new one.
  connect(m_matchingCnt, &QTableWidget::currentCellChanged, this,
          [this] { leaveCell(); });
  // Scrolling would leave the list standing over a different cell, so its choice is stored and it
  // closes.
  connect(m_matchingCnt->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { commitList(); });
  connect(m_matchingCnt->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { commitList(); });
}

int NodeIOMatchingFormBase::gridRows() const { return m_matchingCnt->rowCount() + 1; }

// A cell that has no item yet reads as empty text, the same as one whose text was cleared.
std::string NodeIOMatchingFormBase::cellText(int row, int col) const {
  if (row == 0) {
    const QTableWidgetItem* h = m_matchingCnt->horizontalHeaderItem(col);
    return h ? h->text().toStdString() : std::string();
  }
  const QTableWidgetItem* it = m_matchingCnt->item(row - 1, col);
  return it ? it->text().toStdString() : std::string();
}

void NodeIOMatchingFormBase::setCell(int row, int col, const std::string& text) {
  if (row == 0) {
    m_matchingCnt->setHorizontalHeaderItem(col, new QTableWidgetItem(q(text)));
    return;
  }
  if (QTableWidgetItem* it = m_matchingCnt->item(row - 1, col))
    it->setText(q(text));
  else
    m_matchingCnt->setItem(row - 1, col, new QTableWidgetItem(q(text)));
}

// The count includes the header: 4 rows here mean 3 in the table, and 0 or 1 leaves the table
// empty.
void NodeIOMatchingFormBase::setGridRows(int rows) { m_matchingCnt->setRowCount(std::max(rows - 1, 0)); }

void NodeIOMatchingFormBase::fillList(const std::vector<std::string>& parentOutputArg, int nParentOutputArg) {
  m_userInputCnt->clear();
  // Names count from 1 and element 0 is skipped: with "", "a", "b" and a count of 2 the list holds
  // "a" and "b". The size test guards against a count larger than the vector.
  for (int i = 1; i <= nParentOutputArg && i < static_cast<int>(parentOutputArg.size()); ++i)
    m_userInputCnt->addItem(q(parentOutputArg[i]));
  m_userInputCnt->hide();
}

// Sizes rows and columns and may widen the window. The columns start at half the grid less 400
// twips, about 2187 for a grid of 5175, and grow from there to fit names and list.
void NodeIOMatchingFormBase::setGridLayout() {
  const int listHeight = twipsToPixels(kListHeight);
  for (int r = 0; r < m_matchingCnt->rowCount(); ++r) m_matchingCnt->setRowHeight(r, listHeight);
  const int half = std::max(pixelsToTwips(m_matchingCnt->width()) / 2 - 400, 0);
  m_matchingCnt->setColumnWidth(0, twipsToPixels(half));
  m_matchingCnt->setColumnWidth(1, twipsToPixels(half));
  setCell(0, 0, "入力引数名");
  setCell(0, 1, "対応データ名");
  // Names longer than half the grid widen their column (the grid scrolls).
  platform::fitColumns(m_matchingCnt, kNameTwips);
  // The list opened over a cell shows its names whole too.
  const int list = std::min(m_userInputCnt->sizeHint().width(), twipsToPixels(kNameTwips));
  // With variable inputs the widening covers both columns, as a choice is written to both; with
  // fixed inputs it covers the output column.
  for (int c = m_variable ? 0 : 1; c < 2; ++c)
    if (m_matchingCnt->columnWidth(c) < list) m_matchingCnt->setColumnWidth(c, list);
  m_userInputCnt->resize(std::max(twipsToPixels(half), m_matchingCnt->columnWidth(1)), m_userInputCnt->height());
  // The window widens until the grid shows both columns whole.
  const int frame = 2 * m_matchingCnt->frameWidth() + m_matchingCnt->verticalScrollBar()->sizeHint().width();
  const int grid = m_matchingCnt->columnWidth(0) + m_matchingCnt->columnWidth(1) + frame;
  const int need = grid + width() - m_matchingCnt->width();
  // placeControls calls back into this method. Raising the minimum width first ends the exchange:
  // on the next pass the needed width is no longer above the minimum.
  if (need > minimumWidth() && grid > m_matchingCnt->width()) {
    setMinimumWidth(need);
    resize(std::max(width(), need), height());
    placeControls();
  }
}

void NodeIOMatchingFormBase::clickCell(int row, int col) {
  if (row < 1 || row >= gridRows() || col < 0 || col > 1) return;
  m_userInputCnt->hide();
  // Clicking the empty last row appends another, so the row about to be filled is not the last
  // one.
  if (m_variable && row == gridRows() - 1) setGridRows(gridRows() + 1);
  const int found = m_userInputCnt->findText(q(cellText(row, col)), Qt::MatchExactly);
  // A text that is not in the list, such as that of an empty cell, selects the first entry, and
  // storing the list then writes that name.
  m_userInputCnt->setCurrentIndex(found >= 0 ? found : 0);
  const int x = m_matchingCnt->columnViewportPosition(col);
  const int y = m_matchingCnt->rowViewportPosition(row - 1);
  // The cell's position is relative to the table's viewport while the list is a child of the
  // dialog, so it is converted.
  const QPoint origin = m_matchingCnt->viewport()->mapTo(this, QPoint(x, y));
  m_userInputCnt->move(origin);
  // The cell is remembered because the table's current cell may have changed by the time the
  // choice is stored.
  m_listRow = row;
  m_listCol = col;
  m_userInputCnt->show();
  m_userInputCnt->raise();
  if (m_variable) setGridLayout();
}

void NodeIOMatchingFormBase::commitList() {
  // isHidden tells whether the list itself was hidden, independent of whether the dialog is on
  // screen.
  if (m_userInputCnt->isHidden()) return;
  const std::string item = m_userInputCnt->currentText().toStdString();
  m_userInputCnt->hide();
  // The remembered row may have been removed since the list opened; the choice is then dropped.
  if (m_listRow < 1 || m_listRow >= gridRows()) return;
  if (m_variable) {
    // A variable input takes the name of its data, so both columns receive the same text.
    setCell(m_listRow, 0, item);
    setCell(m_listRow, 1, item);
  } else if (m_listCol >= 0) {
    setCell(m_listRow, m_listCol, item);
  }
}

void NodeIOMatchingFormBase::leaveCell() {
  const bool wasVisible = !m_userInputCnt->isHidden();
  // Row and visibility are read before commitList hides the list, since the test below asks
  // whether this very call filled the last row.
  const int row = m_listRow;
  commitList();
  if (m_variable) {
    if (wasVisible && row == gridRows() - 1 && !cellText(row, 1).empty()) setGridRows(gridRows() + 1);
    setGridLayout();
  }
}

void NodeIOMatchingFormBase::gridKey(int key) {
  // A key on the grid closes the list without storing its choice.
  m_userInputCnt->hide();
  if (!m_variable || (key != Qt::Key_Backspace && key != Qt::Key_Delete)) return;
  // The cast holds because NodeIOMatchingWithUnfixInputForm is the class that passes true for
  // m_variable; another class doing so would break it.
  auto* self = static_cast<NodeIOMatchingWithUnfixInputForm*>(this);
  const int current = m_matchingCnt->currentRow() + 1;
  int end = current;
  const auto ranges = m_matchingCnt->selectedRanges();
  if (!ranges.isEmpty()) {
    const QTableWidgetSelectionRange& r = ranges.first();
    // Finds the end of the selection opposite the current row. With form rows 2 to 4 selected, a
    // current row of 2 gives 4, and a current row of 4 gives 2. Just the first selected range
    // counts.
    end = (r.topRow() + 1 == current ? r.bottomRow() : r.topRow()) + 1;
  }
  self->deleteMatchingRow(current, end);
}

bool NodeIOMatchingFormBase::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_matchingCnt && event->type() == QEvent::KeyPress) {
    gridKey(static_cast<QKeyEvent*>(event)->key());
    // The table still gets the key, so moving about with the arrow keys keeps working.
    return false;
  }
  // The list stands on the clicked cell; with the focus there (clicked to
  // choose), the deleting keys still delete the cell's row.
  if (watched == m_userInputCnt && event->type() == QEvent::KeyPress && m_variable) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
      gridKey(key);
      m_matchingCnt->setFocus();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void NodeIOMatchingFormBase::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The list stands at the old cell position, so its choice is stored before the table is laid out
  // anew.
  commitList();
  placeControls();
}

void NodeIOMatchingFormBase::placeControls() {
  const int w = pixelsToTwips(width()), h = pixelsToTwips(height());
  placeTwips(m_matchingCnt, kGridLeft, kGridTop, std::max(w - 330, 0), std::max(h - 1230, 0));
  // The buttons keep their distance from the right edge at the width their
  // captions need.
  const int okWidth = platform::atLeastContentTwips(m_OKButton, kButtonWidth);
  const int cancelWidth = platform::atLeastContentTwips(m_CancelButton, kButtonWidth);
  // A wider caption moves the button left and keeps its right edge: at a window width of 5385 a
  // width of 735 starts at 4440 and one of 900 at 4275, both ending at 5175.
  const int cancelLeft = std::max(w - 945 - (cancelWidth - kButtonWidth), 0);
  placeTwips(m_OKButton, std::max(cancelLeft - 105 - okWidth, 0), std::max(h - 885, 0), okWidth, kButtonHeight);
  placeTwips(m_CancelButton, cancelLeft, std::max(h - 885, 0), cancelWidth, kButtonHeight);
  // Last: a grid that needs more room widens the window and places again.
  setGridLayout();
}

// Compares the output names of each pair of rows and returns the first repeated one in name, which
// is untouched when the result is false. Rows "a", "b", "a" give "a".
bool NodeIOMatchingFormBase::findDuplicate(std::string& name) const {
  int last = gridRows() - 1;
  if (m_variable) {
    // Rows from the first down to the first one without data.
    for (int r = 1; r < gridRows(); ++r)
      if (cellText(r, 1).empty()) {
        last = r - 1;
        break;
      }
  }
  for (int i = 1; i <= last; ++i)
    for (int j = i + 1; j <= last; ++j)
      if (cellText(i, 1) == cellText(j, 1)) {
        name = cellText(i, 1);
        return true;
      }
  return false;
}

void NodeIOMatchingFormBase::okClicked() {
  // The list may still be open over a cell, and the duplicate test must see its choice.
  commitList();
  std::string name;
  if (findDuplicate(name)) {
    platform::msgBox(name + " を重複して入力しています。", platform::vbOKOnly);
    return;
  }
  // The flag is what runForm goes by; it is cleared after the test, so a refused OK still counts
  // as not confirmed.
  m_cancelFlg = false;
  hide();
  done(QDialog::Accepted);
}

void NodeIOMatchingFormBase::cancelClicked() {
  m_cancelFlg = true;
  hide();
  done(QDialog::Rejected);
}

// ---------------------------------------------------------------- fixed inputs

NodeIOMatchingForm::NodeIOMatchingForm(QWidget* parent) : NodeIOMatchingFormBase(false, parent) {
  setCell(0, 0, "");
  setCell(0, 1, "");
  // The user cannot drag the sections, while the widths set by setGridLayout still apply.
  m_matchingCnt->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_matchingCnt->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setWindowFlag(Qt::WindowStaysOnTopHint);
}

// Inputs and outputs count from 1, and ioMatching[i] is the output index for input i. Returns true
// after OK; on cancel the entries keep their values, though the vector may have grown.
bool NodeIOMatchingForm::runForm(const std::vector<std::string>& myInputArg, int16_t nMyInputArg,
                                 const std::vector<std::string>& parentOutputArg, int16_t nParentOutputArg,
                                 std::vector<int16_t>& ioMatching) {
  const char* const error = "internal error : NodeIOMatchingForm::runForm()";
  auto at = [](const std::vector<std::string>& v, int i) { return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : std::string(); };
  // Repeated names are reported, but the dialog still opens.
  for (int i = 1; i <= nMyInputArg; ++i)
    for (int j = i + 1; j <= nMyInputArg; ++j)
      if (at(myInputArg, i) == at(myInputArg, j)) platform::msgBox(std::string(error) + "入力名がユニークではありません。");
  for (int i = 1; i <= nParentOutputArg; ++i)
    for (int j = i + 1; j <= nParentOutputArg; ++j)
      if (at(parentOutputArg, i) == at(parentOutputArg, j))
        platform::msgBox(std::string(error) + "出力名がユニークではありません。");

  setGridRows(nMyInputArg + 1);
  fillList(parentOutputArg, nParentOutputArg);
  setGridLayout();
  // Grows the vector to hold index nMyInputArg and never shortens it; added entries are -1,
  // meaning unmatched.
  ioMatching.resize(std::max<size_t>(ioMatching.size(), static_cast<size_t>(nMyInputArg) + 1), -1);
  for (int i = 1; i <= nMyInputArg; ++i) {
    int e = ioMatching[i];
    // An unmatched or outdated index shows the first output: with 3 outputs, both -1 and 5 become
    // 1.
    if (e < 1 || e > nParentOutputArg) e = 1;
    setCell(i, 0, at(myInputArg, i));
    setCell(i, 1, at(parentOutputArg, e));
  }
  // Cancel is assumed up front, so closing the window in another way than by OK also counts as
  // cancelling.
  m_cancelFlg = true;
  platform::execModal(*this);
  if (m_cancelFlg) return false;
  for (int i = 1; i <= nMyInputArg; ++i) {
    // The chosen name is turned back into its index, the first that matches: with outputs "x",
    // "y", a cell "y" gives 2. A name found nowhere leaves -1.
    ioMatching[i] = -1;
    for (int e = 1; e <= nParentOutputArg; ++e)
      if (at(parentOutputArg, e) == cellText(i, 1)) {
        ioMatching[i] = static_cast<int16_t>(e);
        break;
      }
  }
  return true;
}

// ---------------------------------------------------------------- variable inputs

NodeIOMatchingWithUnfixInputForm::NodeIOMatchingWithUnfixInputForm(QWidget* parent)
    : NodeIOMatchingFormBase(true, parent) {
  // Sets the column titles and widths before the first run.
  setGridLayout();
}

// On OK the vectors and the count are rewritten from the rows; on cancel the names and the count
// stay as they were. Element 0 of the vectors is not used.
bool NodeIOMatchingWithUnfixInputForm::runForm(const std::vector<std::string>& parentOutputArg,
                                               int16_t nParentOutputArg, std::vector<std::string>& myInputArg,
                                               std::vector<int16_t>& myInputBind, int16_t& nMyInputArg) {
  const char* const error = "internal error : NodeIOMatchingWithUnfixInputForm::runForm()";
  auto at = [](const std::vector<std::string>& v, int i) { return i >= 0 && i < static_cast<int>(v.size()) ? v[i] : std::string(); };
  for (int i = 1; i <= nParentOutputArg; ++i)
    for (int j = i + 1; j <= nParentOutputArg; ++j)
      if (at(parentOutputArg, i) == at(parentOutputArg, j))
        platform::msgBox(std::string(error) + "出力名がユニークではありません。");
  // Makes index nMyInputArg valid before the loops below read it; a negative count is treated as
  // 0, and added entries are -1.
  myInputBind.resize(std::max<size_t>(myInputBind.size(), static_cast<size_t>(std::max<int16_t>(nMyInputArg, 0)) + 1), -1);
  for (int i = 1; i <= nMyInputArg; ++i)
    if (myInputBind[i] < 1 || myInputBind[i] > nParentOutputArg) platform::msgBox(error);

  // One row for the header and one empty row for adding an input: 3 inputs give 5 rows.
  setGridRows(nMyInputArg + 2);
  for (int i = 1; i <= nMyInputArg; ++i) {
    // A binding out of the vector's range yields an empty name, so its row shows blank cells.
    const std::string data = at(parentOutputArg, myInputBind[i]);
    setCell(i, 0, data);
    setCell(i, 1, data);
  }
  fillList(parentOutputArg, nParentOutputArg);
  setGridLayout();
  m_cancelFlg = true;
  platform::execModal(*this);
  if (m_cancelFlg) return false;
  // Header and empty last row are taken off again: 5 rows give 3 inputs.
  const int n = gridRows() - 2;
  nMyInputArg = static_cast<int16_t>(n);
  // With no inputs left the count of 0 is the whole result and the vectors are not rewritten, so a
  // caller has to go by the count.
  if (n > 0) {
    myInputArg.assign(n + 1, "");
    myInputBind.assign(n + 1, -1);
    for (int i = 1; i <= n; ++i) {
      myInputArg[i] = cellText(i, 0);
      for (int e = 1; e <= nParentOutputArg; ++e)
        if (at(parentOutputArg, e) == cellText(i, 1)) {
          myInputBind[i] = static_cast<int16_t>(e);
          break;
        }
    }
  }
  return true;
}

// Deletes the rows between r1 and r2, given in either order and both included. Rows count from the
// header as 0; a number outside the grid is reported and nothing is deleted.
void NodeIOMatchingWithUnfixInputForm::deleteMatchingRow(int r1, int r2) {
  const int last = gridRows() - 1;
  if (r1 < 0 || r2 < 0 || r1 > last || r2 > last) {
    NodeIOCommon::NodeIOCommon_showMessage("internal error : deleteMatchingRow()");
    return;
  }
  // Clamping to 1 keeps the header: a call with 0 and 0, as when no cell is current, leaves an
  // empty range and deletes nothing.
  const int from = std::max(std::min(r1, r2), 1);
  const int to = std::min(std::max(r1, r2), last - 1);  // the empty last row stays
  // Runs from the bottom up, because removing a row shifts those below it: for 4 and 2 with a last
  // row of 5, rows 4, 3 and 2 go in that order.
  for (int r = to; r >= from; --r) m_matchingCnt->removeRow(r - 1);
  setGridLayout();
}
