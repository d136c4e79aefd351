/*
 * Presents a Qt table widget as a grid whose row 0 is the column headings and whose column 0 is
 * the row labels, with sizes and mouse positions in twips. Cell (row, col) from 1 on is the
 * widget's item (row - 1, col - 1); the corner's text is held apart in corner_. The per-row and
 * per-column vectors use the grid's numbers, entry 0 included, so they must change in step with
 * the rows and columns. Moves made by code go through selectBlock, which calls the leave and enter
 * callbacks itself and mutes the signal that serves the user's moves. Cells are made when first
 * needed, and reset sets plain ones aside for newCell to hand out again.
 */
#include "platform/qt/FlexGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <optional>
#include <typeinfo>

#include "platform/qt/Twips.h"

namespace platform {
namespace {

// A twip is 1/1440 inch, so at 96 dots per inch (15 twips to a pixel) these are 17 and 64 pixels.
constexpr int kDefaultRowTwips = 255;
constexpr int kDefaultColTwips = 960;

// The whole trimmed text must be a number with a decimal point: " 12 " gives 12, while "", "12 kg"
// and "1,5" give nothing and are compared as text.
std::optional<double> asNumber(const QString& s) {
  bool ok = false;
  double v = s.trimmed().toDouble(&ok);
  if (ok) return v;
  return std::nullopt;
}

// Generic order: two numbers as numbers, anything else as text.
int genericCompare(const QString& a, const QString& b) {
  // "9" comes before "10" because both are numbers; "9a" comes after "10" because one text is
  // enough to compare both as texts.
  auto x = asNumber(a), y = asNumber(b);
  if (x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
  return QString::compare(a, b);
}

// A cell item of the grid's own making.  It knows whether anything but its
// text and alignment was ever set on it: only such a cell is kept by reset
// for reuse, so a reused cell is as a new one.
class PlainCell : public QTableWidgetItem {
 public:
  using QTableWidgetItem::QTableWidgetItem;
  // Colours, fonts and icons all arrive here as roles. Clearing one counts as setting it, so a
  // cell that was once coloured never becomes plain again.
  void setData(int role, const QVariant& value) override {
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole) plain_ = false;
    QTableWidgetItem::setData(role, value);
  }
  bool plain() const {
    // Flags do not pass through setData, so they are compared with those of a newly made item.
    static const Qt::ItemFlags newFlags = QTableWidgetItem().flags();
    return plain_ && flags() == newFlags;
  }

 private:
  bool plain_ = true;
};

// Reports mouse presses on a header's viewport, which has its own events and does not reach
// FlexGrid::mousePressEvent. It is a child of the grid and is deleted with it.
class HeaderMouse : public QObject {
 public:
  HeaderMouse(FlexGrid* grid, QWidget* area) : QObject(grid), grid_(grid), area_(area) {}
  // Points at the grid's callback member rather than a copy, so a handler assigned after
  // construction is used too.
  std::function<void(Qt::MouseButton, int, int)>* target = nullptr;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && target && *target) {
      auto* me = static_cast<QMouseEvent*>(event);
      // Mapped from the header area to the whole grid, so that presses on headers and on cells
      // share one origin, as in forwardMouse.
      const QPoint p = area_->mapTo(grid_, me->position().toPoint());
      (*target)(me->button(), pixelsToTwips(p.x()), pixelsToTwips(p.y()));
      // A right press ends here and the header does not see it; other buttons go on to the header
      // after the callback.
      if (me->button() == Qt::RightButton) return true;
    }
    return false;
  }

