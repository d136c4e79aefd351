#include "outside/learnkit/LearnRun.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>

#include "outside/learnkit/Knn.h"
#include "outside/learnkit/LearnData.h"
#include "outside/learnkit/Network.h"
#include "outside/learnkit/Rbfn.h"
#include "outside/learnkit/RunSteps.h"
#include "outside/learnkit/Svm.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/InputSheet.h"

namespace learnkit {

using dslib::DataSheet;

RunOutcome failure(int code, const std::string& message) {
  RunOutcome o;
  o.code = code;
  o.message = message;
  return o;
}

std::unique_ptr<DataSheet> inputSheet(std::unique_ptr<DataSheet> given, const std::string& path, int64_t memoryMB) {
  if (given) return given;
  intptr_t none = 0;
  return dslib::take_input_sheet(none, path, DataSheet::budget_bytes(memoryMB > 0 ? memoryMB : 500));
}

namespace {

// A whole number entry; nullopt when it is not one.
std::optional<long> wholeEntry(const LearnSpec& spec, const std::string& name) {
  const std::string v = spec.value(name);
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  if (v.empty() || *end) return std::nullopt;
  return n;
}

std::optional<double> numberEntry(const LearnSpec& spec, const std::string& name) {
  const std::string v = spec.value(name);
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  if (v.empty() || *end || !std::isfinite(d)) return std::nullopt;
  return d;
}

uint32_t seedOf(const LearnSpec& spec) {
  const std::string v = spec.value("乱数の初期値", "自動");
  if (v == "自動") return static_cast<uint32_t>(std::time(nullptr));
  return static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
}

// The network settings common to both networks; "" or the reason.
std::string networkSettings(const LearnSpec& spec, const TargetInfo& target, Network& net, int& maxIter) {
  auto objective = objectiveOf(spec.value("目的関数"));
  auto decay = numberEntry(spec, "WeightDecay");
  auto iterations = wholeEntry(spec, "繰り返し最大数");
  if (!objective) return "目的関数が正しくありません。";
  if (!decay || *decay < 0) return "WeightDecayが正しくありません。";
  if (!iterations || *iterations < 1) return "繰り返し最大数が正しくありません。";
  if (!target.isClass() &&
      (*objective == Objective::SoftmaxBinomial || *objective == Objective::SoftmaxMultinomial))
    return "数値の目的変数にはSoftmaxの目的関数を使えません。";
  net.objective = *objective;
  net.decay = *decay;
  net.outputs = target.isClass() ? static_cast<int>(target.classes.size()) : 1;
  maxIter = static_cast<int>(*iterations);
  return "";
}

// The node's file names the target of a learnt model with its type code
// ("目的変数=<name>,1" for classes, ",0" for a number), which the readers of
// the model's description take from there.  False when it cannot be written.
bool writeTargetType(const std::string& path, const TargetInfo& target) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::string key = "目的変数=";
  size_t at = text.find("\n" + key);  // the first line is the method line
  if (at == std::string::npos) return false;
  ++at;
  const size_t from = at + key.size();
  size_t end = text.find('\n', from);
  if (end == std::string::npos) end = text.size();
  if (end > from && text[end - 1] == '\r') --end;
  const std::string value = target.name + "," + (target.isClass() ? "1" : "0");
  if (text.compare(from, end - from, value) == 0) return true;
  text.replace(from, end - from, value);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// Whether a network of that many hidden units fits the memory setting: the
// minimiser keeps about sixteen vectors of the weights.
bool fitsMemory(long hidden, int inputs, int outputs, int64_t memoryMB) {
  const double weights = hidden > 0 ? static_cast<double>(hidden) * (inputs + 1) + static_cast<double>(outputs) * (hidden + 1)
                                    : static_cast<double>(outputs) * (inputs + 1);
  const double budget = static_cast<double>(DataSheet::budget_bytes(memoryMB > 0 ? memoryMB : 500));
  return weights < static_cast<double>(std::numeric_limits<int>::max()) && weights * sizeof(double) * 16 <= budget;
}

// Reads spec and training rows; the outcome carries a failure.
struct Training {
  LearnSpec spec;
  ModelHeader header;
  Dataset data;
  std::unique_ptr<DataSheet> sheet;
};

RunOutcome prepare(const std::string& parameterFile, std::unique_ptr<DataSheet> input, Training& t) {
  std::string why = readLearnSpec(parameterFile, t.spec);
  if (!why.empty()) return failure(dslib::kResultParameterRead, why);
  t.sheet = inputSheet(std::move(input), t.spec.inputPath, t.spec.memoryMB);
  if (!t.sheet) return failure(dslib::kResultInputRead, "入力データを読めません。");
  why = buildTraining(*t.sheet, t.spec, t.header.target, t.header.encoder, t.data);
  if (!why.empty()) return failure(dslib::kResultParameterContent, why);
  return {};
}

RunOutcome scoredOutcome(const TargetInfo& target, const RawColumn* targetColumn, const Scores& scores, int rows,
                         int64_t memoryMB) {
  RunOutcome o;
  o.scored.reset(makeScoredSheet(target, targetColumn, scores, rows, memoryMB));
  if (!o.scored) return failure(dslib::kResultOutputWrite, "結果のデータを作成できません。");
  return o;
}

RunOutcome learnAndScore(Learner learner, Training& t) {
  const TargetInfo& target = t.header.target;
  Scores scores;
  const std::string& modelPath = t.spec.modelPath;
  switch (learner) {
    case Learner::Knn: {
      KnnModel m;
      m.header = t.header;
      m.header.kind = "KNN";
      auto k = wholeEntry(t.spec, "k値");
      if (!k || *k < 1) return failure(dslib::kResultParameterContent, "k値が正しくありません。");
      m.k = static_cast<int>(*k);
      const std::string distance = t.spec.value("距離関数", "Manhattan");
      if (distance != "Manhattan" && distance != "Euclid")
        return failure(dslib::kResultParameterContent, "距離関数が正しくありません。");
      m.euclid = distance == "Euclid";
      m.train = t.data;
      if (!writeKnnModel(modelPath, m)) return failure(dslib::kResultOutputWrite, "モデルを書き込めません。");
      knnScore(m, t.data, scores);
      break;
    }
    case Learner::Nnet: {
      Network net;
      int maxIter = 0;
      auto hidden = wholeEntry(t.spec, "隠れ層のユニット数");
      if (!hidden || *hidden < 0) return failure(dslib::kResultParameterContent, "隠れ層のユニット数が正しくありません。");
      std::string why = networkSettings(t.spec, target, net, maxIter);
      if (!why.empty()) return failure(dslib::kResultParameterContent, why);
      if (!fitsMemory(*hidden, t.data.cols, net.outputs, t.spec.memoryMB))
        return failure(dslib::kResultParameterContent, "隠れ層のユニット数が多すぎます。");
      net.inputs = t.data.cols;
      net.hidden = static_cast<int>(*hidden);
      initWeights(net, seedOf(t.spec));
      trainNetwork(net, t.data, networkTargets(target, t.data), maxIter);
      std::ofstream out(modelPath, std::ios::binary);
      ModelHeader h = t.header;
      h.kind = "NeuralNetwork";
      writeHeader(out, h);
      writeNetwork(out, net);
      if (!out) return failure(dslib::kResultOutputWrite, "モデルを書き込めません。");
      networkScore(net, target, t.data, scores);
      break;
    }
    case Learner::Rbfn: {
      RbfnModel m;
      m.header = t.header;
      m.header.kind = "RBFN";
      int maxIter = 0;
      std::string why = networkSettings(t.spec, target, m.out, maxIter);
      if (!why.empty()) return failure(dslib::kResultParameterContent, why);
      auto coefficient = numberEntry(t.spec, "係数");
      if (!coefficient || *coefficient <= 0) return failure(dslib::kResultParameterContent, "係数が正しくありません。");
      const uint32_t seed = seedOf(t.spec);
      m.coefficient = *coefficient;
      m.dims = t.data.cols;
      m.units = rbfnUnitCount(t.data.rows);
      m.centres = kMeans(t.data, m.units, maxIter, seed);
      m.units = static_cast<int>(m.centres.size() / m.dims);
      rbfnWidths(m);
      const Dataset features = rbfnFeatures(m, t.data);
      m.out.inputs = m.units;
      m.out.hidden = 0;
      initWeights(m.out, seed);
      trainNetwork(m.out, features, networkTargets(target, features), maxIter);
      if (!writeRbfnModel(modelPath, m)) return failure(dslib::kResultOutputWrite, "モデルを書き込めません。");
      networkScore(m.out, target, features, scores);
      break;
    }
    case Learner::Svm:
    case Learner::DagSvm:
    case Learner::Svr: {
      const SvmKind kind = learner == Learner::Svm ? SvmKind::Binary
                           : learner == Learner::DagSvm ? SvmKind::Dag
                                                        : SvmKind::Regression;
      if (t.spec.weighting == Weighting::Column)
        return failure(dslib::kResultParameterContent, "SVMでは列指定の重み付けは使えません。");
      if ((kind == SvmKind::Regression) == target.isClass())
        return failure(dslib::kResultParameterContent, "目的変数の型が分析方法に合いません。");
      if (kind == SvmKind::Binary && target.classes.size() != 2)
        return failure(dslib::kResultParameterContent, "目的変数のカテゴリが2種類ではありません。");
      if (kind == SvmKind::Dag && target.classes.size() < 2)
        return failure(dslib::kResultParameterContent, "目的変数のカテゴリが1種類のデータでは分析が出来ません.");
      SvmSettings settings;
      settings.kernel = t.spec.value("Kernel関数", "Linear");
      auto kp = numberEntry(t.spec, "Kernel関数のパラメータ");
      auto slack = numberEntry(t.spec, "Slack変数の係数");
      auto precision = numberEntry(t.spec, "回帰分析の精度");
      if (settings.kernel != "Linear" && settings.kernel != "Gaussian" && settings.kernel != "Polynomial" &&
          settings.kernel != "Sigmoid")
        return failure(dslib::kResultParameterContent, "Kernel関数が正しくありません。");
      if (settings.kernel != "Linear" && (!kp || *kp <= 0))
        return failure(dslib::kResultParameterContent, "Kernel関数のパラメータが正しくありません。");
      if (!slack || *slack <= 0) return failure(dslib::kResultParameterContent, "Slack変数の係数が正しくありません。");
      if (!precision || *precision <= 0)
        return failure(dslib::kResultParameterContent, "回帰分析の精度が正しくありません。");
      if (kp) settings.kernelParameter = *kp;
      settings.slack = *slack;
      settings.precision = *precision;
      // Half the run's memory setting caches kernel values, which spares
      // computing them again (the solution does not depend on it).
      settings.cacheMB = std::max(100.0, (t.spec.memoryMB > 0 ? t.spec.memoryMB : 500) / 2.0);
      std::vector<double> classWeights;
      if (t.spec.weighting == Weighting::Class && target.isClass()) {
        classWeights.assign(target.classes.size(), 1.0);
        for (const auto& [name, w] : t.spec.classWeights)
          if (int k = target.classIndex(name); k >= 0) classWeights[k] = w;
        std::fill(t.data.w.begin(), t.data.w.end(), 1.0);  // the weights act through C
      }
      SvmModel m;
      m.header = t.header;
      std::string why = svmTrain(t.data, kind, settings, classWeights, m);
      if (!why.empty()) return failure(dslib::kResultParameterContent, why);
      if (!writeSvmModel(modelPath, m)) return failure(dslib::kResultOutputWrite, "モデルを書き込めません。");
      why = svmScore(m, t.data, scores);
      if (!why.empty()) return failure(dslib::kResultOutputWrite, why);
      break;
    }
  }
  RawColumn targetColumn;
  readColumn(*t.sheet, target.name, targetColumn);
  RunOutcome o = scoredOutcome(target, &targetColumn, spreadScores(scores, target, t.data), t.data.sheetRowCount,
                               t.spec.memoryMB);
  if (o.code == 0 && t.data.leftOut() > 0)
    o.message = "欠損値のある" + std::to_string(t.data.leftOut()) + "行を除いて学習しました。" +
                infiniteNote(t.data.infiniteRows);
  return o;
}

}  // namespace

RunOutcome learn(Learner learner, const std::string& parameterFile, std::unique_ptr<DataSheet> input) {
  Training t;
  RunOutcome o = prepare(parameterFile, std::move(input), t);
  if (o.code != 0) return o;
  o = learnAndScore(learner, t);
  if (o.code == 0 && !writeTargetType(parameterFile, t.header.target))
    return failure(dslib::kResultOutputWrite, "パラメータファイルに目的変数の型を書き込めません。");
  return o;
}

std::optional<Learner> learnerOfKind(const std::string& kindLine) {
  static const std::pair<const char*, Learner> kinds[] = {{"KNN", Learner::Knn},     {"NeuralNetwork", Learner::Nnet},
                                                          {"RBFN", Learner::Rbfn},   {"SVM", Learner::Svm},
                                                          {"DAG-SVM", Learner::DagSvm}, {"SVR", Learner::Svr}};
  for (const auto& [line, learner] : kinds)
    if (kindLine == line) return learner;
  return std::nullopt;
}

namespace {

// The outputs of a network that scores the target: one per class, or the value.
int outputsFor(const TargetInfo& target) {
  return target.isClass() ? static_cast<int>(target.classes.size()) : 1;
}

// Whether a model's scores are laid out as its target says, one per scored
// row: a model whose body does not fit its header gives other scores.
bool scoresFit(const Scores& s, const TargetInfo& target, int rows) {
  const size_t n = static_cast<size_t>(rows), K = target.classes.size();
  if (!target.isClass()) return s.value.size() == n;
  if (s.predicted.size() != n || s.confidence.size() != n || s.perClass.size() != n * K) return false;
  return std::all_of(s.predicted.begin(), s.predicted.end(),
                     [K](int k) { return k >= -1 && k < static_cast<int>(K); });
}

}  // namespace

int scoreModel(Learner learner, const std::string& modelPath, DataSheet& sheet, ScoredRows& out, std::string& why) {
  Dataset data;
  const std::string unreadable = "モデルファイルを読めません: " + modelPath;
  switch (learner) {
    case Learner::Knn: {
      KnnModel m;
      if (!readKnnModel(modelPath, m)) return why = unreadable, dslib::kResultParameterRead;
      out.target = m.header.target;
      why = buildScoring(sheet, out.target, m.header.encoder, data, out.actual);
      if (why.empty()) knnScore(m, data, out.scores);
      break;
    }
    case Learner::Nnet: {
      std::ifstream in(modelPath, std::ios::binary);
      ModelHeader h;
      Network net;
      if (!in || !readHeader(in, h) || h.kind != "NeuralNetwork" || !readNetwork(in, net) ||
          net.inputs != h.encoder.width() || net.outputs != outputsFor(h.target))
        return why = unreadable, dslib::kResultParameterRead;
      out.target = h.target;
      why = buildScoring(sheet, out.target, h.encoder, data, out.actual);
      if (why.empty()) networkScore(net, out.target, data, out.scores);
      break;
    }
    case Learner::Rbfn: {
      RbfnModel m;
      if (!readRbfnModel(modelPath, m) || m.out.outputs != outputsFor(m.header.target))
        return why = unreadable, dslib::kResultParameterRead;
      out.target = m.header.target;
      why = buildScoring(sheet, out.target, m.header.encoder, data, out.actual);
      if (why.empty()) networkScore(m.out, out.target, rbfnFeatures(m, data), out.scores);
      break;
    }
    case Learner::Svm:
    case Learner::DagSvm:
    case Learner::Svr: {
      SvmModel m;
      if (!readSvmModel(modelPath, m)) return why = unreadable, dslib::kResultParameterRead;
      out.target = m.header.target;
      why = buildScoring(sheet, out.target, m.header.encoder, data, out.actual);
      if (why.empty()) why = svmScore(m, data, out.scores);
      break;
    }
  }
  if (!why.empty()) return dslib::kResultInputContent;
  if (!scoresFit(out.scores, out.target, data.rows)) return why = unreadable, dslib::kResultParameterRead;
  out.scores = spreadScores(out.scores, out.target, data);
  out.rows = data.sheetRowCount;
  out.missingRows = data.leftOut();
  out.infiniteRows = data.infiniteRows;
  return 0;
}

RunOutcome answerOf(const ScoredRows& s, int64_t memoryMB) {
  RunOutcome o = scoredOutcome(s.target, s.actual.get(), s.scores, s.rows, memoryMB);
  if (o.code == 0 && s.missingRows > 0)
    o.message = "欠損値のある" + std::to_string(s.missingRows) + "行は予測値を欠損としました。" +
                infiniteNote(s.infiniteRows);
  return o;
}

RunOutcome predictWith(const Scorer& scorer, const std::string& parameterFile, std::unique_ptr<DataSheet> input) {
  PredictSpec spec;
  std::string why = readPredictSpec(parameterFile, spec);
  if (!why.empty()) return failure(dslib::kResultParameterRead, why);
  std::unique_ptr<DataSheet> sheet = inputSheet(std::move(input), spec.inputPath, spec.memoryMB);
  if (!sheet) return failure(dslib::kResultInputRead, "入力データを読めません。");
  ScoredRows scored;
  const int code = scorer(spec, *sheet, scored, why);
  if (code != 0) return failure(code, why);
  return answerOf(scored, spec.memoryMB);
}

RunOutcome predict(Learner learner, const std::string& parameterFile, std::unique_ptr<DataSheet> input) {
  return predictWith(
      [learner](const PredictSpec& spec, DataSheet& sheet, ScoredRows& out, std::string& why) {
        return scoreModel(learner, spec.modelPath, sheet, out, why);
      },
      parameterFile, std::move(input));
}

int printModel(Learner learner, const std::string& modelFile, const std::string& outputFile) {
  std::ifstream in(modelFile, std::ios::binary);
  ModelHeader h;
  Network net;
  RbfnModel rbfn;
  if (learner == Learner::Rbfn) {
    if (!readRbfnModel(modelFile, rbfn)) return dslib::kResultParameterRead;
    h = rbfn.header;
  } else if (!in || !readHeader(in, h) || !readNetwork(in, net)) {
    return dslib::kResultParameterRead;
  }
  std::ofstream out(outputFile, std::ios::binary);
  if (!out) return dslib::kResultOutputWrite;
  out << (learner == Learner::Rbfn ? "Radial Basis Function Network" : "Neural Network") << '\n';
  out << "目的変数=" << h.target.name << '\n';
  if (learner == Learner::Rbfn) {
    out << "係数=" << number(rbfn.coefficient) << '\n';
    const auto names = designNames(h.encoder);
    for (int j = 0; j < rbfn.units; ++j) {
      out << "[RBF" << j + 1 << "] 幅=" << number(rbfn.widths[j]) << '\n';
      for (int i = 0; i < rbfn.dims; ++i)
        out << "  " << names[i] << '\t' << number(rbfn.centres[static_cast<size_t>(j) * rbfn.dims + i]) << '\n';
    }
    printNetwork(out, rbfn.out, {}, outputNames(h.target), "RBF");
  } else {
    printNetwork(out, net, designNames(h.encoder), outputNames(h.target), "隠れユニット");
  }
  return out ? 0 : dslib::kResultOutputWrite;
}

namespace {

void finishExport(RunOutcome& o, intptr_t* lngArgs, dslib::KbxRunStatus* status, const char* label) {
  if (o.code != 0) {
    if (status && !o.message.empty()) status->put_message(o.message.c_str());
    if (status) status->set_result(o.code);
    return;
  }
  lngArgs[0] = reinterpret_cast<intptr_t>(o.scored.release());
  if (status) {
    if (!o.message.empty()) status->put_message_format("%s", o.message.c_str());
    status->set_progress(100);
    status->report_timing(label);
    status->set_result(dslib::kResultSuccess);
  }
}

std::unique_ptr<DataSheet> takeSlot(intptr_t* lngArgs) {
  auto* input = reinterpret_cast<DataSheet*>(lngArgs[0]);
  lngArgs[0] = 0;
  std::unique_ptr<DataSheet> sheet(input);
  if (sheet) sheet->reopen();
  return sheet;
}

}  // namespace

RunOutcome guardedRun(const std::function<RunOutcome()>& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return failure(kResultOutOfMemory, "メモリが不足したため、処理を中断しました。");
  } catch (const std::exception& e) {
    return failure(dslib::kResultForcedEnd, std::string("処理中にエラーが発生しました: ") + e.what());
  } catch (...) {
    return failure(dslib::kResultForcedEnd, "処理中にエラーが発生しました。");
  }
}

