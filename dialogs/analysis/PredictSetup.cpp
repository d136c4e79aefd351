/*
 * Holds the prediction node's settings apart from any window: it sorts the inputs into data and
 * models, checks that the models fit together, and writes or restores the parameter file. The
 * order of calls matters: takeInputs fills the model list, checkModels derives from it the target,
 * the type and the ensemble limits, and only then can saved parameters be restored, since they are
 * compared with those values. Checks return an empty string on success and otherwise the message
 * to show. The free functions choose the library call for a model kind and derive file names.
 */
#include "dialogs/analysis/PredictSetup.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "dialogs/analysis/LearnSetup.h"
#include "model/ModelFile.h"
#include "model/clsInfoReader.h"
#include "model/infoGetMod.h"
#include "outside/learnkit/LearnKeys.h"

namespace predictdlg {

namespace fs = std::filesystem;

namespace {

const std::string kInputMessage = "予測への入力は，\"「モデル(複数可)」+「データ」\" にして下さい．";

bool oneOf(const std::string& s, std::initializer_list<const char*> set) {
  return std::any_of(set.begin(), set.end(), [&](const char* x) { return s == x; });
}

bool isBoostingKind(const std::string& kind) { return kind == "Boosting" || kind == "BoostVote.clsStart"; }

// The training table beside a model file: "<folder>/<base name>.qdt".
std::string trainingTable(const std::string& modelPath) {
  // For d/m1.mod the table is d/m1.qdt; only the last extension is replaced.
  const fs::path p(modelPath);
  return (p.parent_path() / p.stem()).string() + ".qdt";
}

// Target, type and member count of a boosting or bagging model from its
// node's info file; false when the target is not in its input list.
bool readEnsembleModelInfo(const std::string& kind, const std::string& infoFile, std::string& target,
                           std::string& type, int32_t& count) {
  // target and count are filled before the column search, so they may be set even when the result
  // is false; the caller may use the outputs only on true.
  clsInfoReader r;
  if (!r.read_info_file(infoFile)) return false;
  int32_t n = 0;
  std::vector<std::string> v;
  if (!r.get_contents_by_name(learnkit::keys::kTarget, n, v) || v.empty()) return false;
  target = v[0];
  // The entry's name starts with the kind, as in Bagging.モデル数, so kind must be spelled as in the
  // info file.
  count = nodedlg::toLong(r.get_full_content_by_name(kind + ".モデル数"));
  std::vector<std::string> names;
  std::vector<int16_t> types;
  r.get_col_info(n, names, types);
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != target) continue;
    type = types[i] == nodedlg::kTypeString ? "カテゴリ" : "数値";
    return true;
  }
  return false;
}

}  // namespace

bool isEnsembleKind(const std::string& kind) {
  return oneOf(kind, {"Boosting", "BoostVote.clsStart", "Bagging", "BagVote.clsStart"});
}

// An input whose parent has one of these names counts as a model even when isModel is false.
// takeInputs and dataInputsToDrop must use the same test, or they would disagree on what is data.
bool isModelObjectName(const std::string& name) {
  return oneOf(name, {"IndepBayes.clsStart", "BoostVote.clsStart", "BagVote.clsStart"});
}

// Inputs without a label are counted but cannot be named. Two data inputs of which one is labelled
// A give a message naming only A; with a single data input, or no labels at all, the result is
// empty.
std::string dataInputsToDrop(const std::vector<PredictInput>& inputs) {
  std::string names;
  int n = 0;
  for (const auto& in : inputs) {
    if (in.isModel || isModelObjectName(in.parentName)) continue;
    ++n;
    if (in.label.empty()) continue;
    if (!names.empty()) names += "，";
    names += "「" + in.label + "」";
  }
  if (n < 2 || names.empty()) return "";
  return "予測対象データが複数入力されています：" + names +
         "。入出力マッチングで予測しないデータの行を選び、Delete キーで削除して下さい。";
}

std::string resultBase(const std::string& infoPath) {
  const fs::path p(infoPath);
  std::string name = p.filename().string();
  // At most two extensions are removed: run.predict.info gives run, run.info also gives run, and
  // a.b.c.d keeps a.b.
  for (int i = 0; i < 2; ++i) {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
  }
  return p.parent_path().string() + "/" + name;
}

