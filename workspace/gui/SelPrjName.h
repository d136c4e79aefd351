#pragma once
// The chooser of a project to open: a list of the user's projects in the
// object browser and a text box; a click on an entry copies it into the box,
// a double click copies it and presses OK.  OK opens the project in the
// flow window the caller prepared.  The caller shows it modally
// (platform::execModal) and reads projectIsOpened.
#include <QDialog>
#include <string>

class PrjFlow;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace workspace {

class ObjectBrowser;

class SelPrjName : public QDialog {
 public:
  explicit SelPrjName(QWidget* parent = nullptr);

  // Project mode: the projects of the browser, opened into `flow`.
  void selectProject(const ObjectBrowser& browser, PrjFlow& flow);
  bool projectIsOpened() const { return projectIsOpened_; }

  QLabel* Label1 = nullptr;
  QLineEdit* Text1 = nullptr;
  QListWidget* List1 = nullptr;
  QPushButton* Command1 = nullptr;  // OK
  QPushButton* Command2 = nullptr;  // Cancel

 private:
  void onOk();

  PrjFlow* flow_ = nullptr;
  bool projectIsOpened_ = false;
};

}  // namespace workspace
