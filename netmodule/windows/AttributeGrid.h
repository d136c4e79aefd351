#pragma once
// The key/value grid of the property dialogs: a flex grid with a fixed
// header row ("No.", "Key", "Value") and a fixed first column holding the row
// number, edited through one edit box beside it and grown or shrunk by an
// add and a delete button.
//
// The grid never keeps the focus while the edit box is enabled: focusing the
// grid (a click on a cell, tabbing into it) passes the focus to the edit box
// and copies the current cell's text into it, and every change of the edit
// box's text is written at once into the grid's current cell.  With the edit
// box disabled (locked) the grid keeps the focus and nothing is copied.
#include <QObject>
#include <string>

#include "netmodule/windows/DialogChecks.h"

class QLineEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}

namespace cvmodule {

class AttributeGrid : public QObject {
  Q_OBJECT
 public:
  // The controls stay the form's; the add and delete buttons may be null.
  AttributeGrid(platform::FlexGrid* grid, QLineEdit* edit, QPushButton* add, QPushButton* del,
                QObject* parent = nullptr);

  platform::FlexGrid* grid() const { return grid_; }
  QLineEdit* edit() const { return edit_; }

  // Lays the grid out anew: three columns, column 0 500 twips wide, columns
  // 1 and 2 each (grid width - 500) / 2 - 60 twips; one empty data row
  // numbered "1", current at (1, 1).
  void setUp();
  // Sets the grid up and writes one row per pair, key in column 1 and value
  // in column 2 (one empty row for no pairs); rows renumbered.
  void fill(const KeyValueRows& rows);
  // Every data row's key and value, in row order.
  KeyValueRows rows() const;
  // Data rows (the header row not counted).
  int rowCount() const;

  // An empty row directly below the current row, not made current.
  void addRow();
  // Removes the current row when at least two rows remain; false otherwise
  // (the last row stays, possibly empty).
  bool deleteRow();
  // Column 0 of row r gets the text of r.
  void renumber();

  // Disables (true) or enables the edit box and both buttons.
  void setLocked(bool locked);

 private:
  // The grid got the focus or its current cell moved.
  void gridFocused();
  void copyCellToEdit();
  void editChanged();

  platform::FlexGrid* grid_;
  QLineEdit* edit_;
  QPushButton* add_;
  QPushButton* del_;
  bool arranging_ = false;  // rows changed by code: no copying into the box
};

}  // namespace cvmodule
