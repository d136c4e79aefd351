#pragma once
// The sequential-pattern node's dialog: one grid row per input column with
// its roles (target, time series, key) and parent, the minimum support, the
// rule length and the output option.  The state lives in a SequentialSetup.
#include "dialogs/analysis/RuleSetup.h"
#include "dialogs/prep/NodeForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}

class SequentialFrm : public NodeForm {
 public:
  explicit SequentialFrm(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  ruledlg::SequentialSetup& setup() { return setup_; }

  QGroupBox* Frame1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr;
  QLineEdit *Text1 = nullptr, *Text2 = nullptr;
  QComboBox* Combo2 = nullptr;  // output option
  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QComboBox* Combo1 = nullptr;  // in-cell editor of "親子関係"
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;

  // Event handlers (also called by tests).
  void gridClick();
  void commitCombo();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void readControls();
  void showSetup();

  ruledlg::SequentialSetup setup_;
};
