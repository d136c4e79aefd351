#pragma once
// The column-type dialog: per column of a comma-separated data file its type
// ("Numeric", "Character", "Category", "Boolean"), key number, parent column
// and category values or ranges, guessed from the data or read from the
// file's attribute file, and written back into the attribute file on OK
// (the statistics file, made stale, is deleted).
#include <QDialog>
#include <string>
#include <vector>

#include "datasheet/AttributeFile.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}

class dataTypeForm : public QDialog {
 public:
  explicit dataTypeForm(QWidget* parent = nullptr);

  // Fills the dialog from the data file and its attribute file; false (the
  // message window told) when the data file cannot be read.
  bool loadFile(const std::string& fname);
  bool checkDoubleKey() const;
  // The columns as the grid holds them now.
  std::vector<attributefile::Column> columns() const;

  platform::FlexGrid* grid() const { return MSFlexGrid1; }
  void Command1_Click();  // OK
  void Command2_Click();  // Cancl
  void Command3_Click();  // HELP
  // A click on the current cell, as the grid reports it.
  void MSFlexGrid1_Click();
  void deleteRanges();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setRangeRows(int count);
  void keepEmptyRangeRow();
  void showEditor(QWidget* editor, const QString& text);
  void commitEditor();
  void hideEditors();

  static constexpr int kTypeRow = 1, kKeyRow = 2, kParentRow = 3, kFirstRange = 4;

  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QComboBox* Combo1 = nullptr;
  QComboBox* Combo2 = nullptr;
  QComboBox* Combo3 = nullptr;
  QLineEdit* Text1 = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  QPushButton* Command3 = nullptr;
  QWidget* editing_ = nullptr;
  int editRow_ = 0, editCol_ = 0;
  std::string dataPath_;
  bool readOnly_ = false;
};
