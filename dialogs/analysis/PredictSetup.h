#pragma once
// The prediction node's dialog without windows: its inputs (one data input,
// one or more models), the models' common target, the mode and option
// boxes as texts, the ensemble checks, the "##予測" parameter file and the
// restore of saved files of both layouts.  The window (PredictFrm.h) shows
// this state; the driver (PredictRun.h) runs the models and the result
// scripts.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace predictdlg {

enum class Mode { Predict = 1, Validate = 2, Evaluate = 3 };

// One input of the node as its parent gives it.
struct PredictInput {
  bool isModel = false;
  std::string parentName;     // the parent's add-on object name
  std::string label;          // "<caption>(<n>).<output>", as the matching dialog lists it
  NodeIOData* result = nullptr;
  std::shared_ptr<NodeIOData> held;  // the result when its parent does not hold it
  std::string dataPath;       // data input: its data-sheet file
  // Model input.
  std::string infoPath, modelPath, caption, kind;
};

struct ModelEntry {
  std::string infoPath, modelPath, caption, kind;
  NodeIOData* result = nullptr;
};

// True for "Boosting", "BoostVote.clsStart", "Bagging", "BagVote.clsStart".
bool isEnsembleKind(const std::string& kind);
// True for the add-on objects whose outputs are models though their nodes
// do not say so: "IndepBayes.clsStart", "BoostVote.clsStart", "BagVote.clsStart".
bool isModelObjectName(const std::string& name);
// With more than one data input, the line that names them and tells how to
// drop the one not to predict; "" otherwise.
std::string dataInputsToDrop(const std::vector<PredictInput>& inputs);

struct PredictSetup {
  std::vector<ModelEntry> models;  // model 1 at index 0
  NodeIOData* data = nullptr;
  nodedlg::TableInfo table;  // of the data input
  std::string target, targetType;  // "数値" or "カテゴリ"
  bool ensemble = false;
  int32_t ensembleCount = 0;

  // Controls as texts and flags.
  std::string label2, label4, label5;  // kind, target, "判別"/"回帰"
  Mode mode = Mode::Validate;
  bool evaluateVisible = false;
  bool check1 = true;                     // "対象データも出力"
  bool check2 = true, check3 = false, check4 = false;  // tree options
  bool treeFrame = false;
  bool ensembleFrame = false;
  std::string ensembleCaption;            // "Boostingオプション" / "Baggingオプション"
  std::string modelNumText, thresholdText = "0";
  bool thresholdVisible = false;
  int32_t scrollValue = 1;

  std::string infoPath;  // the node's parameter file (tName)
  bool parflg = false;

  // The columns of a data-sheet file; nothing when it cannot be read.
  std::function<std::optional<std::vector<std::string>>(const std::string& qdtPath)> tableColumns;

  void initEnvSet();
  // The inputs sorted into the data input and the models; "" or the message.
  std::string takeInputs(const std::vector<PredictInput>& inputs);
  // Every model's target and type, the labels, options and ensemble frame;
  // "" or the message.
  std::string checkModels();
  // The run's first check; "" or the message.
  std::string checkEnsembleOptions() const;
  bool isLiftApplicable() const;
  bool isNumberTarget() const { return targetType == "数値"; }
  bool hasTree() const;
  bool singleEnsemble() const { return models.size() == 1 && isEnsembleKind(models[0].kind); }

  // Option and check-box clicks.
  void setTreeOption(int box, bool checked);  // box 2, 3 or 4
  // The spinner moved to value: the model-count box shows n - value + 1.
  void scrollChanged(int32_t value);

  // The output class names of a model file ("" when unreadable or three
  // columns or fewer) and their count.
  std::string modelClassNames(const std::string& modelPath) const;
  int32_t modelClassCount(const std::string& modelPath) const;

  // Writes the "##予測" file at infoPath for one model (kind and model path)
  // or, both empty, for the node as a whole.  Throws std::runtime_error.
  void writeParameterFile(const qelNode* node, const std::string& kind, const std::string& modelPath) const;
  // Restores from a saved file of either layout.
  void restoreParameters(const std::string& path);
  void restoreFromInfo(const clsInfoReader& reader);
  void restorePositional(const std::string& path);
};

// The info file's base: its folder, "/", and its name without its last two
// extensions ("<work>/qelNode5.out1.ifo" gives "<work>/qelNode5").
std::string resultBase(const std::string& infoPath);

// The prediction library (file in the command folder) and export of a model;
// empty library when the kind has none.
struct PredictLibrary {
  std::string library, exportName;
};
PredictLibrary libraryFor(const std::string& kind, const std::string& modelPath, bool numberTarget);
// "svm_predict" when the model file's first line begins with "SVM", else
// "dag_svm_predict".
std::string svmPredictExport(const std::string& modelPath);

}  // namespace predictdlg
