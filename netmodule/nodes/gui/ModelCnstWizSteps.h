#pragma once
// The five step objects of the model-construction wizard.  Each is handed
// the controls of its step's panel (and from step 2 on the learning
// parameter the wizard edits), follows their events, keeps controls and
// parameter in step and checks its entries when the wizard moves on.  They
// show no window but message boxes and learn nothing.
#include <QObject>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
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

using LearningParamPtr = std::shared_ptr<cvapi::CParamLearning>;

// Step 1: the data file, chosen with "Browse".
class clsModelCnstWiz1 : public QObject {
 public:
  explicit clsModelCnstWiz1(QObject* parent = nullptr) : QObject(parent) {}
  void Init(QLineEdit* txtFile, QPushButton* cmdBrowse);
  const std::string& DataFile() const { return dataFile_; }
  // Also shows the path in the box.
  void setDataFile(const std::string& file);
  // The column names of the data file's first line; raises the errors of
  // wizard::readDataColumns.
  std::vector<std::string> Nodes() const;

 private:
  void browse();

  QLineEdit* txtFile_ = nullptr;
  std::string dataFile_;
};

// Step 2: which columns become nodes, marked "■" in the grid.
class clsModelCnstWiz2 : public QObject {
 public:
  explicit clsModelCnstWiz2(QObject* parent = nullptr) : QObject(parent) {}
  void Init(LearningParamPtr param, platform::FlexGrid* grdNodes, QLabel* lblNodes);
  // Takes the column names, marks those the maxima of parents name and
  // rebuilds the grid.
  void setNodes(const std::vector<std::string>& names);
  // The marked names in row order; application error 144 when none is.
  std::vector<std::string> SelData() const;

 private:
  void clicked();

  LearningParamPtr param_;
  platform::FlexGrid* grid_ = nullptr;
  QLabel* count_ = nullptr;
  std::vector<std::string> names_;
};

// Step 3: required and forbidden links from the node chosen in the list,
// and its maximum number of parents.
class clsModelCnstWiz3 : public QObject {
 public:
  explicit clsModelCnstWiz3(QObject* parent = nullptr) : QObject(parent) {}
  void Init(LearningParamPtr param, QListWidget* lstFrom, platform::FlexGrid* grdTo, QLineEdit* txtMaxPrnt);
  // Takes the selected names and starts their constraints afresh: no links,
  // every maximum the max_parents setting.
  void setNodes(const std::vector<std::string>& names);
  // The maximum shown must be an integer from 0 to 10000; else a message
  // box and false.
  bool CheckParameter() const;

 private:
  std::string selectedName() const;
  void fillGrid();
  void listClicked();
  void gridClicked();
  void maxChanged();

  LearningParamPtr param_;
  QListWidget* list_ = nullptr;
  platform::FlexGrid* grid_ = nullptr;
  QLineEdit* maxBox_ = nullptr;
  std::vector<std::string> names_;
};

// Step 4: the independence test and the information criterion with their
// thresholds.
class clsModelCnstWiz4 : public QObject {
 public:
  explicit clsModelCnstWiz4(QObject* parent = nullptr) : QObject(parent) {}
  // Fills the controls from the parameter; with useSettings the "learning"
  // settings then replace what they name.
  void Init(LearningParamPtr param, QComboBox* cmbInfoType, QLineEdit* txtInfoThrs, QComboBox* cmbQMType,
            QLineEdit* txtQMThrs, bool useSettings);
  // Both thresholds must be numbers; else a message box and false.
  bool CheckParameter() const;

 private:
  void thresholdChanged(QLineEdit* box);

  LearningParamPtr param_;
  QComboBox* infoType_ = nullptr;
  QComboBox* qmType_ = nullptr;
  QLineEdit* infoThrs_ = nullptr;
  QLineEdit* qmThrs_ = nullptr;
};

// Step 5: the summary.
class clsModelCnstWiz5 : public QObject {
 public:
  explicit clsModelCnstWiz5(QObject* parent = nullptr) : QObject(parent) {}
  void Init(LearningParamPtr param, QPlainTextEdit* txtConfirm);
  void UpdateSummary(const std::vector<std::string>& selected);

 private:
  LearningParamPtr param_;
  QPlainTextEdit* box_ = nullptr;
};

}  // namespace netnodes