// The first three characters of the model file decide the export. A file that cannot be opened
// leaves the line empty and so selects dag_svm_predict.
std::string svmPredictExport(const std::string& modelPath) {
  std::ifstream in(modelPath, std::ios::binary);
  std::string first;
  std::getline(in, first);
  return first.compare(0, 3, "SVM") == 0 ? "svm_predict" : "dag_svm_predict";
}

// The model file is opened only for an SVM with a category target. A kind not listed, such as
// Model Set, gets a default PredictLibrary, which the caller has to tell apart from a real one.
PredictLibrary libraryFor(const std::string& kind, const std::string& modelPath, bool numberTarget) {
  if (kind == "Neural Network") return {"NeuroPredict.dll", "nnetpredict"};
  if (kind == "Radial Basis Function Network") return {"RadialPredict.dll", "rbfnpredict"};
  if (kind == "SVM") return {"MarginLearn.dll", numberTarget ? "svr_predict" : svmPredictExport(modelPath)};
  if (kind == "Decision Tree") return {"TreePredict.dll", "predictTree1"};
  if (kind == "kNN") return {"NearPredict.dll", "knnpredict"};
  if (kind == "Naive Bayes") return {"IndepBayes.dll", "nbayes_pred"};
  if (isBoostingKind(kind)) return {"BoostVote.dll", "boostingPrediction"};
  if (kind == "Bagging" || kind == "BagVote.clsStart") return {"BagVote.dll", "baggingPrediction"};
  return {};
}

void PredictSetup::initEnvSet() {
  models.clear();
  data = nullptr;
  table = {};
  infoPath.clear();
  mode = Mode::Evaluate;  // the three options are set in turn; the last one wins
  check1 = true;
  target.clear();
  targetType.clear();
  ensemble = false;
  ensembleCount = 0;
  ensembleFrame = false;
  thresholdVisible = false;
  treeFrame = false;
}

// Two passes: the first insists on exactly one data input with a result, the second collects the
// models in input order. That order counts later, because models[0] sets the target the others
// must match. On an error return the model list is empty.
std::string PredictSetup::takeInputs(const std::vector<PredictInput>& inputs) {
  models.clear();
  data = nullptr;
  ensemble = false;
  bool haveData = false;
  for (const auto& in : inputs) {
    if (in.isModel || isModelObjectName(in.parentName)) continue;
    if (haveData) return kInputMessage;
    haveData = true;
    if (!in.result) return "予測対象データを取得できませんでした。";
    data = in.result;
    table.qdtPath = in.dataPath;
  }
  if (!haveData) return kInputMessage;
  for (const auto& in : inputs) {
    if (!in.isModel && !isModelObjectName(in.parentName)) continue;
    models.push_back({in.infoPath, in.modelPath, in.caption, in.kind, in.result});
    if (isEnsembleKind(in.kind)) ensemble = true;
  }
  if (models.empty()) return kInputMessage;
  treeFrame = hasTree();
  // Exactly one of the three missing-value options is set at the start.
  check2 = true;
  check3 = check4 = false;
  return "";
}

bool PredictSetup::hasTree() const {
  return std::any_of(models.begin(), models.end(), [](const ModelEntry& m) { return m.kind == "Decision Tree"; });
}

