#pragma once
// The S object chooser: one S-PLUS data object, picked by a double click, to
// be brought into the flow as a data node.
#include <QDialog>
#include <string>

class QLabel;
class QListWidget;

class frmSObjSelection : public QDialog {
 public:
  explicit frmSObjSelection(QWidget* parent = nullptr);

  // Fills the list with S-PLUS's data objects; false when there is none.
  bool loadObject();
  // Shows the dialog modally; the chosen name, or "".
  std::string showForm();

  QListWidget* List1 = nullptr;
  QLabel* Label1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  void List1_DblClick();
  std::string chosen_;
};