 private:
  FlexGrid* grid_;
  QWidget* area_;
};

}  // namespace

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setWordWrap(false);
  // Without a minimum of 1 the style's own minimum would override small heights given to
  // setRowHeight; the same holds for column widths below.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(twipsToPixels(kDefaultRowTwips));
  // Fixed keeps the user from dragging row heights; setRowHeight can still change them.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultSectionSize(twipsToPixels(kDefaultColTwips));
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setHighlightSections(false);
  verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QWidget* area : {horizontalHeader()->viewport(), verticalHeader()->viewport()}) {
    auto* filter = new HeaderMouse(this, area);
    filter->target = &onMouseDown;
    area->installEventFilter(filter);
  }
  // Serves moves by mouse and keys. While selectBlock sets the current cell inCellChange_ is true,
  // since it makes both calls itself and they would otherwise come twice.
  connect(this, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
    if (inCellChange_) return;
    if (onLeaveCell) onLeaveCell();
    if (onEnterCell) onEnterCell();
  });
  connect(this, &QTableWidget::cellClicked, this, [this](int, int) {
    // The release that ends a double click reports a click again. A double click therefore gives
    // onClick, then onDblClick, and no second onClick.
    if (dblClicked_) {
      dblClicked_ = false;
      return;
    }
    if (onClick) onClick();
  });
  auto scrolled = [this](int) {
    if (onScroll) onScroll();
  };
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, scrolled);
  // Gives the vectors their entry 0, which the other methods count on.
  reset();
}

// Spare cells were taken out of the table, which no longer owns them, so they are deleted here.
FlexGrid::~FlexGrid() {
  for (auto* spare : spareCells_) delete spare;
}

// Leaves only the empty heading row and label column. Cells that are plain move to spareCells_;
// the table deletes the others when its rows go.
void FlexGrid::reset() {
  clearSelection();
  if (!isSortingEnabled()) {
    // The plain cells are taken out quietly: the rows go next, and the views
    // hear of that.
    const QSignalBlocker block(model());
    for (int r = 0; r < rowCount(); ++r)
      for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* it = item(r, c);
        // The exact type is tested before the cast, since an item set by other code may be of
        // another class and must not enter the pool.
        if (it && typeid(*it) == typeid(PlainCell) && static_cast<const PlainCell*>(it)->plain())
          spareCells_.push_back(takeItem(r, c));
      }
  }
  setRowCount(0);
  setColumnCount(0);
  corner_.clear();
  // One entry remains in each vector, for row 0 or column 0.
  colAlign_.assign(1, Qt::AlignLeft | Qt::AlignVCenter);
  rowData_.assign(1, 0);
  colData_.assign(1, 0);
  mergeCol_.assign(1, false);
  labelCols_ = 0;
}

// The count includes the heading row: setRows(5) gives the widget 4 rows and rowData_ 5 entries.
// Anything below 1 becomes 1, and the data of rows that stay is kept.
void FlexGrid::setRows(int rows) {
  const int old = rowCount();
  rows = std::max(rows, 1);
  setRowCount(rows - 1);
  rowData_.resize(rows, 0);
  if (old < rows - 1) {
    // Blank labels for the new rows (no numbering of the view's own); the
    // views hear of them once.
    {
      const QSignalBlocker block(isSortingEnabled() ? nullptr : model());
      for (int r = old; r < rows - 1; ++r) setVerticalHeaderItem(r, new QTableWidgetItem());
    }
    // Going from 3 to 6 rows, old is 2 and the new labels are the widget's rows 2 to 4, so the
    // last one is rows - 2.
    if (!isSortingEnabled()) emit model()->headerDataChanged(Qt::Vertical, old, rows - 2);
  }
  // New rows have no cells yet in the label columns; this makes and styles them.
  if (labelCols_ > 0) styleLabelCells();
}

// Counts the label column as setRows counts the heading row. New columns start left-aligned,
// unmerged and with a blank heading, which keeps the view from showing its own numbers.
void FlexGrid::setCols(int cols) {
  const int old = columnCount();
  cols = std::max(cols, 1);
  setColumnCount(cols - 1);
  colAlign_.resize(cols, Qt::AlignLeft | Qt::AlignVCenter);
  colData_.resize(cols, 0);
  mergeCol_.resize(cols, false);
  for (int c = old; c < cols - 1; ++c) setHorizontalHeaderItem(c, new QTableWidgetItem());
  if (labelCols_ > 0) styleLabelCells();
}

