#pragma once
// The feature-selection node's dialog: the target chooser, the column grid
// with its selection, discretisation-count and required-column cells and the
// count editor, and the method lists with the column limit.  The state lives
// in a FeatureSetup; the controls show it and pass their events to it.
#include "dialogs/analysis/FeatureSetup.h"
#include "dialogs/prep/NodeForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class FlexGrid;
}

class FeatureSelection : public NodeForm {
 public:
  explicit FeatureSelection(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  featuredlg::FeatureSetup& setup() { return setup_; }

  QGroupBox* Frame1 = nullptr;
  QComboBox *DiscMethod = nullptr, *InfoCriteria = nullptr, *CombType = nullptr;
  QLabel* Label4 = nullptr;
  QLineEdit* txtMaxCols = nullptr;
  QComboBox* TargetList = nullptr;
  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QLineEdit* Text1 = nullptr;  // the count editor
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;

  // Event handlers (also called by tests).
  void gridMouseUp(Qt::KeyboardModifiers shift);
  void setMSGrid();
  void TargetList_Click();
  void CombType_Click();

 private:
  void readControls();
  void showSetup();
  void showGrid();

  featuredlg::FeatureSetup setup_;
  int editorRow_ = 0;
};
