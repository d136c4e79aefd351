#pragma once
// "Script検索": a list with a check box per entry, from which the caller
// reads the checked entries by position.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class frmMyDialogSelect : public QDialog {
 public:
  explicit frmMyDialogSelect(QWidget* parent = nullptr);

  // Fills the list in order, nothing checked.
  void loadObject(const std::vector<std::string>& nameList);
  // Whether entry i (from 0) is checked.
  bool selected(int i) const;

  bool cancelIsPressed = false;

  QLabel* Label1 = nullptr;
  QListWidget* List1 = nullptr;
  QPushButton* Command2 = nullptr;  // "全件選択"
  QPushButton* Command3 = nullptr;  // "全件非選択"
  QPushButton* Command1 = nullptr;  // "OK"
  QPushButton* cmdCancel = nullptr;

 private:
  void checkAll(bool on);
};
