#pragma once
// The structure-learning dialog ("モデル構築") of the learning node: which
// columns of the input table become nodes, each numeric column's
// discretisation count and the discretisation method, required and
// forbidden links, the maximum number of parents and the two learning
// criteria with their thresholds.  It edits the given parameter object in
// place and hands back the selection; it learns nothing itself.
#include <QDialog>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netmodule/nodes/LearningDialog.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace platform {
class FlexGrid;
}

namespace netnodes {

class frmMakeNetwork : public QDialog, public LearningDialog {
  Q_OBJECT
 public:
  explicit frmMakeNetwork(QWidget* parent = nullptr);
  ~frmMakeNetwork() override;

  bool OnOK() const override { return onOK_; }
  int startType() const override { return startType_; }
  std::shared_ptr<cvapi::CParamLearning> LearningParam() const override { return param_; }
  void setLearningParam(std::shared_ptr<cvapi::CParamLearning> param) { param_ = std::move(param); }
  std::string DividMethod() const override { return dividMethod_; }
  void setDividMethod(const std::string& method) override { dividMethod_ = method; }
  // The names of the rows marked "■", top to bottom.
  std::vector<std::string> getSelNodes() const override;
  // (name, division) pairs of the selection the checks left; empty unless
  // both lists are filled and equally long.
  std::vector<NodeDivision> getSelNodesDivids() const override;
  void Init(const std::string& dataFile, const std::string& propertyFile, const std::vector<NodeDivision>& divisions,
            std::shared_ptr<cvapi::CParamLearning> params) override;
  void showModal() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutControls();
  bool readColumns(const std::string& propertyFile);
  void fillNodeGrid(const std::vector<bool>& selected, const std::vector<NodeDivision>& divisions);
  void fillParameters();
  void nodesMouseUp(Qt::KeyboardModifiers shift);
  void commitCell();
  void refreshOptions();
  void fillLinkGrid();
  void showMaxParents();
  void pruneAndRebuild();
  void linkClicked();
  void fromClicked();
  void boxTyped(QLineEdit* box);
  void tabChanged(int index);
  // Reads the selection and counts and runs the checks; false after the
  // first failing one has been shown.
  bool checked(std::vector<std::string>& names, std::vector<std::string>& divisions);
  void confirm(int type);
  void help();

  QTabWidget* TabMain_ = nullptr;
  QWidget* fraSetParameter_ = nullptr;
  QGroupBox* fraSelectNode_ = nullptr;
  QLabel* lblTotal_ = nullptr;
  QLabel* lblNodes_ = nullptr;
  platform::FlexGrid* grdNodes_ = nullptr;
  QLineEdit* txtCell_ = nullptr;
  QGroupBox* fraLearnParameter_ = nullptr;
  QComboBox* cmbInfoType_ = nullptr;
  QLineEdit* txtInfoThresh_ = nullptr;
  QComboBox* cmbQMType_ = nullptr;
  QLineEdit* txtQMThresh_ = nullptr;
  QComboBox* cmbDivMethod_ = nullptr;
  QWidget* fraOption_ = nullptr;
  QGroupBox* fraLinkConstraint_ = nullptr;
  QLabel* lblFrom_ = nullptr;
  QListWidget* lstFrom_ = nullptr;
  QLabel* lblTo_ = nullptr;
  platform::FlexGrid* grdTo_ = nullptr;
  QLabel* lblMaxPrnt_ = nullptr;
  QLineEdit* txtMaxPrnt_ = nullptr;
  std::vector<QPushButton*> buttons_;  // help, run, edit, cancel

  std::string dataFile_;
  std::shared_ptr<cvapi::CParamLearning> param_;
  std::vector<std::string> columnNames_;
  std::vector<std::string> columnKinds_;
  std::vector<std::string> selNames_;
  std::vector<std::string> divisions_;
  std::string dividMethod_;
  bool onOK_ = false;
  int startType_ = 0;
  int editRow_ = 0, editCol_ = 0;  // the cell txtCell edits
  int currentTab_ = 0;
  bool filling_ = false;  // lstFrom is being refilled
};

// Makes this dialog the one the learning node opens.
void installLearningDialog();

}  // namespace netnodes