// Gives the item behind a grid position and makes it when there is none, so the result can be
// changed at once. The position must be inside the grid and not the corner, which has no item;
// callers check this.
QTableWidgetItem* FlexGrid::cell(int row, int col) {
  if (row == 0 && col > 0) {
    auto* h = horizontalHeaderItem(col - 1);
    if (!h) setHorizontalHeaderItem(col - 1, h = new QTableWidgetItem());
    return h;
  }
  if (col == 0 && row > 0) {
    auto* v = verticalHeaderItem(row - 1);
    if (!v) setVerticalHeaderItem(row - 1, v = new QTableWidgetItem());
    return v;
  }
  auto* it = item(row - 1, col - 1);
  if (!it) {
    it = newCell(QString(), colAlign_[col]);
    setItem(row - 1, col - 1, it);
  }
  return it;
}

// Takes a spare cell before allocating. The caller must put the result into the grid, because
// nothing else owns it until then. Text and alignment are both overwritten, being all that a plain
// cell can still carry from its earlier use.
QTableWidgetItem* FlexGrid::newCell(const QString& text, Qt::Alignment alignment) {
  QTableWidgetItem* it;
  if (spareCells_.empty()) {
    it = text.isEmpty() ? new PlainCell() : new PlainCell(text);
  } else {
    it = spareCells_.back();
    spareCells_.pop_back();
    // An empty cell holds no text at all, as a new one.
    it->setData(Qt::DisplayRole, text.isEmpty() ? QVariant() : QVariant(text));
  }
  it->setTextAlignment(alignment);
  return it;
}

// A position outside the grid and a cell never made both read as empty text.
QString FlexGrid::TextMatrix(int row, int col) const {
  if (row < 0 || col < 0 || row >= Rows() || col >= Cols()) return {};
  if (row == 0 && col == 0) return corner_;
  const QTableWidgetItem* it = row == 0   ? horizontalHeaderItem(col - 1)
                               : col == 0 ? verticalHeaderItem(row - 1)
                                          : item(row - 1, col - 1);
  return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text) {
  if (row < 0 || col < 0 || row >= Rows() || col >= Cols()) return;
  if (row == 0 && col == 0) {
    corner_ = text;
    return;
  }
  if (row > 0 && col > 0 && !item(row - 1, col - 1)) {
    // A missing cell already reads as empty, so none is made, and the column's merging cannot have
    // changed.
    if (text.isEmpty()) return;
    // A new cell gets its text and alignment before it joins the grid: the
    // grid takes one change instead of two.
    setItem(row - 1, col - 1, newCell(text, colAlign_[col]));
  } else {
    cell(row, col)->setText(text);
  }
  // One changed text can split a run of equal cells or join two, so the whole column is merged
  // anew.
  if (row > 0 && col > 0 && MergeCol(col)) mergeColumn(col);
}

// Fills a block with the model silent and then reports it once for each part touched, instead of
// once per cell. The part of the block beyond the last row or column is dropped.
void FlexGrid::setTexts(int top, int left, int rows, int cols, const std::function<QString(int, int)>& textAt) {
  const int bottom = std::min(top + rows, Rows()) - 1, right = std::min(left + cols, Cols()) - 1;
  top = std::max(top, 0);
  left = std::max(left, 0);
  if (bottom < top || right < left) return;
  // A sorted grid moves a cell as it is set: the model must speak each time.
  const bool quiet = !isSortingEnabled();
  {
    const QSignalBlocker block(quiet ? model() : nullptr);
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) {
        if (quiet && c == 0 && r > 0) {
          // A row label is taken out, changed and put back: the model looks
          // a changed label up among all the labels, one put in it is handed.
          QTableWidgetItem* label = takeVerticalHeaderItem(r - 1);
          if (!label) label = new QTableWidgetItem();
          label->setText(textAt(r - top, c - left));
          setVerticalHeaderItem(r - 1, label);
          continue;
        }
        setTextMatrix(r, c, textAt(r - top, c - left));
      }
  }
  if (!quiet) return;
  // For top 0, left 0, 3 rows and 4 columns, bottom is 2 and right is 3: headings 0 to 2, labels 0
  // to 1 and cells (0, 0) to (1, 2) are reported, in the widget's numbers. The std::max keeps row
  // 0 and column 0 out of the ranges, as they are headers there.
  if (top == 0 && right >= 1) emit model()->headerDataChanged(Qt::Horizontal, std::max(left, 1) - 1, right - 1);
  if (left == 0 && bottom >= 1) emit model()->headerDataChanged(Qt::Vertical, std::max(top, 1) - 1, bottom - 1);
  if (bottom >= 1 && right >= 1)
    emit model()->dataChanged(model()->index(std::max(top, 1) - 1, std::max(left, 1) - 1),
                              model()->index(bottom - 1, right - 1));
}

