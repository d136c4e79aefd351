/*
 * Implements the learners behind LearnerFactory: nearest neighbours, two networks and three forms
 * of support vector machine. Learning checks the settings first, then trains on the prepared rows,
 * writes the model file and scores those same rows. Scoring reads a model file, fits the sheet's
 * rows to the encoder stored in it and applies the model. The learner objects keep no state
 * between calls; everything passes through the Training, Dataset and score arguments. A reason
 * left in the scoring call's last argument with a zero result means that the model was read but
 * the rows could not be scored.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <optional>

#include "outside/learnkit/Knn.h"
#include "outside/learnkit/LearnKeys.h"
#include "outside/learnkit/LearnerFactory.h"
#include "outside/learnkit/Network.h"
#include "outside/learnkit/Rbfn.h"
#include "outside/learnkit/Svm.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace learnkit {

using dslib::DataSheet;

namespace {

// A whole number entry; nullopt when it is not one.
std::optional<long> wholeEntry(const LearnSpec& spec, const std::string& name) {
  const std::string v = spec.value(name);
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  // The parse must use up the whole text: "12" gives 12, while "12a" and "1.5" stop early and are
  // refused. Empty text needs its own test, because there the end pointer also stands on the
  // terminator.
  if (v.empty() || *end) return std::nullopt;
  return n;
}

std::optional<double> numberEntry(const LearnSpec& spec, const std::string& name) {
  const std::string v = spec.value(name);
  char* end = nullptr;
  const double d = std::strtod(v.c_str(), &end);
  // Besides trailing text this refuses "nan", "inf" and values too large for a double, such as
  // 1e400, which strtod turns into infinity. Callers then need to check only the range.
  if (v.empty() || *end || !std::isfinite(d)) return std::nullopt;
  return d;
}

// The clock counts in seconds, so two calls in one run may give different seeds; a learner that
// needs the seed twice has to keep it. Text without leading digits gives 0.
uint32_t seedOf(const LearnSpec& spec) {
  const std::string v = spec.value(keys::kSeed, keys::kSeedAuto);
  if (v == keys::kSeedAuto) return static_cast<uint32_t>(std::time(nullptr));
  return static_cast<uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
}

// The network settings common to both networks; "" or the reason.
std::string networkSettings(const LearnSpec& spec, const TargetInfo& target, Network& net, int& maxIter) {
  // The settings are all read before the first check, and the network is changed only when all
  // have passed. Only the objective, decay and output count are set; inputs and hidden units are
  // left to the caller.
  auto objective = objectiveOf(spec.value(keys::kObjective));
  auto decay = numberEntry(spec, keys::kWeightDecay);
  auto iterations = wholeEntry(spec, keys::kMaxIterations);
  if (!objective) return "目的関数が正しくありません。";
  if (!decay || *decay < 0) return "WeightDecayが正しくありません。";
  if (!iterations || *iterations < 1) return "繰り返し最大数が正しくありません。";
  // The Softmax objectives are accepted only for a class target, since a numeric one has a single
  // output.
  if (!target.isClass() &&
      (*objective == Objective::SoftmaxBinomial || *objective == Objective::SoftmaxMultinomial))
    return "数値の目的変数にはSoftmaxの目的関数を使えません。";
  net.objective = *objective;
  net.decay = *decay;
  net.outputs = target.isClass() ? static_cast<int>(target.classes.size()) : 1;
  maxIter = static_cast<int>(*iterations);
  return "";
}

// Whether a network of that many hidden units fits the memory setting: the
// minimiser keeps about sixteen vectors of the weights.
bool fitsMemory(long hidden, int inputs, int outputs, int64_t memoryMB) {
  // Each unit has one weight per input plus one more. With 4 inputs, 10 hidden units and 3 outputs
  // that is 10 * 5 + 3 * 11 = 83, or 3 * 5 = 15 without a hidden layer. The sum is done in double
  // so that a huge unit count cannot overflow it.
  const double weights = hidden > 0 ? static_cast<double>(hidden) * (inputs + 1) + static_cast<double>(outputs) * (hidden + 1)
                                    : static_cast<double>(outputs) * (inputs + 1);
  const double budget = static_cast<double>(DataSheet::budget_bytes(memoryMB > 0 ? memoryMB : 500));
  // The 83 weights of that example need 83 * 8 * 16 = 10624 bytes. The first test also keeps the
  // weight count within an int.
  return weights < static_cast<double>(std::numeric_limits<int>::max()) && weights * sizeof(double) * 16 <= budget;
}

// The outputs of a network that scores the target: one per class, or the value.
int outputsFor(const TargetInfo& target) {
  // Lets a model file be checked against its own header: the stored network must have as many
  // outputs as the stored target calls for.
  return target.isClass() ? static_cast<int>(target.classes.size()) : 1;
}

RunOutcome parameterFailure(const std::string& why) { return failure(dslib::kResultParameterContent, why); }
RunOutcome modelNotWritten() { return failure(dslib::kResultOutputWrite, "モデルを書き込めません。"); }

// There is no training step as such: the model is the training rows themselves with k and the
// distance, so the model file grows with the data.
class KnnLearner final : public LearnerAlgorithm {
 public:
  Learner learner() const override { return Learner::Knn; }
  std::string kindLine() const override { return "KNN"; }

  RunOutcome learn(Training& t, Scores& scores) const override {
    KnnModel m;
    m.header = t.header;
    m.header.kind = kindLine();
    auto k = wholeEntry(t.spec, keys::kK);
    if (!k || *k < 1) return parameterFailure("k値が正しくありません。");
    m.k = static_cast<int>(*k);
    const std::string distance = t.spec.value(keys::kDistance, "Manhattan");
    if (distance != "Manhattan" && distance != "Euclid") return parameterFailure("距離関数が正しくありません。");
    m.euclid = distance == "Euclid";
    // The rows are copied, not moved, because they are scored below and the run still needs them
    // to spread the scores.
    m.train = t.data;
    if (!writeKnnModel(t.spec.modelPath, m)) return modelNotWritten();
    knnScore(m, t.data, scores);
    return {};
  }

  int score(const std::string& modelPath, DataSheet& sheet, Dataset& data, ScoredRows& out,
            std::string& why) const override {
    KnnModel m;
    if (!readKnnModel(modelPath, m)) return dslib::kResultParameterRead;
    out.target = m.header.target;
    // The target is copied out of the model first because the rows are built against it. Scoring
    // is skipped when a reason comes back, leaving the scores empty.
    why = buildScoring(sheet, out.target, m.header.encoder, data, out.actual);
    if (why.empty()) knnScore(m, data, out.scores);
    return 0;
  }
};

// A network with an optional hidden layer; zero hidden units is a valid setting and connects the
// inputs straight to the outputs.
class NetworkLearner final : public LearnerAlgorithm {
 public:
  Learner learner() const override { return Learner::Nnet; }
  std::string kindLine() const override { return "NeuralNetwork"; }

  RunOutcome learn(Training& t, Scores& scores) const override {
    const TargetInfo& target = t.header.target;
    Network net;
    int maxIter = 0;
    auto hidden = wholeEntry(t.spec, keys::kHiddenUnits);
    if (!hidden || *hidden < 0) return parameterFailure("隠れ層のユニット数が正しくありません。");
    std::string why = networkSettings(t.spec, target, net, maxIter);
    if (!why.empty()) return parameterFailure(why);
    // This has to follow networkSettings, which sets the output count used here, and come before
    // initWeights, so that an oversized network is refused before its weights are made.
    if (!fitsMemory(*hidden, t.data.cols, net.outputs, t.spec.memoryMB))
      return parameterFailure("隠れ層のユニット数が多すぎます。");
    net.inputs = t.data.cols;
    // The narrowing keeps the value: the memory check has already held the weight count, which is
    // larger than the number of hidden units, below the int limit.
    net.hidden = static_cast<int>(*hidden);
    initWeights(net, seedOf(t.spec));
    trainNetwork(net, t.data, networkTargets(target, t.data), maxIter);
    std::ofstream out(t.spec.modelPath, std::ios::binary);
    ModelHeader h = t.header;
    h.kind = kindLine();
    writeHeader(out, h);
    writeNetwork(out, net);
    // A stream that failed to open ignores the writes and stays failed, so this one test covers
    // the opening as well.
    if (!out) return modelNotWritten();
    networkScore(net, target, t.data, scores);
    return {};
  }

  int score(const std::string& modelPath, DataSheet& sheet, Dataset& data, ScoredRows& out,
            std::string& why) const override {
    std::ifstream in(modelPath, std::ios::binary);
    ModelHeader h;
    Network net;
    // The tests run from left to right on one stream, so the header is read before the weights.
    // The sizes are then compared, because the weights are applied to rows as wide as the encoder
    // makes them.
    if (!in || !readHeader(in, h) || h.kind != kindLine() || !readNetwork(in, net) ||
        net.inputs != h.encoder.width() || net.outputs != outputsFor(h.target))
      return dslib::kResultParameterRead;
    out.target = h.target;
    why = buildScoring(sheet, out.target, h.encoder, data, out.actual);
    if (why.empty()) networkScore(net, out.target, data, out.scores);
    return 0;
  }
};

// Works in two stages: k-means places the centres, then a network without a hidden layer is
// trained on each row's responses to them. Only that second network uses the objective and decay
// settings.
class RbfnLearner final : public LearnerAlgorithm {
 public:
  Learner learner() const override { return Learner::Rbfn; }
  std::string kindLine() const override { return "RBFN"; }

  RunOutcome learn(Training& t, Scores& scores) const override {
    const TargetInfo& target = t.header.target;
    RbfnModel m;
    m.header = t.header;
    m.header.kind = kindLine();
    int maxIter = 0;
    std::string why = networkSettings(t.spec, target, m.out, maxIter);
    if (!why.empty()) return parameterFailure(why);
    auto coefficient = numberEntry(t.spec, keys::kCoefficient);
    if (!coefficient || *coefficient <= 0) return parameterFailure("係数が正しくありません。");
    // Taken once and used for both the clustering and the weights, so that an automatic seed is
    // the same in both places.
    const uint32_t seed = seedOf(t.spec);
    m.coefficient = *coefficient;
    m.dims = t.data.cols;
    m.units = rbfnUnitCount(t.data.rows);
    m.centres = kMeans(t.data, m.units, maxIter, seed);
    // The unit count is taken again from what the clustering returned: 20 values with 4 dims make
    // 5 units, whatever number was asked for. The widths, the features and the output network's
    // inputs all depend on this final count.
    m.units = static_cast<int>(m.centres.size() / m.dims);
    rbfnWidths(m);
    const Dataset features = rbfnFeatures(m, t.data);
    m.out.inputs = m.units;
    m.out.hidden = 0;
    initWeights(m.out, seed);
    // The network sees the features, one column per unit, and not the original columns; scoring
    // below must use the same features.
    trainNetwork(m.out, features, networkTargets(target, features), maxIter);
    if (!writeRbfnModel(t.spec.modelPath, m)) return modelNotWritten();
    networkScore(m.out, target, features, scores);
    return {};
  }

  int score(const std::string& modelPath, DataSheet& sheet, Dataset& data, ScoredRows& out,
            std::string& why) const override {
    RbfnModel m;
    if (!readRbfnModel(modelPath, m) || m.out.outputs != outputsFor(m.header.target))
      return dslib::kResultParameterRead;
    out.target = m.header.target;
    why = buildScoring(sheet, out.target, m.header.encoder, data, out.actual);
    // New rows go through the stored centres and widths first, as the training rows did, to give
    // the columns the output network expects.
    if (why.empty()) networkScore(m.out, out.target, rbfnFeatures(m, data), out.scores);
    return 0;
  }
};

// Two classes, several classes through the decision DAG, or regression.
class SvmLearner final : public LearnerAlgorithm {
 public:
  // The kind selects the training method and the kind line, while the learner value only
  // identifies the object. The factory passes them in matching pairs.
  SvmLearner(Learner learner, SvmKind kind) : learner_(learner), kind_(kind) {}
  Learner learner() const override { return learner_; }
  std::string kindLine() const override { return svmKindLine(kind_); }

  RunOutcome learn(Training& t, Scores& scores) const override {
    const TargetInfo& target = t.header.target;
    if (t.spec.weighting == Weighting::Column) return parameterFailure("SVMでは列指定の重み付けは使えません。");
    // Both sides are true for regression on classes, and both are false for classification on a
    // number; either mismatch is refused.
    if ((kind_ == SvmKind::Regression) == target.isClass())
      return parameterFailure("目的変数の型が分析方法に合いません。");
    if (kind_ == SvmKind::Binary && target.classes.size() != 2)
      return parameterFailure("目的変数のカテゴリが2種類ではありません。");
    // Two classes are enough here, so a two-class target can be learnt by this form as well as by
    // the binary one, which takes exactly two.
    if (kind_ == SvmKind::Dag && target.classes.size() < 2)
      return parameterFailure("目的変数のカテゴリが1種類のデータでは分析が出来ません.");
    SvmSettings settings;
    settings.kernel = t.spec.value(keys::kKernel, "Linear");
    auto kp = numberEntry(t.spec, keys::kKernelParameter);
    auto slack = numberEntry(t.spec, keys::kSlack);
    auto precision = numberEntry(t.spec, keys::kPrecision);
    if (settings.kernel != "Linear" && settings.kernel != "Gaussian" && settings.kernel != "Polynomial" &&
        settings.kernel != "Sigmoid")
      return parameterFailure("Kernel関数が正しくありません。");
    // The linear kernel takes no parameter, so a missing entry is accepted there and the default
    // in the settings stays. Slack and precision are required for all three forms, classification
    // included.
    if (settings.kernel != "Linear" && (!kp || *kp <= 0))
      return parameterFailure("Kernel関数のパラメータが正しくありません。");
    if (!slack || *slack <= 0) return parameterFailure("Slack変数の係数が正しくありません。");
    if (!precision || *precision <= 0) return parameterFailure("回帰分析の精度が正しくありません。");
    if (kp) settings.kernelParameter = *kp;
    settings.slack = *slack;
    settings.precision = *precision;
    // Half the run's memory setting caches kernel values, which spares
    // computing them again (the solution does not depend on it).
    settings.cacheMB = std::max(100.0, (t.spec.memoryMB > 0 ? t.spec.memoryMB : 500) / 2.0);
    std::vector<double> classWeights;
    if (t.spec.weighting == Weighting::Class && target.isClass()) {
      // Classes without an entry keep weight 1, and entries naming a class the target does not
      // have are skipped. With any other weighting the vector stays empty.
      classWeights.assign(target.classes.size(), 1.0);
      for (const auto& [name, w] : t.spec.classWeights)
        if (int k = target.classIndex(name); k >= 0) classWeights[k] = w;
      // Without this reset the class weights could count twice, once in the rows and once in the
      // penalty. It changes the run's own rows, so later steps see weights of 1 too.
      std::fill(t.data.w.begin(), t.data.w.end(), 1.0);  // the weights act through C
    }
    SvmModel m;
    m.header = t.header;
    std::string why = svmTrain(t.data, kind_, settings, classWeights, m);
    if (!why.empty()) return parameterFailure(why);
    if (!writeSvmModel(t.spec.modelPath, m)) return modelNotWritten();
    // The model file is already written at this point, so a failure here reports the scoring
    // problem but leaves the file in place.
    why = svmScore(m, t.data, scores);
    if (!why.empty()) return failure(dslib::kResultOutputWrite, why);
    return {};
  }

  int score(const std::string& modelPath, DataSheet& sheet, Dataset& data, ScoredRows& out,
            std::string& why) const override {
    SvmModel m;
    if (!readSvmModel(modelPath, m)) return dslib::kResultParameterRead;
    out.target = m.header.target;
    why = buildScoring(sheet, out.target, m.header.encoder, data, out.actual);
    // The reason may come from fitting the rows or from the scoring itself; the caller treats both
    // as a sheet that does not suit the model.
    if (why.empty()) why = svmScore(m, data, out.scores);
    return 0;
  }

 private:
  Learner learner_;
  SvmKind kind_;
};

// The list that the search by kind line walks. A new learner needs an entry here as well as a case
// in the switch, or its model files will not be recognised.
constexpr Learner kEveryLearner[] = {Learner::Knn, Learner::Nnet, Learner::Rbfn,
                                     Learner::Svm, Learner::DagSvm, Learner::Svr};

}  // namespace

// Callers use the result without a null test, so each enumerator needs its case; null is left for
// values outside the enumeration.
std::unique_ptr<LearnerAlgorithm> LearnerFactory::create(Learner learner) {
  switch (learner) {
    case Learner::Knn: return std::make_unique<KnnLearner>();
    case Learner::Nnet: return std::make_unique<NetworkLearner>();
    case Learner::Rbfn: return std::make_unique<RbfnLearner>();
    case Learner::Svm: return std::make_unique<SvmLearner>(learner, SvmKind::Binary);
    case Learner::DagSvm: return std::make_unique<SvmLearner>(learner, SvmKind::Dag);
    case Learner::Svr: return std::make_unique<SvmLearner>(learner, SvmKind::Regression);
  }
  return nullptr;
}

// Builds each learner in turn and asks for its line, so the text is defined in one place: "RBFN"
// passes over the first two and stops at the third.
std::unique_ptr<LearnerAlgorithm> LearnerFactory::create(const std::string& kindLine) {
  for (Learner learner : kEveryLearner)
    if (auto a = create(learner); a->kindLine() == kindLine) return a;
  return nullptr;
}

}  // namespace learnkit
