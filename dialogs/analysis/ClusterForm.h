#pragma once
// The window shared by the clustering dialogs: the column selection grid, the
// method's parameter boxes with the distance list, the normalising check box
// and, for k-means, the seed frame.  The state lives in a ClusterSetup; the
// controls show it and pass their events to it.
#include "dialogs/analysis/ClusterSetup.h"
#include "dialogs/prep/NodeForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class FlexGrid;
}

class ClusterForm : public NodeForm {
 public:
  ClusterForm(clusterdlg::Method method, QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  clusterdlg::ClusterSetup& setup() { return setup_; }

  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QGroupBox* Frame1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
  QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr;
  QComboBox* Combo1 = nullptr;
  QCheckBox* Check1 = nullptr;
  QGroupBox* Frame2 = nullptr;  // k-means seed frame
  QRadioButton *Option1 = nullptr, *Option2 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;

  // Event handlers (also called by tests).
  void gridMouseUp(Qt::KeyboardModifiers shift);
  void seedOptionClick(bool manual);

 private:
  void readControls();
  void showSetup();
  void initSetGrid();

  clusterdlg::Method method_;
  clusterdlg::ClusterSetup setup_;
};

class KMeansFrm : public ClusterForm {
 public:
  explicit KMeansFrm(QWidget* parent = nullptr) : ClusterForm(clusterdlg::Method::KMeans, parent) {}
};
class OPTICSFrm : public ClusterForm {
 public:
  explicit OPTICSFrm(QWidget* parent = nullptr) : ClusterForm(clusterdlg::Method::Optics, parent) {}
};
class BIRCHFrm : public ClusterForm {
 public:
  explicit BIRCHFrm(QWidget* parent = nullptr) : ClusterForm(clusterdlg::Method::Birch, parent) {}
};