// The first model sets target, type and member count; each later one must have the same target and
// type. The options are set to their defaults only after all models have passed, which overwrites
// mode and check1, so a restore has to follow this call.
std::string PredictSetup::checkModels() {
  label2 = models.size() == 1 ? models[0].kind : "複数モデル(" + std::to_string(models.size()) + ")";
  for (size_t i = 0; i < models.size(); ++i) {
    const auto& m = models[i];
    std::string t, ty;
    int32_t count = 0;
    const bool ok = isEnsembleKind(m.kind) ? readEnsembleModelInfo(m.kind, m.infoPath, t, ty, count)
                                           : initGS::getModelTargetVariable(m.kind, m.infoPath, t, ty);
    if (!ok) return "予測:モデル(" + m.kind + ")を開けません";
    if (i == 0) {
      target = t;
      targetType = ty;
      ensembleCount = count;
    } else if (t != target || ty != targetType) {
      return "予測:複数モデルの目的変数名、タイプが一致しません";
    }
  }
  label4 = target;
  check1 = false;
  mode = Mode::Predict;
  // Evaluation is offered only for a category target, not for a number.
  evaluateVisible = !isNumberTarget();
  label5 = isNumberTarget() ? "回帰" : "判別";
  ensembleFrame = singleEnsemble();
  thresholdVisible = false;
  if (ensembleFrame) {
    ensembleCaption = isBoostingKind(models[0].kind) ? "Boostingオプション" : "Baggingオプション";
    // All members are used at first, which matches scroll position 1.
    modelNumText = std::to_string(ensembleCount);
    scrollValue = 1;
    // The threshold is shown only for exactly two classes; a missing training table counts as 0
    // classes and hides it.
    thresholdVisible = modelClassCount(models[0].modelPath) == 2;
  }
  return "";
}

// Applies only to a single ensemble. The member count must be a number from 1 to ensembleCount
// written without a point, so with 10 members 0, 11 and 3.0 are all refused; the threshold only
// has to be a number.
std::string PredictSetup::checkEnsembleOptions() const {
  if (!singleEnsemble()) return "";
  double v = 0;
  if (!learndlg::isNumberText(modelNumText, v) || modelNumText.find('.') != std::string::npos || v <= 0 ||
      v > ensembleCount)
    return "使用モデル数は1～" + std::to_string(ensembleCount) + "の整数を指定してください.";
  if (!learndlg::isNumberText(thresholdText, v)) return "判別閾値には実数を指定してください.";
  return "";
}

bool PredictSetup::isLiftApplicable() const {
  if (mode != Mode::Evaluate || isNumberTarget()) return false;
  // One model of a listed kind is enough to rule out the lift tables for the whole run.
  return std::none_of(models.begin(), models.end(), [](const ModelEntry& m) {
    return oneOf(m.kind, {"Model Set", "SVM", "Boosting", "Bagging"});
  });
}

void PredictSetup::setTreeOption(int box, bool checked) {
  // Unchecking clears just that box, so all three can be off; the parameter file then has no
  // missing-value line unless it is written for an ensemble kind. Checking one clears the other
  // two.
  if (!checked) {
    (box == 2 ? check2 : box == 3 ? check3 : check4) = false;
    return;
  }
  check2 = box == 2;
  check3 = box == 3;
  check4 = box == 4;
}

// The scale runs backwards: with 10 members position 1 means 10 models and position 10 means 1.
// restoreFromInfo uses the inverse formula, so the two must change together.
void PredictSetup::scrollChanged(int32_t value) {
  scrollValue = value;
  modelNumText = std::to_string(ensembleCount - value + 1);
}

// The class names are the titles from the fourth column of the training table on: five columns
// give two names. Without the tableColumns callback, or with three columns or fewer, the result is
// empty.
std::string PredictSetup::modelClassNames(const std::string& modelPath) const {
  if (!tableColumns) return "";
  const auto cols = tableColumns(trainingTable(modelPath));
  if (!cols || cols->size() <= 3) return "";
  return nodedlg::joinComma(std::vector<std::string>(cols->begin() + 3, cols->end()));
}

// Must keep the same offset of three as modelClassNames, so that the count and the names agree; 0
// also stands for a table that could not be read.
int32_t PredictSetup::modelClassCount(const std::string& modelPath) const {
  if (!tableColumns) return 0;
  const auto cols = tableColumns(trainingTable(modelPath));
  if (!cols || cols->size() <= 3) return 0;
  return static_cast<int32_t>(cols->size()) - 3;
}

