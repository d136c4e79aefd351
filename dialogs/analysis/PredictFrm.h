#pragma once
// The prediction node's dialog (node kind 31) and the entry its node run
// calls: loadObject binds the node's inputs (one data input, the models),
// run applies the models and makes the result tables; run_succ, nOutput and
// outputName name the node's outputs afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/analysis/PredictSetup.h"
#include "dialogs/prep/NodeForm.h"
#include "execution/PredictNodeRun.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class PredictFrm : public NodeForm, public execution::PredictionNodeDialog {
 public:
  explicit PredictFrm(QWidget* parent = nullptr);

  void initEnvSet() override;
  // The node's form of the call: the inputs come from myQelnode.
  bool loadObject(const std::string& tName, bool parflg);
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  // With the inputs already gathered (the node's parents, or a test's).
  bool loadInputs(const std::vector<predictdlg::PredictInput>& inputs, const std::string& tName, bool parflg);
  bool run(bool withShowMe) override;

  // The node run's view of the dialog.
  bool loadPrediction(const std::string& infoPath, bool parflg) override { return loadObject(infoPath, parflg); }
  bool runSucceeded() const override { return run_succ; }
  std::vector<std::string> outputNames() const override;

  predictdlg::PredictSetup& setup() { return setup_; }

  // Read by the node after run.
  bool run_succ = false;
  int32_t nOutput = 0;
  std::vector<std::string> outputName = std::vector<std::string>(31);  // 1..30

  QLabel *Label2 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
  QRadioButton *Option1 = nullptr, *Option2 = nullptr, *Option3 = nullptr;
  QCheckBox* Check1 = nullptr;
  QGroupBox* FrameEnsembleMethod = nullptr;
  QLabel* LabelEnsembleMethodModelNum = nullptr;
  QLineEdit* TextEnsembleMethodModelNum = nullptr;
  QScrollBar* VScrollEnsembleMethodModelNum = nullptr;
  QLabel* LabelEnsembleMethodThreshold = nullptr;
  QLineEdit* TextEnsembleMethodThreshold = nullptr;
  QGroupBox* Frame4 = nullptr;
  QCheckBox *Check2 = nullptr, *Check3 = nullptr, *Check4 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;

  // Handlers (also called by tests).
  void optionClick(predictdlg::Mode mode);
  void treeOptionClick(int box);
  void scrollChange(int value);

  // The inputs of a prediction node as its parents give them.
  static std::vector<predictdlg::PredictInput> gatherInputs(qelNode* node);

 private:
  void showSetup();
  void readControls();

  predictdlg::PredictSetup setup_;
  // Results of the loaded inputs that no parent holds (a data folder's).
  std::vector<std::shared_ptr<NodeIOData>> heldResults_;
};
