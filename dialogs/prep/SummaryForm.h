#pragma once
// The summary node's dialog (node kind 19): an item counter or summary
// statistics of target columns per key group.  OK writes the "## Summary"
// parameter file and runs the export "dsSummary1" of StatSummary.
#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/SummaryParams.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class SummaryForm : public NodeForm {
 public:
  explicit SummaryForm(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  // The dialog's choices, and back.
  summarydlg::Choice choice() const;
  void setChoice(const summarydlg::Choice& choice);

  void Combo1_Click();
  // The mouse released over entry `index` of a column list.
  void List_MouseUp(QListWidget* list, int index, bool shiftOnly);

  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label5 = nullptr;
  QComboBox* Combo1 = nullptr;
  QListWidget *List1 = nullptr, *List2 = nullptr, *List3 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QCheckBox *chkList = nullptr, *chkMatrix = nullptr, *chkSum = nullptr, *chkYoko = nullptr, *chkTate = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;  // OK, Cancel, Help

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setForms(const summarydlg::Forms& forms);
  void layoutControls();
  int remembered1_ = 0, remembered2_ = 0;
};