// Writes two kinds of file: with kind empty the node's own, listing all models numbered from 1,
// otherwise the file for one model. The first four entries must keep their order, because
// restoreFromInfo reads them by position.
void PredictSetup::writeParameterFile(const qelNode* node, const std::string& kind,
                                      const std::string& modelPath) const {
  nodedlg::ParameterFileWriter w(infoPath, "##予測", node);
  w.line("モデルタイプ", label5);
  w.line("目的変数名", label4);
  std::string option = mode == Mode::Predict ? "予測" : "検証";
  // An evaluation run is written as 評価 only in the node's own file; the file of a single model
  // says 検証.
  if (mode == Mode::Evaluate && kind.empty()) option = "評価";
  w.line("予測オプション", option);
  w.line("出力オプション", check1 && kind.empty() ? "YES" : "NO");
  if (!modelPath.empty() && kind != "Decision Tree") {
    // A model without its training table has no class names to give.
    const std::string names = modelClassNames(modelPath);
    if (!names.empty()) w.line("出力クラス名", names);
  }
  // An ensemble kind gets a fixed treatment of missing values, whatever the boxes say.
  if (isEnsembleKind(kind))
    w.line("欠損値対処方法", "中間ノードでの予測");
  else if (check2)
    w.line("欠損値対処方法", "判定不能");
  else if (check3)
    w.line("欠損値対処方法", "中間ノードでの予測");
  else if (check4)
    w.line("欠損値対処方法", "子ノードによる予測");
  // The two option texts belong to a single ensemble, so a run of several models writes fixed
  // values instead.
  if (ensemble) {
    const bool one = models.size() == 1;
    w.line("使用モデル数", one ? modelNumText : "-1");
    w.line("判別閾値", one ? thresholdText : "0");
  }
  w.inputQdtFile(table);
  if (!kind.empty()) {
    w.line(learnkit::keys::kModelIn, modelPath);
  } else {
    w.line("モデル数", std::to_string(models.size()));
    for (size_t i = 0; i < models.size(); ++i)
      w.line(learnkit::keys::kModelIn + std::to_string(i + 1), models[i].modelPath);
  }
  w.maxMemory();
  w.close();
}

void PredictSetup::restoreParameters(const std::string& path) {
  nodedlg::restoreSavedFile(
      path, [this](const clsInfoReader& r) { restoreFromInfo(r); },
      [this](const std::string& p) { restorePositional(p); });
}

// Nothing is restored when the saved type or target differs from the current models.
void PredictSetup::restoreFromInfo(const clsInfoReader& r) {
  if (r.get_full_content(0) != label5 || r.get_full_content(1) != label4) return;
  const std::string option = r.get_full_content(2);
  mode = option == "予測" ? Mode::Predict : option == "検証" ? Mode::Validate : Mode::Evaluate;
  check1 = r.get_full_content(3) == "YES";
  const std::string missing = r.get_full_content_by_name("欠損値対処方法");
  // A missing or unknown text falls back to box 2, so one option is set in any case.
  setTreeOption(missing == "中間ノードでの予測" ? 3 : missing == "子ノードによる予測" ? 4 : 2, true);
  if (!models.empty() && isEnsembleKind(models[0].kind)) {
    const std::string saved = r.get_full_content_by_name("使用モデル数");
    // A saved count outside 1 to ensembleCount, or no number, becomes the full count. With 10
    // members a saved 4 gives scroll position 7, while 25 or -1 gives 10 models and position 1.
    int32_t v = nodedlg::isLongString(saved) ? nodedlg::toLong(saved) : 0;
    if (v <= 0 || v > ensembleCount) v = ensembleCount;
    modelNumText = std::to_string(v);
    scrollValue = ensembleCount - v + 1;
    int32_t n = 0;
    std::vector<std::string> values;
    thresholdText = r.get_contents_by_name("判別閾値", n, values) && !values.empty()
                        ? r.get_full_content_by_name("判別閾値")
                        : "0";
  }
}

// Reads by position: two counted blocks are skipped, then comes the option, another block and the
// output flag. A file that ends early keeps what was set so far, and an unknown option leaves mode
// unchanged.
void PredictSetup::restorePositional(const std::string& path) {
  nodedlg::LineCursor c(path);
  if (!c.countedBlock() || !c.countedBlock()) return;
  const auto option = c.next();
  if (!option) return;
  if (*option == "予測") mode = Mode::Predict;
  else if (*option == "検証") mode = Mode::Validate;
  else if (*option == "検証+Lift図") mode = Mode::Evaluate;
  if (!c.countedBlock() || c.atEnd()) return;
  const auto flag = c.next();
  if (flag) check1 = nodedlg::toLong(nodedlg::trimmed(*flag)) != 0;
}

}  // namespace predictdlg
