#pragma once
// The interactive-rule dialog: the user picks target columns, thresholds and
// conclusion items, marks key columns and parents, then derives rules one
// step at a time ("Ｎｅｘｔ" runs the export `interactive` once and adds a
// step list of its rules below the earlier ones).  "Exit" turns the last
// step's rule file into the node's table; closing after a step keeps the
// parameters and hands the chosen rule chain to the import dialog.
#include <string>
#include <vector>

#include "dialogs/analysis/IntRuleSetup.h"
#include "dialogs/prep/NodeForm.h"
#include "execution/MethodRun.h"

class MyList;
class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTabBar;
class QWidget;

namespace platform {
class FlexGrid;
}

class IntRuleFrm : public NodeForm, public execution::ResultFileNodeDialog {
 public:
  explicit IntRuleFrm(QWidget* parent = nullptr);
  ~IntRuleFrm() override;

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  // The dialog has no run of its own: "Ｎｅｘｔ" runs every step.
  bool run(bool) override { return false; }
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;
  void setMyResultFile(const std::string& path) override { myResultFile = path; }

  std::string myResultFile;

  QTabBar* TabStrip1 = nullptr;
  QFrame *Frame1 = nullptr, *Frame2 = nullptr, *Frame3 = nullptr;
  QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr;
  QLineEdit* Text7 = nullptr;
  QListWidget* List1 = nullptr;  // target columns, ticked = selected
  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QComboBox* Combo2 = nullptr;
  std::vector<MyList*> Combo4;  // 1..n (index 0 unused)
  platform::FlexGrid* MSFlexGrid2 = nullptr;
  QComboBox* Combo5 = nullptr;
  QListWidget* List2 = nullptr;
  QWidget *Picture1 = nullptr, *Picture2 = nullptr;
  std::vector<MyList*> Combo11;  // 1..k (index 0 unused)
  QScrollBar* VScroll1 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;

  // Event handlers (also called by tests); keys are Qt key codes.
  void tabClick(int tab);  // 1..3
  void grid1Click();
  void grid1KeyDown(int key);
  void commitCellEditors();
  void combo2KeyDown(int key);
  void list1MouseUp(int index, Qt::KeyboardModifiers shift);
  void grid2Click();
  void grid2LeaveCell();
  void stepGotFocus(int i);
  void list2Click() { currentStep_ = 0; }
  void nextClick();
  void exitClick();
  void helpClick();

  int stepCount() const { return stepCount_; }
  int currentStep() const { return currentStep_; }
  bool stepRan() const { return stepRan_; }
  const std::string& conclusionList() const { return conclusionList_; }
  bool keyMarked(int row) const;
  // The step parameter file of the last step.
  const std::string& stepParameterFile() const { return stepFile_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutControls();
  void fitStepPanel();
  void updateStepScrollBar();
  void loadItemList(int column);
  void deleteConclusionRows();
  bool checkKeyColumns();
  bool makeConclusionList();
  bool checkThresholds();
  bool writeStepParameterFile();
  void addStepList();
  void dropStepLists(int keep);
  void readNodeParameterFile(const std::string& path);
  void writeNodeParameterFile(const std::string& path);
  void exportRuleChain();
  void setKeyMark(int row, bool on);
  std::vector<intrule::Conclusion> conclusionRows() const;
  std::vector<bool> tickedColumns() const;
  std::vector<std::string> parentNames() const;
  std::vector<bool> keyColumns() const;
  intrule::Saved savedState() const;

  std::vector<bool> itemListLoaded_;  // 1..n
  int stepCount_ = 0;
  int currentStep_ = 0;
  int listAnchor_ = 0;
  bool stepRan_ = false;
  std::string conclusionList_;
  std::string stepFile_;
};