// Without a current cell the widget gives -1, so both are 0.
int FlexGrid::Row() const { return currentRow() + 1; }
int FlexGrid::Col() const { return currentColumn() + 1; }

// Setting the row or the column shrinks the selection to that single cell.
void FlexGrid::setRow(int row) { selectBlock(row, std::max(Col(), 1), row, std::max(Col(), 1)); }
void FlexGrid::setCol(int col) { selectBlock(std::max(Row(), 1), col, std::max(Row(), 1), col); }

// Gives the end of the selected block opposite the current cell. With the widget's rows 2 to 4
// selected and 4 current, Row() is 5 and RowSel() is 3. When no selected range holds the current
// cell it equals Row().
int FlexGrid::RowSel() const {
  const int cur = currentRow();
  for (const auto& r : selectedRanges())
    if (cur >= r.topRow() && cur <= r.bottomRow() && currentColumn() >= r.leftColumn() &&
        currentColumn() <= r.rightColumn())
      return (cur == r.topRow() ? r.bottomRow() : r.topRow()) + 1;
  return Row();
}

int FlexGrid::ColSel() const {
  const int cur = currentColumn();
  for (const auto& r : selectedRanges())
    if (cur >= r.leftColumn() && cur <= r.rightColumn() && currentRow() >= r.topRow() &&
        currentRow() <= r.bottomRow())
      return (cur == r.leftColumn() ? r.rightColumn() : r.leftColumn()) + 1;
  return Col();
}

void FlexGrid::setRowSel(int row) { selectBlock(Row(), Col(), row, ColSel()); }
void FlexGrid::setColSel(int col) { selectBlock(Row(), Col(), RowSel(), col); }

// Makes (row, col) current and selects the block from there to (rowSel, colSel), in either
// direction. Positions are clamped to the data cells, so headings and label columns cannot become
// current while a data column exists.
void FlexGrid::selectBlock(int row, int col, int rowSel, int colSel) {
  if (rowCount() == 0 || columnCount() == 0) return;
  auto clampR = [&](int r) { return std::clamp(r, 1, rowCount()); };
  // Limited to columnCount() because std::clamp needs its lower bound no higher than its upper
  // one, even when all columns are label columns.
  const int firstCol = std::min(labelCols_ + 1, columnCount());
  auto clampC = [&](int c) { return std::clamp(c, firstCol, columnCount()); };
  row = clampR(row), rowSel = clampR(rowSel), col = clampC(col), colSel = clampC(colSel);
  const bool moved = row != Row() || col != Col();
  // Called before the move, so that Row() and Col() still name the cell being left; onEnterCell
  // comes last, when the new selection stands.
  if (moved && onLeaveCell) onLeaveCell();
  inCellChange_ = true;
  // NoUpdate leaves the selection alone; it is replaced as a whole just below.
  setCurrentCell(row - 1, col - 1, QItemSelectionModel::NoUpdate);
  inCellChange_ = false;
  clearSelection();
  setRangeSelected(QTableWidgetSelectionRange(std::min(row, rowSel) - 1, std::min(col, colSel) - 1,
                                              std::max(row, rowSel) - 1, std::max(col, colSel) - 1),
                   true);
  if (moved && onEnterCell) onEnterCell();
}

