#include "outside/learnkit/LinearSvm.h"

#include <linear.h>
#include <stdlib.h>


#include "outside/learnkit/ModelText.h"
#include "outside/learnkit/OwnSymbols.h"
#include "outside/learnkit/RunSteps.h"

namespace learnkit {
namespace {

// liblinear's printing: nothing is printed; the solver prints every few
// passes, which is where a stop request can be seen.
void quiet(const char*) { runStep(10); }

// liblinear opened with its own symbols first: its calls have plain names
// (train, predict) that another library of the process may export too.
struct LibLinear {
  decltype(&::train) train = nullptr;
  decltype(&::check_parameter) checkParameter = nullptr;
  decltype(&::free_and_destroy_model) freeModel = nullptr;
  decltype(&::set_print_string_function) setPrint = nullptr;
  bool ok = false;

  static const LibLinear& get() {
    static const LibLinear lib = [] {
      LibLinear l;
      void* h = openOwnSymbols({"liblinear.so.4", "liblinear.so"});
      if (!h) return l;
      bindSymbol(h, l.train, "train");
      bindSymbol(h, l.checkParameter, "check_parameter");
      bindSymbol(h, l.freeModel, "free_and_destroy_model");
      bindSymbol(h, l.setPrint, "set_print_string_function");
      l.ok = l.train && l.checkParameter && l.freeModel && l.setPrint;
      return l;
    }();
    return lib;
  }
};

// The solver visits the rows in an order drawn from the C library's
// generator.  It draws from a state of its own seeded alike every time, so
// that the same rows give the same model, and the process's sequence goes
// on afterwards as if nothing had drawn from it.
class OwnRandomState {
 public:
  OwnRandomState() : previous_(::initstate(1, state_, sizeof state_)) {}
  ~OwnRandomState() { ::setstate(previous_); }
  OwnRandomState(const OwnRandomState&) = delete;
  OwnRandomState& operator=(const OwnRandomState&) = delete;

 private:
  char state_[128] = {};
  char* previous_;
};

// Rows as liblinear nodes: indices from 1, zeros left out, the constant
// column last, -1 ending each row.
struct Nodes {
  std::vector<feature_node> all;
  std::vector<size_t> start;
  explicit Nodes(const Dataset& d) {
    for (int r = 0; r < d.rows; ++r) {
      start.push_back(all.size());
      for (int c = 0; c < d.cols; ++c)
        if (const double v = d.at(r, c); v != 0) all.push_back({c + 1, v});
      all.push_back({d.cols + 1, kInterceptColumn});
      all.push_back({-1, 0});
    }
  }
  feature_node* row(int r) { return &all[start[r]]; }
};

// One decision function: the columns' weights and the intercept.
struct Decision {
  std::vector<double> w;
  double b = 0;
};

// Trains one decision function on the rows; positive labels (+1) on the
// decision's positive side.  "" or the reason.
std::string trainOne(const LibLinear& lib, std::vector<feature_node*>& rows, std::vector<double>& labels, int cols,
                     const SvmSettings& s, const std::vector<double>& sideWeights, Decision& out) {
  problem prob{};
  prob.l = static_cast<int>(rows.size());
  prob.n = cols + 1;
  prob.y = labels.data();
  prob.x = rows.data();
  prob.bias = kInterceptColumn;
  parameter param{};
  param.solver_type = L2R_L1LOSS_SVC_DUAL;
  param.eps = kLinearTolerance;
  param.C = s.slack;
  int sideLabels[2] = {1, -1};
  std::vector<double> weights = sideWeights;
  param.nr_weight = static_cast<int>(weights.size());
  param.weight_label = weights.empty() ? nullptr : sideLabels;
  param.weight = weights.empty() ? nullptr : weights.data();
  if (const char* why = lib.checkParameter(&prob, &param)) return why;
  model* m = nullptr;
  {
    OwnRandomState seeded;
    m = lib.train(&prob, &param);
  }
  if (!m) return "モデルを作れません。";
  // Two classes give one weight vector, for the first label the solver met.
  const double sign = m->nr_class == 2 && m->label[0] == -1 ? -1 : 1;
  out.w.assign(cols, 0.0);
  for (int c = 0; c < cols && m->nr_class <= 2; ++c) out.w[c] = sign * m->w[c];
  out.b = m->nr_class <= 2 ? sign * m->w[cols] * kInterceptColumn : 0;
  lib.freeModel(&m);
  return "";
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
  const LibLinear& lib = LibLinear::get();
  if (!lib.ok) return "liblinearを読み込めません。";
  lib.setPrint(quiet);
  runStep(5);
  Nodes nodes(data);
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
      std::vector<feature_node*> rows;
      std::vector<double> sides;
      for (int r : used) {
        const int k = static_cast<int>(data.y[r]);
        if (k == labels[i] || k == labels[j]) rows.push_back(nodes.row(r)), sides.push_back(k == labels[i] ? 1 : -1);
      }
      std::vector<double> sideWeights;
      if (!classWeights.empty()) sideWeights = {classWeights[labels[i]], classWeights[labels[j]]};
      Decision d;
      if (std::string why = trainOne(lib, rows, sides, data.cols, settings, sideWeights, d);
          !why.empty())
        return why;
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
