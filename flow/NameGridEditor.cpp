/*
 * Lets a grid's cells be edited in a single text box that is moved over the current cell. Grid
 * events open the box through beginCellEdit, and commit copies its text back to whatever cell is
 * current, so it has to run before the current cell changes. Whether an edit is in progress is
 * told by the box's visibility alone.
 */
#include "flow/NameGridEditor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"

using platform::twipsToPixels;

NameGridEditor::NameGridEditor(platform::FlexGrid* grid, QLineEdit* box, Rules rules, QObject* parent)
    : QObject(parent ? parent : grid), m_grid(grid), m_box(box), m_rules(rules) {
  m_box->hide();
  m_box->installEventFilter(this);
  // These assignments replace call-backs set earlier on the grid. Leaving a cell, scrolling and
  // returning focus all commit, since the box would no longer fit the current cell.
  m_grid->onClick = [this] { beginCellEdit(32); };
  m_grid->onDblClick = [this] { beginCellEdit(32); };
  m_grid->onKeyPress = [this](int& k) { gridKeyPress(k); };
  m_grid->onKeyDown = [this](int k, Qt::KeyboardModifiers s) { gridKeyDown(k, s); };
  m_grid->onLeaveCell = [this] { commit(); };
  m_grid->onScroll = [this] { commit(); };
  m_grid->onGotFocus = [this] { commit(); };
}

void NameGridEditor::beginCellEdit(int code) {
  // Row 0 and column 0 are not editable.
  if (m_grid->Row() < 1 || m_grid->Col() < 1) return;
  if (code < 0 || code > 32)
    m_box->setText(QString(QChar(code)));
  else
    m_box->setText(m_grid->TextMatrix(m_grid->Row(), m_grid->Col()));
  // The grid's position in the box's parent, then the cell's inside the grid.
  QPoint at = m_grid->pos();
  // The box may have a different parent from the grid, so the position goes through global
  // coordinates.
  if (QWidget* owner = m_box->parentWidget()) at = owner->mapFromGlobal(m_grid->mapToGlobal(QPoint(0, 0)));
  m_box->setGeometry(at.x() + twipsToPixels(m_grid->CellLeft()), at.y() + twipsToPixels(m_grid->CellTop()),
                     twipsToPixels(m_grid->CellWidth()), twipsToPixels(m_grid->CellHeight()));
  m_box->raise();
  m_box->show();
  m_box->setFocus();
  m_box->setCursorPosition(m_box->text().size());
}

void NameGridEditor::commit() {
  // Several events can ask for the same commit; once the box is hidden the later calls do nothing.
  if (!m_box->isVisible()) return;
  m_grid->setTextMatrix(m_grid->Row(), m_grid->Col(), m_box->text());
  m_box->hide();
}

void NameGridEditor::cancel() { m_box->hide(); }

bool NameGridEditor::editing() const { return m_box->isVisible(); }

std::vector<std::string> NameGridEditor::names() const {
  std::vector<std::string> out;
  for (int r = 1; r < m_grid->Rows(); ++r) {
    std::string name = m_grid->text(r, 1);
    if (!name.empty()) out.push_back(std::move(name));
  }
  return out;
}

void NameGridEditor::gridKeyPress(int& keyAscii) {
  const bool typed = keyAscii < 0 || keyAscii > 32;
  if (!typed && !m_rules.controlKeysEdit) return;
  beginCellEdit(keyAscii);
  // Typing in the last row appends another, so an empty one remains below: with 5 rows, typing in
  // row 4 makes 6. The box is opened first because its height sets the new row's height.
  if (m_grid->Row() == m_grid->Rows() - 1) {
    m_grid->setRows(m_grid->Rows() + 1);
    m_grid->setRowHeight(m_grid->Rows() - 1, platform::pixelsToTwips(m_box->height()));
  }
  keyAscii = 0;
}

void NameGridEditor::gridKeyDown(int key, Qt::KeyboardModifiers shift) {
  // Empties the cell but keeps the row; names() skips it.
  if (key == Qt::Key_Delete && !(shift & m_rules.deleteBlockedBy) && m_grid->Row() >= 1)
    m_grid->setTextMatrix(m_grid->Row(), m_grid->Col(), QString());
}

bool NameGridEditor::editBoxKeyDown(int key) {
  switch (key) {
    case Qt::Key_Escape:
      cancel();
      m_grid->setFocus();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter takes the path of the Down key, including its commit and its stop at the last row.
      if (m_rules.enterMovesDown) return editBoxKeyDown(Qt::Key_Down);
      commit();
      m_grid->setFocus();
      return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
      // The grid taking the focus commits; the move follows once the focus
      // change has been dealt with.
      commit();
      m_grid->setFocus();
      QCoreApplication::processEvents();
      // The moves stop at column 1 and row 1, which keeps the header out of reach, and at the last
      // column and row.
      if (key == Qt::Key_Left && m_grid->Col() > 1) m_grid->setCol(m_grid->Col() - 1);
      if (key == Qt::Key_Up && m_grid->Row() > 1) m_grid->setRow(m_grid->Row() - 1);
      if (key == Qt::Key_Right && m_grid->Col() < m_grid->Cols() - 1) m_grid->setCol(m_grid->Col() + 1);
      if (key == Qt::Key_Down && m_grid->Row() < m_grid->Rows() - 1) m_grid->setRow(m_grid->Row() + 1);
      return true;
    }
    default:
      return false;
  }
}

bool NameGridEditor::eventFilter(QObject* watched, QEvent* event) {
  // Handled keys do not reach the text box, so Left and Right change the cell and not the cursor
  // position.
  if (watched == m_box && event->type() == QEvent::KeyPress && editBoxKeyDown(static_cast<QKeyEvent*>(event)->key()))
    return true;
  return QObject::eventFilter(watched, event);
}
