#pragma once
// The column-type update node's dialog (node kind 55): per input column a
// new name, a new type and, for a string column that stays a string, the
// mark "数量化" for indicator columns.  The grid is edited through a text box
// (new names) and a drop-down list (new types) laid over the cell.  OK
// writes the "## 列属性変更" parameter file and runs the export "colRetype"
// of ScriptPlug.
#include <vector>

#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/RetypeParams.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class colRetypeFrm : public NodeForm {
 public:
  explicit colRetypeFrm(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  // The grid's rows below its heading, and back.
  std::vector<coltype::Row> rows() const;
  void setRows(const std::vector<coltype::Row>& rows);

  // The editor's keys: Esc hides it, Enter returns to the grid, Up and Down
  // return to the grid one row up or down.  True when the key was taken.
  bool EditKeyCode(QTableWidget* grid, QWidget* editor, int keyCode, Qt::KeyboardModifiers shift);
  // A character typed on the grid (text) or Esc, Enter, Backspace (key).
  void MSFlexGrid1_KeyPress(int key, const QString& text);
  void MSFlexGrid1_MouseUp(bool shift);
  // Leaving the cell (row, column of the grid's data rows): a visible
  // editor's text goes into it, and the row loses a mark it cannot carry.
  void MSFlexGrid1_LeaveCell(int row, int column);

  QLabel* Label1 = nullptr;
  QTableWidget* MSFlexGrid1 = nullptr;
  QLineEdit* Text1 = nullptr;
  QComboBox* ComboAttr = nullptr;
  QPushButton *Command2 = nullptr, *Command3 = nullptr, *Command1 = nullptr;  // OK, Cancel, HELP

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void openCell(int row, int column);
  void storeEditor(int row, int column);
  void sizeColumns();
  void layoutControls();
};
