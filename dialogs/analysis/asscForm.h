#pragma once
// The association-rule node's dialog: thresholds and target columns on the
// first tab, key marks, parents and the output option on the second.  The
// state lives in an AssocSetup; the controls show it and pass their events
// to it.
#include "dialogs/analysis/RuleSetup.h"
#include "dialogs/prep/NodeForm.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;

namespace platform {
class FlexGrid;
}

class asscForm : public NodeForm {
 public:
  explicit asscForm(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  ruledlg::AssocSetup& setup() { return setup_; }

  QTabBar* TabStrip1 = nullptr;
  QFrame *Frame1 = nullptr, *Frame2 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
         *Label6 = nullptr;
  QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr, *Text5 = nullptr;
  QListWidget* List1 = nullptr;
  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QComboBox* Combo1 = nullptr;  // in-cell editor of "親子関係"
  QComboBox* Combo2 = nullptr;  // output option
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;

  // Event handlers (also called by tests).
  void List1_MouseUp(int index, Qt::KeyboardModifiers shift);
  void gridClick();
  // A visible Combo1 gives its text to the current cell and is hidden.
  void commitCombo();
  void tabClick(int index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void readControls();
  void showSetup();

  ruledlg::AssocSetup setup_;
};
