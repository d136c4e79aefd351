/*
 * Shows a node's probability table in a grid and lets the user edit it through a line edit laid
 * over the current cell. Init connects the boxes and fills the grid; a key or double click opens
 * the edit box, and its loss of focus sends the value to the engine as a command. The box carries
 * the address of the grid it serves, and a grid ignores the box's events unless that address is
 * its own. Two further boxes turn the focus they receive into a step to the next or previous value
 * cell.
 */
#include "netmodule/windows/clsCPTGrid.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <vector>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Node.h"
#include "bnengine/com/NodeCollection.h"
#include "netmodule/commands/CommandSupport.h"
#include "netmodule/commands/EngineCall.h"
#include "netmodule/commands/clsSystem.h"
#include "netmodule/commands/clsTableCmds.h"
#include "netmodule/gui/modUtilityGui.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/settings/modUtility.h"
#include "netmodule/windows/NumPrecision.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"

namespace cvmodule {
namespace {

// The edit box remembers the grid its events go to.
constexpr const char* kConnectedGrid = "cptGridConnected";
constexpr int kWidthMargin = 100;  // twips beyond a text's width

std::vector<NodePtr> parentsOf(const NodePtr& node) {
  std::shared_ptr<cvapi::CNodeCollection> list;
  checkHr(node->get_Parents(&list));
  std::vector<NodePtr> parents;
  for (const auto& item : list->items()) parents.push_back(std::dynamic_pointer_cast<cvapi::CNode>(item));
  return parents;
}

int stateCount(const NodePtr& node) {
  int32_t n = 0;
  checkHr(node->get_NumberOfStates(&n));
  return n;
}

QString stateLabel(const NodePtr& node, int state) {
  std::string label;
  checkHr(node->get_StateLabel(state, &label));
  return QString::fromStdString(label);
}

// A command run at once through the queue; its failure is shown.
bool runCommand(const CommandPtr& cmd) {
  // No exception leaves this function; the false result is what lets Normalize keep the old cell
  // texts after a failure.
  try {
    modSingleton::getSystem().AddCommand(cmd);
    return true;
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
    return false;
  }
}

}  // namespace

clsCPTGrid::clsCPTGrid() : precision_(readNumPrecision()) {}

clsCPTGrid::~clsCPTGrid() {
  // Comes before the hiding below, which can take the focus from the box: with the filter gone,
  // that loss of focus commits nothing.
  disconnectBoxes();
  if (m_txtCell) m_txtCell->hide();
  delete grid_.data();
}

void clsCPTGrid::Init(const ProjectPtr& prj, const NodePtr& node, int index, platform::FlexGrid* grid,
                      QLineEdit* txtCell, QLineEdit* txtDmy1, QLineEdit* txtDmy2, int width, int height) {
  prj_ = prj;
  node_ = node;
  index_ = index;
  grid_ = grid;
  m_txtCell = txtCell;
  m_txtDmy1 = txtDmy1;
  m_txtDmy2 = txtDmy2;
  // The box is shared, so the latest Init wins. The address is kept as a plain number and only
  // compared, never followed, so a stale one does no harm to the comparison in connected().
  m_txtCell->setProperty(kConnectedGrid, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  for (QLineEdit* box : {txtCell, txtDmy1, txtDmy2}) box->installEventFilter(this);
  connect(m_txtCell, &QLineEdit::textChanged, this, [this] {
    if (connected()) onEditChange();
  });
  // Tab leaves the grid for the focus catchers.
  grid_->setTabKeyNavigation(false);
  SetSize(width, height);
  build();
  grid_->show();
}

void clsCPTGrid::SetSize(int width, int height) {
  if (grid_) grid_->resize(width, height);
}

bool clsCPTGrid::connected() const {
  return m_txtCell && m_txtCell->property(kConnectedGrid).value<quintptr>() == reinterpret_cast<quintptr>(this);
}

void clsCPTGrid::disconnectBoxes() {
  // The mark is cleared only if it is this grid's own, so that destroying an older grid leaves the
  // connection of a newer one in place.
  if (connected()) m_txtCell->setProperty(kConnectedGrid, QVariant());
  for (QLineEdit* box : {m_txtCell.data(), m_txtDmy1.data(), m_txtDmy2.data()})
    if (box) {
      box->removeEventFilter(this);
      disconnect(box, nullptr, this, nullptr);
    }
}

int clsCPTGrid::firstValueCol() const { return parents_ + 1; }

std::string clsCPTGrid::prjName() const { return prj_ ? prj_->name() : std::string(); }

// Only ever widens a column, so calling it for a heading and then for each label leaves the column
// fitting the longest of them.
void clsCPTGrid::fitWidth(int col, const QString& text) {
  const QWidget* holder = grid_->window();
  const int need = platform::pixelsToTwips(holder->fontMetrics().horizontalAdvance(text)) + kWidthMargin;
  if (grid_->ColWidth(col) < need) grid_->setColWidth(col, need);
}

void clsCPTGrid::build() {
  const std::vector<NodePtr> parents = parentsOf(node_);
  parents_ = static_cast<int>(parents.size());
  states_ = stateCount(node_);
  std::vector<int> sizes;
  // Becomes the product of the parents' state counts, such as 6 for parents with 2 and 3 states.
  // It stays 0 without parents, and the grid then still gets one value row under the headings.
  int configs = parents.empty() ? 0 : 1;
  for (const NodePtr& p : parents) {
    sizes.push_back(stateCount(p));
    configs *= sizes.back();
  }

  grid_->setColWidth(0, 0);
  grid_->setRows(configs >= 1 ? configs + 1 : 2);
  grid_->setCols(1 + parents_ + states_);
  grid_->setLabelCols(parents_);
  for (int s = 0; s < states_; ++s) {
    const QString label = stateLabel(node_, s);
    grid_->setTextMatrix(0, firstValueCol() + s, label);
    fitWidth(firstValueCol() + s, label);
  }

  // The first parent changes slowest and the last on every row. With state counts 2 and 3 there
  // are 6 configurations: the first parent's stride is 3, so rows 1 to 3 show its state 0 and rows
  // 4 to 6 its state 1; the second's stride is 1, so its states run 0, 1, 2, 0, 1, 2.
  int stride = configs;
  for (int p = 0; p < parents_; ++p) {
    const int col = p + 1;
    stride /= sizes[p];
    grid_->setColAlignment(col, Qt::AlignCenter);
    const QString name = QString::fromStdString(cmdsupport::nodeName(parents[p]));
    grid_->setTextMatrix(0, col, name);
    fitWidth(col, name);
    for (int r = 1; r <= configs; ++r) {
      const QString label = stateLabel(parents[p], ((r - 1) / stride) % sizes[p]);
      grid_->setTextMatrix(r, col, label);
      fitWidth(col, label);
    }
    grid_->setMergeCol(col, true);
  }
  writeValues();
  grid_->selectBlock(1, firstValueCol(), 1, firstValueCol());
}

void clsCPTGrid::writeValues() {
  std::shared_ptr<cvapi::CCPTable> table;
  checkHr(node_->get_CPT(&table));
  // Loops over the grid's rows rather than the parents' configurations, so a node without parents
  // gets its single row filled too.
  for (int r = 1; r < grid_->Rows(); ++r)
    for (int s = 0; s < states_; ++s) {
      double value = 0;
      checkHr(table->get_Data(s, r - 1, &value));
      // Grid row r shows configuration r - 1 because row 0 holds the headings. A negative value
      // from the engine appears as an empty cell.
      grid_->setTextMatrix(r, firstValueCol() + s,
                           value < 0 ? QString() : QString::fromStdString(modUtility::formatPicture(value, precision_)));
    }
}

void clsCPTGrid::Normalize() {
  auto cmd = std::make_shared<clsNormalizeCPTCmd>();
  try {
    cmd->SetArg(prjName(), cmdsupport::nodeName(node_));
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
    return;
  }
  if (runCommand(cmd)) writeValues();
}

// ---- beginning and ending an edit

void clsCPTGrid::beginEdit(const QString& text) {
  // Only the grid the boxes are connected to edits: its commits name its node.
  if (!grid_ || !connected() || !m_txtCell->isEnabled()) return;
  // The grid's row and column numbers run one ahead of the model's, so grid cell (1, 3) is model
  // index (0, 2).
  const QRect cell = grid_->visualRect(grid_->model()->index(grid_->Row() - 1, grid_->Col() - 1));
  // The cell's rectangle is relative to the viewport and the box's geometry to its own parent,
  // hence the mapping; the box's parent must be an ancestor of the viewport.
  const QPoint topLeft = grid_->viewport()->mapTo(m_txtCell->parentWidget(), cell.topLeft());
  m_txtCell->setGeometry(QRect(topLeft, cell.size()));
  // A changed text fires onEditChange, which may alter it, so the cursor position below is taken
  // from the box and not from the argument.
  m_txtCell->setText(text);
  m_txtCell->setCursorPosition(static_cast<int>(m_txtCell->text().size()));
  m_txtCell->show();
  m_txtCell->raise();
  m_txtCell->setFocus(Qt::OtherFocusReason);
}

void clsCPTGrid::endEdit(bool copy) {
  if (!m_txtCell || !m_txtCell->isVisible() || !connected()) return;
  // The cell receives the text as typed; it takes the form given by precision_ only when
  // writeValues next runs.
  if (copy && !cancelling_) grid_->setTextMatrix(grid_->Row(), grid_->Col(), m_txtCell->text());
  m_txtCell->hide();
}

void clsCPTGrid::m_grdCPT_KeyPress(int keyAscii) {
  // A printable or double-byte character replaces the text; Enter, Space,
  // Backspace and other control characters keep it.
  if (keyAscii > 32 || keyAscii < 0)
    beginEdit(QString(QChar(keyAscii)));
  else
    beginEdit(grid_->TextMatrix(grid_->Row(), grid_->Col()));
}

void clsCPTGrid::m_grdCPT_DblClick() { beginEdit(grid_->TextMatrix(grid_->Row(), grid_->Col())); }

// Qt's codes for keys without a character start at Key_Escape, so the upper bound keeps arrows and
// the other function keys from opening the box.
void clsCPTGrid::m_grdCPT_KeyDown(int keyCode, Qt::KeyboardModifiers) {
  // F2, and keys of characters beyond ASCII (their KeyPress follows).
  if (keyCode == Qt::Key_F2 || (keyCode > 127 && keyCode < Qt::Key_Escape))
    beginEdit(grid_->TextMatrix(grid_->Row(), grid_->Col()));
}

void clsCPTGrid::m_grdCPT_GotFocus() { endEdit(true); }

void clsCPTGrid::m_grdCPT_LeaveCell() { endEdit(true); }

// ---- the edit box and the focus catchers

void clsCPTGrid::onEditChange() {
  modUtility::checkIntTextBox(m_txtCell);
  // No negative probabilities.
  const QString text = m_txtCell->text();
  // Changing the text fires this handler again, so further leading minus signs are removed one by
  // one until none is left.
  if (text.startsWith(QLatin1Char('-'))) m_txtCell->setText(text.mid(1));
}

// Must run while the grid's current cell is still the edited one, since the target is read from
// it. With two parents the first value column is 3, so column 4 and row 3 address state 1 of
// configuration 2. Text that is not a number is sent as 0.
void clsCPTGrid::commit() {
  double value = 0;
  if (!modUtility::parseNumber(m_txtCell->text().toStdString(), value)) value = 0;
  auto cmd = std::make_shared<clsSetCPTValueCmd>();
  try {
    cmd->SetArg(prjName(), cmdsupport::nodeName(node_), static_cast<int16_t>(grid_->Col() - firstValueCol()),
                static_cast<int16_t>(grid_->Row() - 1), value);
  } catch (...) {
    modCVError::showErrInfo(std::current_exception());
    return;
  }
  runCommand(cmd);
}

void clsCPTGrid::editKeyDown(int key) {
  // Leaving the box commits the value; the command and the events handled
  // meanwhile may make the monitor drop this grid (a node removed, another
  // project activated), so nothing is touched once it is gone.
  const QPointer<clsCPTGrid> self(this);
  // The box loses the focus here, and eventFilter commits its text before the selection moves
  // below.
  grid_->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  if (!self || !grid_) return;
  const int lastRow = grid_->Rows() - 1, lastCol = grid_->Cols() - 1;
  const int row = grid_->Row(), col = grid_->Col();
  // Up and Down stop at the ends of the column. Enter goes down and, from the last row, to row 1
  // of the next column; in the bottom right cell no branch applies and the selection stays.
  if (key == Qt::Key_Up) {
    if (row > 1) grid_->selectBlock(row - 1, col, row - 1, col);
  } else if (key == Qt::Key_Down) {
    if (row < lastRow) grid_->selectBlock(row + 1, col, row + 1, col);
  } else if (row == lastRow && col != lastCol) {
    grid_->selectBlock(1, col + 1, 1, col + 1);
  } else if (row != lastRow) {
    grid_->selectBlock(row + 1, col, row + 1, col);
  }
}

// Moves along the rows, where Enter moves down the columns: forward from the last column goes to
// the first value column of the next row, and backward reverses this. At the first and last value
// cells the selection stays put.
void clsCPTGrid::moveByTab(bool forward) {
  const int lastRow = grid_->Rows() - 1, lastCol = grid_->Cols() - 1;
  const int row = grid_->Row(), col = grid_->Col();
  if (forward) {
    if (col < lastCol)
      grid_->selectBlock(row, col + 1, row, col + 1);
    else if (row < lastRow)
      grid_->selectBlock(row + 1, firstValueCol(), row + 1, firstValueCol());
  } else {
    if (col > firstValueCol())
      grid_->selectBlock(row, col - 1, row, col - 1);
    else if (row > 1)
      grid_->selectBlock(row - 1, lastCol, row - 1, lastCol);
  }
  // The events handled next may delete this object, so the guarded pointer is tested before any
  // member is touched.
  const QPointer<clsCPTGrid> self(this);
  QApplication::processEvents();
  if (self && grid_) grid_->setFocus(Qt::OtherFocusReason);
}

bool clsCPTGrid::eventFilter(QObject* watched, QEvent* event) {
  // Filters of grids connected earlier can still sit on the shared boxes; they stop here and let
  // the event pass.
  if (!grid_ || !connected()) return false;
  if (watched == m_txtCell) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      switch (key) {
        case Qt::Key_Escape:
          // Cancels: nothing is committed and the cell keeps its text.
          cancelling_ = true;
          // The focus events are delivered within this call, so the flag must stay set until it
          // returns; otherwise the cancelled text would be committed.
          grid_->setFocus(Qt::OtherFocusReason);
          m_txtCell->hide();
          cancelling_ = false;
          return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Up:
        case Qt::Key_Down:
          editKeyDown(key);
          return true;
        default:
          return false;
      }
    }
    if (event->type() == QEvent::FocusOut) {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // An opening menu or a switch to another window takes the focus only for a while, so the
      // edit goes on uncommitted.
      if (!cancelling_ && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) commit();
    }
    return false;
  }
  // When Tab leaves the edit box, its loss of focus is handled before this gain, so the value is
  // committed for the old cell before the selection moves.
  if (event->type() == QEvent::FocusIn && (watched == m_txtDmy1 || watched == m_txtDmy2))
    moveByTab(watched == m_txtDmy1);
  return false;
}

}  // namespace cvmodule