void runExport(const ExportRun& run, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
               const char* label) {
  if (status) status->start_timing();
  RunStepScope steps(status);
  RunOutcome o = guardedRun([&] {
    auto input = takeSlot(lngArgs);
    if (status) status->set_progress(1);
    return run(strArg1 ? strArg1 : "", std::move(input));
  });
  finishExport(o, lngArgs, status, label);
}

void printExport(Learner learner, intptr_t* lngArgs, const char* strArg1, const char* strArg2,
                 dslib::KbxRunStatus* status) {
  RunOutcome o = guardedRun([&] {
    RunOutcome printed;
    printed.code = printModel(learner, strArg1 ? strArg1 : "", strArg2 ? strArg2 : "");
    return printed;
  });
  if (lngArgs) lngArgs[0] = 0;
  if (!status) return;
  if (!o.message.empty()) status->put_message(o.message.c_str());
  status->set_result(o.code);
}

void learnExport(Learner learner, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                 const char* label) {
  runExport([learner](const std::string& p, std::unique_ptr<DataSheet> in) { return learn(learner, p, std::move(in)); },
            lngArgs, strArg1, status, label);
}

void predictExport(Learner learner, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                   const char* label) {
  runExport(
      [learner](const std::string& p, std::unique_ptr<DataSheet> in) { return predict(learner, p, std::move(in)); },
      lngArgs, strArg1, status, label);
}

void predictExportWith(const Scorer& scorer, intptr_t* lngArgs, const char* strArg1, dslib::KbxRunStatus* status,
                       const char* label) {
  runExport([&scorer](const std::string& p,
                      std::unique_ptr<DataSheet> in) { return predictWith(scorer, p, std::move(in)); },
            lngArgs, strArg1, status, label);
}

}  // namespace learnkit
