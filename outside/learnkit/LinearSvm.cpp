#include "outside/learnkit/LinearSvm.h"

#include "outside/learnkit/HingeDual.h"
#include "outside/learnkit/ModelText.h"
#include "outside/learnkit/RunSteps.h"

namespace learnkit {
namespace {

// One decision function: the columns' weights and the intercept.
struct Decision {
  std::vector<double> w;
  double b = 0;
};

// Trains one decision function on the rows of both sides (+1 on the
// decision's positive side), C of each side scaled by its weight (none:
// empty).  The solver meets the positive side's rows first, each side's in
// the order given, as liblinear orders two classes of labels +1 and -1.
Decision trainOne(const Dataset& data, const std::vector<int>& rows, const std::vector<signed char>& sides,
                  const SvmSettings& s, const std::vector<double>& sideWeights) {
  HingeProblem p;
  p.cols = data.cols + 1;
  p.tolerance = kLinearTolerance;
  p.cPositive = sideWeights.empty() ? s.slack : s.slack * sideWeights[0];
  p.cNegative = sideWeights.empty() ? s.slack : s.slack * sideWeights[1];
  p.x.reserve(rows.size() * static_cast<size_t>(p.cols));
  for (const signed char side : {1, -1})
    for (size_t k = 0; k < rows.size(); ++k) {
      if (sides[k] != side) continue;
      for (int c = 0; c < data.cols; ++c) p.x.push_back(data.at(rows[k], c));
      p.x.push_back(kInterceptColumn);
      p.side.push_back(side);
      ++p.rows;
    }
  const HingeSolution solved = hingeDualDescent(p, [] { runStep(10); });
  Decision out;
  out.w.assign(solved.w.begin(), solved.w.begin() + data.cols);
  out.b = solved.w[data.cols] * kInterceptColumn;
  return out;
}

// A support vector line: its coefficients, then the weights as index:value
// pairs (zeros left out, as libsvm writes them).
std::string vectorLine(const std::vector<double>& coefficients, const std::vector<double>& w) {
  std::string line;
  for (double c : coefficients) line += number(c) + ' ';
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i] != 0) line += std::to_string(i + 1) + ':' + number(w[i]) + ' ';
  line += '\n';
  return line;
}

}  // namespace

std::string linearSvmTrain(const Dataset& data, const SvmSettings& settings, const std::vector<double>& classWeights,
                           std::string& libsvmText) {
  runStep(5);
  std::vector<int> used;
  for (int r = 0; r < data.rows; ++r)
    if (data.w[r] > 0) used.push_back(r);  // a class weighted 0 is left out

  // The classes in the order the rows first name them, as libsvm orders them.
  std::vector<int> labels;
  std::vector<int> position(classWeights.size(), -1);
  for (int r : used) {
    const int k = static_cast<int>(data.y[r]);
    if (k >= static_cast<int>(position.size())) position.resize(k + 1, -1);
    if (position[k] < 0) position[k] = static_cast<int>(labels.size()), labels.push_back(k);
  }
  const int K = static_cast<int>(labels.size());
  // One decision function per pair of classes, the first of the pair on its
  // positive side; each is kept as a support vector of the first class with
  // coefficient 1 for that pair (0 for the others).
  std::string rho = "rho", vectors, labelLine = "label", counts = "nr_sv";
  int pair = 0;
  for (int i = 0; i < K; ++i) {
    labelLine += ' ' + std::to_string(labels[i]);
    counts += ' ' + std::to_string(K - 1 - i);
    for (int j = i + 1; j < K; ++j, ++pair) {
      std::vector<int> rows;
      std::vector<signed char> sides;
      for (int r : used) {
        const int k = static_cast<int>(data.y[r]);
        if (k == labels[i] || k == labels[j]) rows.push_back(r), sides.push_back(k == labels[i] ? 1 : -1);
      }
      std::vector<double> sideWeights;
      if (!classWeights.empty()) sideWeights = {classWeights[labels[i]], classWeights[labels[j]]};
      const Decision d = trainOne(data, rows, sides, settings, sideWeights);
      rho += ' ' + number(-d.b);
      std::vector<double> coefficients(K - 1, 0.0);
      coefficients[j - 1] = 1;
      vectors += vectorLine(coefficients, d.w);
      runStep(10, 75, pair + 1, K * (K - 1) / 2);
    }
  }
  libsvmText = "svm_type c_svc\nkernel_type linear\nnr_class " + std::to_string(K) + "\ntotal_sv " + std::to_string(K * (K - 1) / 2) + "\n" + rho +
               "\n" + labelLine + "\n" + counts + "\nSV\n" + vectors;
  return "";
}

}  // namespace learnkit