// Hidden columns, and positions outside the grid, have width 0, matching setColWidth, where 0
// hides.
int FlexGrid::ColWidth(int col) const {
  if (col == 0) return pixelsToTwips(verticalHeader()->isHidden() ? 0 : verticalHeader()->width());
  if (col < 0 || col >= Cols() || isColumnHidden(col - 1)) return 0;
  return pixelsToTwips(columnWidth(col - 1));
}

void FlexGrid::setColWidth(int col, int twips) {
  if (col == 0) {
    verticalHeader()->setVisible(twips > 0);
    verticalHeader()->setFixedWidth(std::max(twipsToPixels(twips), 1));
    return;
  }
  if (col < 0 || col >= Cols()) return;
  setColumnHidden(col - 1, twips <= 0);
  // A positive width stays at least one pixel, so a tiny one does not make the column vanish.
  if (twips > 0) setColumnWidth(col - 1, std::max(twipsToPixels(twips), 1));
}

int FlexGrid::RowHeight(int row) const {
  if (row == 0) return pixelsToTwips(horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height());
  if (row < 0 || row >= Rows() || isRowHidden(row - 1)) return 0;
  return pixelsToTwips(rowHeight(row - 1));
}

void FlexGrid::setRowHeight(int row, int twips) {
  if (row == 0) {
    horizontalHeader()->setVisible(twips > 0);
    horizontalHeader()->setFixedHeight(std::max(twipsToPixels(twips), 1));
    return;
  }
  if (row < 0 || row >= Rows()) return;
  setRowHidden(row - 1, twips <= 0);
  // Named with its class because this class's own setRowHeight hides it and would call itself.
  if (twips > 0) QTableWidget::setRowHeight(row - 1, std::max(twipsToPixels(twips), 1));
}

void FlexGrid::setColAlignment(int col, Qt::Alignment alignment) {
  if (col < 0 || col >= Cols()) return;
  // Kept as well as applied, because cells made later take their alignment from here.
  colAlign_[col] = alignment;
  applyAlignment(col);
}

Qt::Alignment FlexGrid::ColAlignment(int col) const {
  return col >= 0 && col < static_cast<int>(colAlign_.size()) ? colAlign_[col] : Qt::AlignLeft;
}

void FlexGrid::applyAlignment(int col) {
  // Row labels have no alignment of their own set here; they follow the header's default.
  if (col == 0) {
    verticalHeader()->setDefaultAlignment(colAlign_[0]);
    return;
  }
  for (int r = 0; r < rowCount(); ++r)
    if (auto* it = item(r, col - 1)) it->setTextAlignment(colAlign_[col]);
}

int FlexGrid::TopRow() const { return rowAt(0) + 1; }
void FlexGrid::setTopRow(int row) {
  if (row >= 1 && row <= rowCount()) scrollTo(model()->index(row - 1, std::max(currentColumn(), 0)), PositionAtTop);
}
int FlexGrid::LeftCol() const { return columnAt(0) + 1; }
void FlexGrid::setLeftCol(int col) {
  if (col >= 1 && col <= columnCount())
    horizontalScrollBar()->setValue(columnViewportPosition(col - 1) + horizontalOffset());
}

// Measured from the grid's own corner, headers included, by adding the viewport's offset. Without
// a current cell the first one is used.
int FlexGrid::CellLeft() const {
  const QRect r = visualRect(model()->index(std::max(currentRow(), 0), std::max(currentColumn(), 0)));
  return pixelsToTwips(viewport()->geometry().x() + r.x());
}
int FlexGrid::CellTop() const {
  const QRect r = visualRect(model()->index(std::max(currentRow(), 0), std::max(currentColumn(), 0)));
  return pixelsToTwips(viewport()->geometry().y() + r.y());
}
int FlexGrid::CellWidth() const { return ColWidth(Col()); }
int FlexGrid::CellHeight() const { return RowHeight(Row()); }

