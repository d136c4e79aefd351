#pragma once
// Editing of a one-column name grid through a text box laid over its
// current cell: the grid's clicks and keys open the box, the box's keys
// commit, cancel or move on.  Row 0 is the grid's header; rows 1..last hold
// the names (empty rows allowed), column 1 the text.  Used by the script
// editor's input and output grids and the module input/output dialog.
#include <QObject>
#include <string>
#include <vector>

class QLineEdit;

namespace platform {
class FlexGrid;
}

class NameGridEditor : public QObject {
 public:
  // Where the users of the grid differ.
  struct Rules {
    // Space and control characters typed on the grid open the cell's own
    // text (and add a row on the last one); false: they are ignored.
    bool controlKeysEdit = true;
    // Enter in the box commits and moves one row down; false: commits only.
    bool enterMovesDown = true;
    // Delete on the grid with any of these held leaves the cell alone.
    Qt::KeyboardModifiers deleteBlockedBy = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
  };

  // Takes over the grid's event call-backs and the box's keys; the box is
  // hidden.  The editor lives as long as parent (the grid when null).
  NameGridEditor(platform::FlexGrid* grid, QLineEdit* box, Rules rules, QObject* parent = nullptr);
  NameGridEditor(platform::FlexGrid* grid, QLineEdit* box, QObject* parent = nullptr)
      : NameGridEditor(grid, box, Rules{}, parent) {}

  // Opens the box over the current cell: a typed character (code below 0 or
  // above 32) becomes its text, otherwise (32 for a click) the cell's text.
  void beginCellEdit(int code);
  // The box's text into the current cell when the box is open; hides it.
  void commit();
  // Hides the box without committing.
  void cancel();
  bool editing() const;
  // The non-empty names of rows 1..last in row order.
  std::vector<std::string> names() const;

  platform::FlexGrid* grid() const { return m_grid; }
  QLineEdit* box() const { return m_box; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void gridKeyPress(int& keyAscii);
  void gridKeyDown(int key, Qt::KeyboardModifiers shift);
  // A key pressed in the box (Qt key code); false when it is not handled.
  bool editBoxKeyDown(int key);

  platform::FlexGrid* m_grid;
  QLineEdit* m_box;
  Rules m_rules;
};
