/*
 * Turns the texts and column roles of one learning dialog into a parameter file and back. The
 * vectors names, category and explanatory are indexed by grid row with an unused entry 0, so row r
 * matches entry r - 1 of the table's lists. bindTable has to come first, because choosing a
 * target, marking and restoring all work on its rows. The checks rewrite accepted texts in normal
 * form and, for SVM, set the class count, so they belong before exportName and writeParameterFile,
 * which use the state as it stands.
 */
#include "dialogs/analysis/LearnSetup.h"

#include <algorithm>
#include <cmath>

#include "dialogs/analysis/InfoEntries.h"
#include "dialogs/analysis/PositionalCursor.h"
#include "model/clsInfoReader.h"
#include "outside/learnkit/LearnKeys.h"
#include "model/infoGetMod.h"
#include "platform/TextConvert.h"

namespace learndlg {

namespace keys = learnkit::keys;

namespace {

const std::string kWeightMessage = "重みには0より大きい数値を指定してください.";
const std::string kNoExplanatory = "説明変数が選択されていません。";

// A whole number of at least `min`, rewritten; false when it is not one.
bool takeWhole(std::string& text, int32_t min) {
  // On failure the text keeps what was typed.
  int32_t v = 0;
  if (!isWholeText(text, v) || v < min) return false;
  text = std::to_string(v);
  return true;
}

// A number above (or, with orEqual, not below) the bound, rewritten.
bool takeNumberBeyond(std::string& text, double bound, bool orEqual) {
  // With a bound of 0, orEqual lets 0 pass, as weight decay needs; without it 0 is refused, as for
  // a class weight.
  double v = 0;
  if (!isNumberText(text, v) || (orEqual ? v < bound : v <= bound)) return false;
  text = nodedlg::formatReal(v);
  return true;
}

}  // namespace

// The entries are static, so the returned reference stays valid until the program ends.
const MethodInfo& methodInfo(Method method) {
  static const MethodInfo knn{"kNN分析", "k-NN分析", "##KNN", "NearLearn.dll", "K-NN分析",
                              "  カテゴリ  ", "    数値    "};
  static const MethodInfo nnet{"Neural Network", "Neural Network", "##NeuralNetwork", "NeuroLearn.dll",
                               "Neural Network", " カテゴリ ", "   数値   "};
  static const MethodInfo rbfn{"Radial Basis Function Network", "Radial Basis Function Network", "##NeuralNetwork",
                               "RadialLearn.dll", "Radial Basis Function Network", "  カテゴリ  ", "    数値    "};
  static const MethodInfo svm{"Support Vector Machine", "Support Vector Machine", "##SupportVectorMachine",
                              "MarginLearn.dll", "Support Vector Machine", "  カテゴリ", "    数値"};
  switch (method) {
    case Method::Knn: return knn;
    case Method::NNet: return nnet;
    case Method::Rbfn: return rbfn;
    case Method::Svm: return svm;
  }
  return knn;
}

// Infinity and NaN are refused as well, and value is left untouched on failure.
bool isNumberText(const std::string& text, double& value) {
  auto v = platform::parseNumber(text);
  if (!v || !std::isfinite(*v)) return false;
  value = *v;
  return true;
}

// Both parses are needed: whatever parseLong makes of "2.5", the second value differs from its
// truncation, 2, and the text is refused.
bool isWholeText(const std::string& text, int32_t& value) {
  auto l = platform::parseLong(text);
  auto d = platform::parseNumber(text);
  if (!l || !d || std::trunc(*d) != *d) return false;
  value = *l;
  return true;
}

LearnSetup::LearnSetup(Method m) : method(m) {
  // The form's own texts, which initEnvSet leaves alone in the RBF dialog.
  if (method == Method::Rbfn) {
    text1 = "0";
    text2 = "100";
    text3 = "1.2";
  }
  initEnvSet();
}

void LearnSetup::initEnvSet() {
  // The single unused entry makes columnCount() 0 until bindTable adds the rows.
  names.assign(1, "");
  category.assign(1, 0);
  explanatory.assign(1, false);
  target = 1;
  targetText.clear();
  weightColumns.clear();
  weightColumn.clear();
  classWeights.clear();
  weighting = kDefault;
  switch (method) {
    case Method::Knn:
      combo3 = kDistances[0];
      text1 = "5";
      break;
    case Method::NNet:
      combo3 = kObjectives[0];
      text1 = "1";
      // Unlike text1, these two are filled only when empty, so a repeated call keeps what they
      // hold.
      if (text2.empty()) text2 = "0";
      if (text3.empty()) text3 = "100";
      seedManual = false;
      break;
    case Method::Rbfn:
      combo3 = kObjectives[0];
      seedManual = false;
      break;
    case Method::Svm:
      combo2 = kKernels[0];
      text1 = "0.1";
      text2 = "1";
      text3 = "0.1";
      break;
  }
}

void LearnSetup::bindTable(const nodedlg::TableInfo& t, const std::string& parameterFile) {
  table = t;
  names.assign(1, "");
  category.assign(1, 0);
  explanatory.assign(1, false);
  weightColumns.clear();
  for (int i = 0; i < t.nCols; ++i) {
    names.push_back(t.names[i]);
    category.push_back(t.types[i] == nodedlg::kTypeString ? 1 : 0);
    explanatory.push_back(true);
    // Any column that is not of the string type can serve as the weight column.
    if (t.types[i] != nodedlg::kTypeString) weightColumns.push_back(t.names[i]);
  }
  target = 1;
  targetText = names.size() > 1 ? names[1] : "";
  infoPath = parameterFile;
  // The last four characters are dropped whatever they are: "run.txt" gives "run.mod", and a path
  // shorter than four characters gives just ".mod".
  modelPath = (parameterFile.size() >= 4 ? parameterFile.substr(0, parameterFile.size() - 4) : "") + ".mod";
  columnOption = !weightColumns.empty();
  weightColumn = columnOption ? weightColumns[0] : "";
  // Without a numeric column there is nothing to weight by, so that choice cannot survive the new
  // input. A choice by class is left to setTargetColumn.
  if (!columnOption && weighting == kByColumn) weighting = kDefault;
  classWeights.clear();
  if (names.size() > 1) {
    setTargetColumn(1);
    // setTargetColumn leaves the marks alone, so the target has to be taken out of the explanatory
    // columns here.
    explanatory[1] = false;
  }
}

// A category target gets weight "1" for each distinct value and keeps the current weighting; a
// number target has no classes and goes back to the default, even from weighting by column. The
// target row and the marks are the caller's job.
void LearnSetup::setTargetColumn(int row) {
  if (row < 1 || row > columnCount()) return;
  classWeights.clear();
  if (category[row] == 1) {
    classOption = true;
    // The callback counts columns from 0 and rows start at 1; without a callback the class list
    // stays empty.
    std::vector<std::string> values = columnStrings ? columnStrings(row - 1) : std::vector<std::string>{};
    for (const auto& v : values) classWeights.emplace_back(v, "1");
  } else {
    weighting = kDefault;
    classOption = false;
  }
}

bool LearnSetup::chooseTarget(int listIndex) {
  const int n = columnCount();
  if (listIndex < 0 || listIndex >= n) return false;
  int row = listIndex + 1;
  if (method == Method::Knn || method == Method::Svm) {
    // These two find the row by name.
    row = static_cast<int>(std::find(names.begin() + 1, names.end(), names[listIndex + 1]) - names.begin());
  }
  // SVM goes on even when the same target is chosen again, which rebuilds its class weights.
  if (row == target && method != Method::Svm) return false;
  // The old target is marked before the new one is unmarked. For SVM both can be the same row, and
  // the reverse order would leave the target among its own explanatory columns.
  explanatory[target] = true;
  target = row;
  targetText = names[row];
  explanatory[row] = false;
  setTargetColumn(row);
  return true;
}

// The range is clipped to the existing rows and skips the target; a range with first above last
// changes nothing.
void LearnSetup::setExplanatory(int first, int last, bool state) {
  for (int r = std::max(first, 1); r <= std::min(last, columnCount()); ++r)
    if (r != target) explanatory[r] = state;
}

void LearnSetup::markClick(int row, int rowSel, bool shift) {
  if (row < 1 || row > columnCount()) return;
  if (!shift) {
    setExplanatory(row, row, !explanatory[row]);
    return;
  }
  // With Shift the range is not toggled row by row: it takes the present state of the current row.
  // If row 2 is marked and rowSel is 5, rows 2 to 5 end up marked; if row 2 is unmarked, they are
  // cleared.
  const int first = std::min(row, rowSel), last = std::max(row, rowSel);
  if (first == last)
    setExplanatory(row, row, !explanatory[row]);
  else
    setExplanatory(first, last, explanatory[row]);
}

std::vector<std::string> LearnSetup::explanatoryNames() const {
  std::vector<std::string> out;
  for (int r = 1; r <= columnCount(); ++r)
    if (explanatory[r]) out.push_back(names[r]);
  return out;
}

// Does nothing unless weighting is by class. It stops at the first bad weight, and the weights
// before that one are already rewritten in normal form.
std::string LearnSetup::checkClassWeights(bool emptyHasOwnMessage) {
  if (weighting != kByClass) return "";
  for (auto& [name, weight] : classWeights) {
    if (emptyHasOwnMessage && nodedlg::trimmed(weight).empty()) return "重には0より多き数値を指定してください.";
    if (!takeNumberBeyond(weight, 0, false)) return kWeightMessage;
  }
  return "";
}

namespace {

// Names that a comma-joined entry cannot carry.
std::string commaCheck(const LearnSetup& s) {
  // The weight column counts only when it is in use; otherwise its name cannot stop the run.
  std::vector<std::string> used = {s.targetText};
  for (const auto& n : s.explanatoryNames()) used.push_back(n);
  if (s.weighting == kByColumn) used.push_back(s.weightColumn);
  return nodedlg::commaNameMessage(used);
}

}  // namespace

// Stops at the first failed field and returns its message; fields that passed before it stay
// rewritten. Focus remains None on each path here.
std::string LearnSetup::checkParameters(Focus& focus) {
  focus = Focus::None;
  if (explanatoryNames().empty()) return kNoExplanatory;
  switch (method) {
    case Method::Knn:
      if (!takeWhole(text1, 1)) return "「k値｣には1以上の整数を指定してください.";
      break;
    case Method::NNet:
      if (!takeWhole(text1, 0)) return "隠れ層のユニット数には0以上の整数を指定してください.";
      if (!takeNumberBeyond(text2, 0, true)) return "Weight Decayには0以上の数値を指定してください.";
      if (!takeWhole(text3, 1)) return "繰り返し最大数には0より大きい整数を指定してください.";
      if (seedManual && !takeWhole(text5, 0)) return "乱数の初期値には0以上の整数を指定してください.";
      break;
    case Method::Rbfn:
      if (!takeNumberBeyond(text1, 0, true)) return "Weight Decayは0以上の数値を指定してください.";
      if (!takeWhole(text2, 1)) return "繰り返し最大数は0より大きい整数を指定してください.";
      if (!takeNumberBeyond(text3, 0, false)) return "係数は0より大きい数値を指定してください.";
      if (seedManual && !takeWhole(text5, 0)) return "乱数の初期値は0より大きい整数を指定してください.";
      break;
    case Method::Svm:
      // SVM gets only the test for explanatory columns here; its fields are tested in checkSvm,
      // which needs the class count.
      return "";
  }
  // Only kNN has a separate message for an empty weight; elsewhere an empty weight fails as not
  // being a number.
  std::string m = checkClassWeights(method == Method::Knn);
  if (!m.empty()) return m;
  return commaCheck(*this);
}

// Sets classCount before testing the fields, since exportName chooses between the two classifiers
// by it. A number target ignores the classes argument and stores 0.
std::string LearnSetup::checkSvm(int32_t classes, Focus& focus) {
  focus = Focus::None;
  if (!isNumberTarget()) {
    classCount = classes;
    if (classCount < 2) return "目的変数のカテゴリが1種類のデータでは分析が出来ません.";
  } else {
    classCount = 0;
  }
  if (explanatoryNames().empty()) return kNoExplanatory;
  // The linear kernel leaves text1 unchecked, so it reaches the parameter file exactly as typed.
  if (combo2 != "Linear" && !takeNumberBeyond(text1, 0, false)) {
    focus = Focus::Text1;
    return "｢カーネル関数のパラメータ｣には0より大きい数値を入力して下さい";
  }
  if (!takeNumberBeyond(text2, 0, false)) return "｢Slack変数の係数｣には0より大きい数値を入力して下さい";
  if (!takeNumberBeyond(text3, 0, false)) {
    focus = Focus::Text3;
    return "｢回帰分析の精度｣には0より大きい数値を入力して下さい";
  }
  return commaCheck(*this);
}

std::string LearnSetup::exportName() const {
  switch (method) {
    case Method::Knn: return "knn";
    case Method::NNet: return "nnet";
    case Method::Rbfn: return "rbfn";
    case Method::Svm:
      // A target that is not a string column means regression. For a string target classCount must
      // be current: 2 classes run "svm" and 3 run "dag_svm".
      if (table.types.empty() || table.types[target - 1] != nodedlg::kTypeString) return "svr";
      return classCount == 2 ? "svm" : "dag_svm";
  }
  return "";
}

// The order of the lines is part of the format, because restoreFromInfo reads them back by
// position. For kNN these are k 0, distance 1, target 2, explanatory columns 3 and weighting 4; a
// line added among them shifts the rest.
void LearnSetup::writeParameterFile(const qelNode* node) const {
  nodedlg::ParameterFileWriter w(infoPath, methodInfo(method).firstLine, node);
  switch (method) {
    case Method::Knn:
      w.line(keys::kK, text1);
      w.line(keys::kDistance, combo3);
      break;
    case Method::NNet:
      w.line(keys::kHiddenUnits, text1);
      w.line(keys::kWeightDecay, text2);
      w.line(keys::kMaxIterations, text3);
      w.line(keys::kObjective, combo3);
      break;
    case Method::Rbfn:
      w.line(keys::kWeightDecay, text1);
      w.line(keys::kMaxIterations, text2);
      w.line(keys::kCoefficient, text3);
      w.line(keys::kObjective, combo3);
      break;
    case Method::Svm:
      w.line(keys::kKernel, combo2);
      w.line(keys::kKernelParameter, text1);
      w.line(keys::kSlack, text2);
      w.line(keys::kPrecision, text3);
      break;
  }
  w.line(keys::kTarget, targetText);
  // The seed stands between the target and the explanatory columns, which moves the latter to
  // position 6 for these two methods.
  if (method == Method::NNet || method == Method::Rbfn) w.line(keys::kSeed, seedManual ? text5 : keys::kSeedAuto);
  const std::vector<std::string> used = explanatoryNames();
  w.line(keys::kExplanatory, nodedlg::joinComma(used));
  if (weighting == kByColumn) {
    w.line(keys::kWeighting, keys::kWeightByColumn);
    w.line(keys::kWeightColumn, weightColumn);
  } else if (weighting == kByClass) {
    w.line(keys::kWeighting, keys::kWeightByClass);
    std::vector<std::string> pairs;
    // Names and weights alternate: classes a and b with weights 1 and 2 become the four items a,
    // 1, b, 2, which restoreFromInfo takes back in steps of two.
    for (const auto& [name, weight] : classWeights) {
      pairs.push_back(name);
      pairs.push_back(weight);
    }
    w.line(keys::kWeightClasses, nodedlg::joinComma(pairs));
  } else {
    w.line(keys::kWeighting, keys::kWeightNone);
  }
  w.inputQdtFile(table);
  w.line(keys::kModelFile, modelPath);
  w.maxMemory();
  // The target comes first, then the marked columns in grid order, each as a name followed by its
  // type number.
  std::string input = targetText + "," + std::to_string(table.types.empty() ? 0 : table.types[target - 1]);
  for (int r = 1; r <= columnCount(); ++r)
    if (explanatory[r]) input += "," + names[r] + "," + std::to_string(table.types[r - 1]);
  w.line(keys::kInput, input);
  w.close();
}

// A false return can come after some fields were already taken over, so the earlier state is not
// kept.
bool LearnSetup::restoreParameters(const std::string& path) {
  if (infoGetMod::isInfoFile(path)) {
    clsInfoReader& reader = sharedInfoReader();
    if (!reader.read_info_file(path)) return false;
    return restoreFromInfo(reader);
  }
  return restorePositional(path);
}

namespace {

// Restored target: the row of that name becomes the target and the weighting
// follows it; a name no column has changes nothing.
void restoreTarget(LearnSetup& s, const std::string& name) {
  // The search starts behind the unused entry 0, so that entry can never become the target.
  auto it = std::find(s.names.begin() + 1, s.names.end(), name);
  if (it == s.names.end()) return;
  const int row = static_cast<int>(it - s.names.begin());
  s.target = row;
  s.targetText = name;
  // This refills the class weights and may reset the weighting, so callers restore the weighting
  // after the target. They also set the marks of every row afterwards.
  s.setTargetColumn(row);
}

void restoreExplanatory(LearnSetup& s, const std::vector<std::string>& listed) {
  // Every mark is cleared first, so only listed names stay marked. A name without a column is
  // ignored, and one shared by several columns marks them all.
  for (int r = 1; r <= s.columnCount(); ++r) s.explanatory[r] = false;
  for (const auto& n : listed)
    for (int r = 1; r <= s.columnCount(); ++r)
      if (s.names[r] == n) s.explanatory[r] = true;
}

}  // namespace

bool LearnSetup::restoreFromInfo(const clsInfoReader& reader) {
  auto parts = [&](int idx) { return entryParts(reader, idx); };
  auto field = [&](int idx) { return entryField(reader, idx); };
  // Positions in the saved file, matching the line order of writeParameterFile; -1 means the
  // method has no seed.
  int targetAt = 0, explanatoryAt = 0, seedAt = -1;
  switch (method) {
    case Method::Knn:
      text1 = field(0);
      combo3 = field(1);
      targetAt = 2;
      explanatoryAt = 3;
      break;
    case Method::NNet:
    case Method::Rbfn:
      text1 = field(0);
      text2 = field(1);
      text3 = field(2);
      combo3 = field(3);
      targetAt = 4;
      seedAt = 5;
      explanatoryAt = 6;
      break;
    case Method::Svm:
      combo2 = field(0);
      text1 = field(1);
      text2 = field(2);
      text3 = field(3);
      targetAt = 4;
      explanatoryAt = 5;
      break;
  }
  restoreTarget(*this, field(targetAt));
  if (seedAt >= 0) {
    const std::string seed = field(seedAt);
    // Any text other than the automatic marker counts as a manual seed; with the marker, text5
    // keeps its old value.
    seedManual = seed != keys::kSeedAuto;
    if (seedManual) text5 = seed;
  }
  restoreExplanatory(*this, parts(explanatoryAt));
  const int at = explanatoryAt + 1;
  const std::string mode = field(at);
  if (mode == keys::kWeightNone) {
    weighting = kDefault;
  } else if (mode == keys::kWeightByColumn) {
    weighting = kByColumn;
    weightColumn = field(at + 1);
  } else if (mode == keys::kWeightByClass) {
    weighting = kByClass;
    const auto pairs = parts(at + 1);
    // The classes of the present target must be as many as those saved: 3 classes against 2 saved
    // pairs fail. Weights are then assigned by name, so the order may differ, and a class the file
    // does not name keeps its "1".
    if (classWeights.size() != pairs.size() / 2) return false;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
      for (auto& [name, weight] : classWeights)
        if (name == pairs[i]) weight = pairs[i + 1];
  } else if (method == Method::Svm) {
    // An unknown weighting entry fails the restore only for SVM; the other methods keep the
    // weighting they had.
    return false;
  }
  return true;
}

bool LearnSetup::restorePositional(const std::string& path) {
  PositionalCursor in(path);
  if (!in.skipBlock() || !in.skipBlock()) return false;
  // A missing field leaves out unchanged, and the && chains below stop reading there.
  auto next = [&](std::string& out) {
    auto f = in.field();
    if (!f) return false;
    out = *f;
    return true;
  };
  std::string targetName;
  bool ok = true;
  switch (method) {
    case Method::Knn:
      ok = next(text1) && next(combo3) && next(targetName);
      break;
    case Method::NNet:
    case Method::Rbfn:
      // In this layout the target stands before the objective, the reverse of restoreFromInfo.
      ok = next(text1) && next(text2) && next(text3) && next(targetName) && next(combo3);
      break;
    case Method::Svm:
      ok = next(combo2) && next(text1) && next(text2) && next(text3) && next(targetName);
      break;
  }
  if (!ok) return false;
  restoreTarget(*this, targetName);
  auto flags = in.line();
  if (!flags) return false;
  const auto f = platform::splitItems(*flags, ',');
  // Rows beyond the end of the flags are unmarked: flags 0,1 over three columns mark only row 2.
  for (int r = 1; r <= columnCount(); ++r)
    explanatory[r] = r - 1 < static_cast<int>(f.size()) && nodedlg::trimmed(f[r - 1]) == "1";
  if (!in.skipBlock()) return false;
  std::string mode;
  if (!next(mode)) return false;
  if (nodedlg::trimmed(mode) == "0") {
    weighting = kDefault;
  } else if (nodedlg::trimmed(mode) == "1") {
    weighting = kByColumn;
    if (!next(weightColumn)) return false;
  } else {
    weighting = kByClass;
    auto m = in.count();
    if (!m) return false;
    // The classes come from the file here and replace those setTargetColumn collected, so no count
    // is compared.
    classWeights.clear();
    for (int32_t i = 0; i < *m; ++i) {
      std::string name, weight;
      if (!next(name) || !next(weight)) return false;
      double v = 0;
      // A weight that is not a number is kept as it stands, and checkClassWeights refuses it
      // later.
      classWeights.emplace_back(name, isNumberText(weight, v) ? nodedlg::formatReal(v) : weight);
    }
  }
  return true;
}

}  // namespace learndlg