// Columns are separated by tabs and rows by a carriage return, with none after the last row: a
// block of two by two gives "a\tb\rc\td".
QString FlexGrid::Clip() const {
  const int r1 = std::min(Row(), RowSel()), r2 = std::max(Row(), RowSel());
  const int c1 = std::min(Col(), ColSel()), c2 = std::max(Col(), ColSel());
  QString out;
  for (int r = r1; r <= r2; ++r) {
    if (r > r1) out += '\r';
    for (int c = c1; c <= c2; ++c) {
      if (c > c1) out += '\t';
      out += TextMatrix(r, c);
    }
  }
  return out;
}

// Writes from the top left of the selection and may run past its end; what falls outside the grid
// is dropped. Empty text is one line with one empty cell, so it clears just the first cell.
void FlexGrid::setClip(const QString& text) {
  const int r1 = std::min(Row(), RowSel()), c1 = std::min(Col(), ColSel());
  QString t = text;
  // The pair must be replaced first, or each "\r\n" would count as two line ends.
  t.replace("\r\n", "\r").replace('\n', '\r');
  // One final line end closes the last row and does not start an empty one.
  if (t.endsWith('\r')) t.chop(1);
  const QStringList lines = t.split('\r');
  for (int i = 0; i < lines.size() && r1 + i < Rows(); ++i) {
    const QStringList cells = lines[i].split('\t');
    for (int j = 0; j < cells.size() && c1 + j < Cols(); ++j) setTextMatrix(r1 + i, c1 + j, cells[j]);
  }
}

void FlexGrid::AddItem(int row) {
  // A row outside the existing ones means appending at the end.
  if (row < 1 || row > rowCount()) row = rowCount() + 1;
  insertRow(row - 1);
  setVerticalHeaderItem(row - 1, new QTableWidgetItem());
  // The heading row has entry 0, so the grid's row number is the index without subtracting 1.
  rowData_.insert(rowData_.begin() + row, 0);
  if (labelCols_ > 0) styleLabelCells();
}

// The last data row is never removed; false tells the caller that nothing changed.
bool FlexGrid::RemoveItem(int row) {
  if (row < 1 || row > rowCount() || rowCount() <= 1) return false;
  removeRow(row - 1);
  rowData_.erase(rowData_.begin() + row);
  return true;
}

// Inserts before `col`, or at the end when it is out of range, and gives all three column vectors
// an entry at the same index.
void FlexGrid::insertCol(int col) {
  if (col < 1 || col > columnCount()) col = columnCount() + 1;
  insertColumn(col - 1);
  setHorizontalHeaderItem(col - 1, new QTableWidgetItem());
  colAlign_.insert(colAlign_.begin() + col, Qt::AlignLeft | Qt::AlignVCenter);
  colData_.insert(colData_.begin() + col, 0);
  mergeCol_.insert(mergeCol_.begin() + col, false);
  if (labelCols_ > 0) styleLabelCells();
}

void FlexGrid::removeCol(int col) {
  if (col < 1 || col > columnCount()) return;
  removeColumn(col - 1);
  colAlign_.erase(colAlign_.begin() + col);
  colData_.erase(colData_.begin() + col);
  mergeCol_.erase(mergeCol_.begin() + col);
}

void FlexGrid::Sort(int order) {
  // Sorts the selected rows by the current column; 2 means descending and any other order
  // ascending.
  sortRows(std::min(Row(), RowSel()), std::max(Row(), RowSel()), Col(), order != 2);
}

// Sorts copies of the rows' texts, labels included, and writes them back. Rows with equal keys
// keep their order in both directions. Row data, colours and pictures stay at their positions.
void FlexGrid::sortRows(int r1, int r2, int keyCol, bool ascending) {
  // Row 0 holds the headings and must not move.
  r1 = std::max(r1, 1);
  r2 = std::min(r2, rowCount());
  if (r1 >= r2) return;
  const int cols = Cols();
  std::vector<std::vector<QString>> rows;
  for (int r = r1; r <= r2; ++r) {
    std::vector<QString> row(cols);
    for (int c = 0; c < cols; ++c) row[c] = TextMatrix(r, c);
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
    const int cmp = genericCompare(a[keyCol], b[keyCol]);
    return ascending ? cmp < 0 : cmp > 0;
  });
  // Writing through setTextMatrix also keeps merged columns up to date.
  for (int r = r1; r <= r2; ++r)
    for (int c = 0; c < cols; ++c) setTextMatrix(r, c, rows[r - r1][c]);
}

