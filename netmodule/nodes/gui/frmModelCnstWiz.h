#pragma once
// The model-construction wizard: a modal window that prepares a structure
// learning in five steps (data file, columns, link constraints and maxima of
// parents, learning criteria, summary).  It edits a learning parameter in
// place and, on Finish, hands back the data file and that parameter; it
// learns nothing itself.
//
// Use: set DataFile (to skip step 1) and optionally LearningParam, or call
// Init; showModal; then read OnOK and, when true, DataFile and LearningParam.
#include <QDialog>
#include <array>
#include <memory>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace cvapi {
class CParamLearning;
}
namespace platform {
class FlexGrid;
}

namespace netnodes {

class clsModelCnstWiz1;
class clsModelCnstWiz2;
class clsModelCnstWiz3;
class clsModelCnstWiz4;
class clsModelCnstWiz5;

class frmModelCnstWiz : public QDialog {
  Q_OBJECT
 public:
  explicit frmModelCnstWiz(QWidget* parent = nullptr);
  ~frmModelCnstWiz() override;

  const std::string& DataFile() const { return dataFile_; }
  void setDataFile(const std::string& file) { dataFile_ = file; }
  std::shared_ptr<cvapi::CParamLearning> LearningParam() const { return param_; }
  void setLearningParam(std::shared_ptr<cvapi::CParamLearning> param) { param_ = std::move(param); }
  void Init(const std::string& dataFile, std::shared_ptr<cvapi::CParamLearning> param);
  bool OnOK() const { return onOK_; }
  // The step shown (1 to 5); 0 before the first step could be shown.
  int currentStep() const { return step_; }

  // Loads the wizard (once) and shows it modally; returns when it closes.
  void showModal();

 private:
  void load();
  // Moves to step t; a forward move hands the results on and checks first.
  // A failure is shown and leaves the wizard where it was; false then.
  bool moveTo(int t, bool forward);
  void handOn(int t, bool& goOn);
  void showStep(int t);
  void help();

  std::array<QGroupBox*, 6> fraStep_{};  // 1 to 5
  QLineEdit* txtFile_ = nullptr;
  QPushButton* cmdBrowse_ = nullptr;
  platform::FlexGrid* grdNodes_ = nullptr;
  QLabel* lblNodes_ = nullptr;
  QListWidget* lstFrom_ = nullptr;
  platform::FlexGrid* grdTo_ = nullptr;
  QLineEdit* txtMaxPrnt_ = nullptr;
  QComboBox* cmbInfoType_ = nullptr;
  QLineEdit* txtInfoThresh_ = nullptr;
  QComboBox* cmbQMType_ = nullptr;
  QLineEdit* txtQMThresh_ = nullptr;
  QPlainTextEdit* txtConfirm_ = nullptr;
  QPushButton* cmdHelp_ = nullptr;
  std::array<QPushButton*, 4> cmdNavi_{};  // back, next, cancel, finish

  clsModelCnstWiz1* step1_ = nullptr;
  clsModelCnstWiz2* step2_ = nullptr;
  clsModelCnstWiz3* step3_ = nullptr;
  clsModelCnstWiz4* step4_ = nullptr;
  clsModelCnstWiz5* step5_ = nullptr;

  std::string dataFile_;
  std::shared_ptr<cvapi::CParamLearning> param_;
  bool madeHere_ = false;
  bool loaded_ = false;
  bool onOK_ = false;
  int step_ = 0;
};

// Makes this wizard the one the automation entry's LearningStructure shows.
void installModelWizard();

}  // namespace netnodes
