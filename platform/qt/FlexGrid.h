#pragma once
// The grid control of the forms (a flex grid) over QTableWidget.  Grid row 0
// and grid column 0 are the fixed row and column: row 0 is the table's
// column header, column 0 its row header, so they stay in view while the
// cells scroll.  Rows and columns are counted as the forms count them
// (data cells from 1, 1); sizes and positions are in twips.
//
// The selection is one block: the current cell (Row, Col) is one corner,
// (RowSel, ColSel) the opposite one.  Events are call-backs the owning form
// sets.
#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class FlexGrid : public QTableWidget {
 public:
  explicit FlexGrid(QWidget* parent = nullptr);
  ~FlexGrid() override;

  // Sizes, fixed row and column included.
  int Rows() const { return rowCount() + 1; }
  int Cols() const { return columnCount() + 1; }
  void setRows(int rows);
  void setCols(int cols);

  QString TextMatrix(int row, int col) const;
  void setTextMatrix(int row, int col, const QString& text);
  std::string text(int row, int col) const { return TextMatrix(row, col).toStdString(); }
  void setText(int row, int col, const std::string& text) { setTextMatrix(row, col, QString::fromStdString(text)); }
  // Sets rows x cols cells from (top, left) as setTextMatrix does, each to
  // textAt(row offset, column offset); the views hear of the block once,
  // not once a cell (a page of thousands of rows fills that much sooner).
  void setTexts(int top, int left, int rows, int cols, const std::function<QString(int, int)>& textAt);

  // The current cell and the selection's other corner.
  int Row() const;
  int Col() const;
  void setRow(int row);
  void setCol(int col);
  int RowSel() const;
  int ColSel() const;
  void setRowSel(int row);
  void setColSel(int col);
  // Selects the block from (row, col) to (rowSel, colSel), the current cell
  // at (row, col).
  void selectBlock(int row, int col, int rowSel, int colSel);

  int ColWidth(int col) const;
  void setColWidth(int col, int twips);
  int RowHeight(int row) const;
  void setRowHeight(int row, int twips);
  // Alignment of a column's cells (Qt alignment flags).
  void setColAlignment(int col, Qt::Alignment alignment);
  Qt::Alignment ColAlignment(int col) const;

  int TopRow() const;
  void setTopRow(int row);
  int LeftCol() const;
  void setLeftCol(int col);

  // Cell rectangle of the current cell, twips from the grid's top left.
  int CellLeft() const;
  int CellTop() const;
  int CellWidth() const;
  int CellHeight() const;

  // The selected block as text (cells by TAB, rows by CR); setting lays the
  // text into the grid from the block's top-left cell.
  QString Clip() const;
  void setClip(const QString& text);

  // Rows in and out: an empty row before `row` (Rows(): at the end).
  void AddItem(int row);
  // False when the row is the last data row (a grid keeps one).
  bool RemoveItem(int row);
  // Columns in and out (columns from 1).
  void insertCol(int col);
  void removeCol(int col);

  // Sorts the selected rows by the selected columns: 1 generic ascending,
  // 2 generic descending (numbers as numbers, other text as text).
  void Sort(int order);
  // Sorts rows r1..r2 by one column, numbers before texts, as numbers.
  void sortRows(int r1, int r2, int keyCol, bool ascending);

  void setRedraw(bool on) { setUpdatesEnabled(on); }
  // Per-row and per-column data values.
  long RowData(int row) const;
  void setRowData(int row, long value);
  long ColData(int col) const;
  void setColData(int col, long value);

  // Empties the grid to one row and one column (fixed only).  The cells
  // that hold only a text are kept aside, emptied of nothing but their
  // place, and serve as the next cells the grid makes: a grid refilled page
  // by page does not make and free every cell again.
  void reset();

  // Back colour of one cell (an invalid colour: the grid's own).
  QColor CellBackColor(int row, int col) const;
  void setCellBackColor(int row, int col, const QColor& color);
  // A picture drawn in one cell (a null icon removes it).
  bool hasCellPicture(int row, int col) const;
  void setCellPicture(int row, int col, const QIcon& picture);
  // Bold text in one data cell.
  bool CellFontBold(int row, int col) const;
  void setCellFontBold(int row, int col, bool bold);

  // Label columns: the first n columns after column 0 hold row labels drawn
  // as the fixed row draws its texts; they are never the current cell nor
  // selected, so a form whose labels span several columns (or that hides
  // column 0) keeps its data cells apart.
  int LabelCols() const { return labelCols_; }
  void setLabelCols(int n);
  // A merged column shows consecutive data cells of equal text as one cell
  // spanning those rows; it follows later changes of the column's texts.
  bool MergeCol(int col) const;
  void setMergeCol(int col, bool merge);

  // Events.
  std::function<void()> onLeaveCell;
  std::function<void()> onEnterCell;
  std::function<void()> onScroll;
  std::function<void()> onClick;
  std::function<void()> onDblClick;
  std::function<void()> onGotFocus;
  // The focus moved to another control (not to a pop-up menu or another
  // window).
  std::function<void()> onLostFocus;
  // A typed character (its code, 0 to swallow it).
  std::function<void(int& keyAscii)> onKeyPress;
  std::function<void(int key, Qt::KeyboardModifiers shift)> onKeyDown;
  // Mouse button down over the grid (x, y in twips from its top left).
  std::function<void(Qt::MouseButton button, int x, int y)> onMouseDown;
  // Mouse button up over the cells, with the keyboard state (Shift and so on)
  // and the position in twips from the grid's top left.
  std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)> onMouseUp;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QTableWidgetItem* cell(int row, int col);
  // A cell item with the text and alignment, from the kept cells when
  // there are any.
  QTableWidgetItem* newCell(const QString& text, Qt::Alignment alignment);
  void applyAlignment(int col);
  void forwardMouse(QMouseEvent* event);
  void styleLabelCells();
  void mergeColumn(int col);

  QString corner_;
  std::vector<Qt::Alignment> colAlign_;
  std::vector<long> rowData_, colData_;
  std::vector<bool> mergeCol_;
  std::vector<QTableWidgetItem*> spareCells_;  // kept by reset, owned here
  int labelCols_ = 0;
  bool inCellChange_ = false;
  // The release that ends a double click raises no second Click.
  bool dblClicked_ = false;
};

}  // namespace platform