long FlexGrid::RowData(int row) const { return row >= 0 && row < (int)rowData_.size() ? rowData_[row] : 0; }
void FlexGrid::setRowData(int row, long value) {
  if (row >= 0 && row < (int)rowData_.size()) rowData_[row] = value;
}
long FlexGrid::ColData(int col) const { return col >= 0 && col < (int)colData_.size() ? colData_[col] : 0; }
void FlexGrid::setColData(int col, long value) {
  if (col >= 0 && col < (int)colData_.size()) colData_[col] = value;
}

// onKeyDown hears every key first. A key with a character, Enter and Escape among them, then goes
// to onKeyPress if set and not to the table; keys without one, such as the arrows, reach the table
// and move the current cell.
void FlexGrid::keyPressEvent(QKeyEvent* event) {
  if (onKeyDown) onKeyDown(event->key(), event->modifiers());
  const QString text = event->text();
  // Characters only: Delete (and its DEL character) is a key, not a character.
  if (!text.isEmpty() && text.at(0).unicode() != 0x7f && event->key() != Qt::Key_Delete && onKeyPress) {
    int key = text.at(0).unicode();
    onKeyPress(key);
    event->accept();
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void FlexGrid::focusInEvent(QFocusEvent* event) {
  QTableWidget::focusInEvent(event);
  if (onGotFocus) onGotFocus();
}

void FlexGrid::focusOutEvent(QFocusEvent* event) {
  QTableWidget::focusOutEvent(event);
  // A popup menu opening or the window losing activation does not count as leaving the grid.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) return;
  if (onLostFocus) onLostFocus();
}

void FlexGrid::forwardMouse(QMouseEvent* event) {
  if (!onMouseDown) return;
  const QPoint p = viewport()->mapTo(this, event->position().toPoint());
  onMouseDown(event->button(), pixelsToTwips(p.x()), pixelsToTwips(p.y()));
}

void FlexGrid::mousePressEvent(QMouseEvent* event) {
  // Cleared at each press, in case the release after a double click reported no click.
  dblClicked_ = false;
  // The table goes first, so that onMouseDown finds the pressed cell already current.
  QTableWidget::mousePressEvent(event);
  forwardMouse(event);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* event) {
  QTableWidget::mouseReleaseEvent(event);
  if (!onMouseUp) return;
  const QPoint p = viewport()->mapTo(this, event->position().toPoint());
  onMouseUp(event->button(), event->modifiers(), pixelsToTwips(p.x()), pixelsToTwips(p.y()));
}

QColor FlexGrid::CellBackColor(int row, int col) const {
  if (row <= 0 || col <= 0 || row >= Rows() || col >= Cols()) return {};
  const QTableWidgetItem* it = item(row - 1, col - 1);
  return it && it->background().style() != Qt::NoBrush ? it->background().color() : QColor();
}

void FlexGrid::setCellBackColor(int row, int col, const QColor& color) {
  if (row <= 0 || col <= 0 || row >= Rows() || col >= Cols()) return;
  // An invalid colour sets an empty brush, which CellBackColor reads back as an invalid colour.
  cell(row, col)->setBackground(color.isValid() ? QBrush(color) : QBrush());
}

bool FlexGrid::hasCellPicture(int row, int col) const {
  // Headings and row labels can have pictures; the corner cannot, as it is only a text.
  if (row < 0 || col < 0 || row >= Rows() || col >= Cols() || (row == 0 && col == 0)) return false;
  const QTableWidgetItem* it = row == 0   ? horizontalHeaderItem(col - 1)
                               : col == 0 ? verticalHeaderItem(row - 1)
                                          : item(row - 1, col - 1);
  return it && !it->icon().isNull();
}

void FlexGrid::setCellPicture(int row, int col, const QIcon& picture) {
  if (row < 0 || col < 0 || row >= Rows() || col >= Cols() || (row == 0 && col == 0)) return;
  cell(row, col)->setIcon(picture);
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  dblClicked_ = true;
  if (onDblClick) onDblClick();
}

bool FlexGrid::CellFontBold(int row, int col) const {
  if (row <= 0 || col <= 0 || row >= Rows() || col >= Cols()) return false;
  const QTableWidgetItem* it = item(row - 1, col - 1);
  return it && it->font().bold();
}

void FlexGrid::setCellFontBold(int row, int col, bool bold) {
  if (row <= 0 || col <= 0 || row >= Rows() || col >= Cols()) return;
  QTableWidgetItem* it = cell(row, col);
  QFont font = it->font();
  font.setBold(bold);
  it->setFont(font);
}

// Makes the first n data columns label columns, which look like headers and cannot become current.
// Going from 3 to 1, columns 2 and 3 turn back into data columns.
void FlexGrid::setLabelCols(int n) {
  const int old = labelCols_;
  labelCols_ = std::max(n, 0);
  // Columns that stop being label columns take data cells' flags again.
  for (int c = labelCols_ + 1; c <= old && c < Cols(); ++c)
    for (int r = 0; r < rowCount(); ++r)
      if (QTableWidgetItem* it = item(r, c - 1)) {
        it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        it->setData(Qt::BackgroundRole, QVariant());
        it->setData(Qt::ForegroundRole, QVariant());
      }
  styleLabelCells();
  // With the cursor in column 1, n = 2 and 5 columns, it moves to column 3. It stays where it is
  // when there is no data column to go to.
  if (Col() >= 1 && Col() <= labelCols_ && labelCols_ + 1 < Cols()) setCol(labelCols_ + 1);
}

void FlexGrid::styleLabelCells() {
  // Not enabled: neither clicks nor the cursor keys make them current; the
  // colours are set so that they do not read as disabled.
  const QBrush back = palette().button(), text = palette().buttonText();
  for (int c = 1; c <= labelCols_ && c < Cols(); ++c)
    for (int r = 1; r < Rows(); ++r) {
      // Makes missing cells too, since an absent one could not carry the flags and colours. The
      // colours also end its being plain, so reset does not reuse it.
      QTableWidgetItem* it = cell(r, c);
      it->setFlags(Qt::NoItemFlags);
      it->setBackground(back);
      it->setForeground(text);
    }
}

bool FlexGrid::MergeCol(int col) const {
  return col >= 0 && col < static_cast<int>(mergeCol_.size()) && mergeCol_[col];
}

void FlexGrid::setMergeCol(int col, bool merge) {
  if (col <= 0 || col >= Cols()) return;
  mergeCol_[col] = merge;
  mergeColumn(col);
}

// Removes the column's old spans and builds new ones over runs of equal neighbouring texts. Empty
// cells count as equal, and covered cells keep their own text, so TextMatrix still reads each row.
void FlexGrid::mergeColumn(int col) {
  const int c = col - 1;
  // Spans are found at their top cell first, walking down.
  for (int r = 0; r < rowCount(); ++r)
    if (rowSpan(r, c) > 1) setSpan(r, c, 1, 1);
  if (!MergeCol(col)) return;
  // For the texts A, A, B, B, B the runs are rows 0 to 1 and 2 to 4, giving spans of 2 and 3.
  // `end` is the first row after the run, in the widget's numbers, hence the + 1 for TextMatrix.
  for (int r = 0; r < rowCount();) {
    const QString text = TextMatrix(r + 1, col);
    int end = r + 1;
    while (end < rowCount() && TextMatrix(end + 1, col) == text) ++end;
    if (end - r > 1) setSpan(r, c, end - r, 1);
    r = end;
  }
}

}  // namespace platform
