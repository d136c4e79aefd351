/*
 * Holds a small feed-forward network in one flat weight vector and trains, scores, saves and lists
 * it. Training gives that vector to a GSL minimiser, whose callbacks share a Problem that
 * remembers the last loss and gradient computed by NetworkLoss. forward, isBias, weightCount,
 * readNetwork and printNetwork depend on the same weight layout, so a change of layout has to
 * reach each of them. The layer sizes must be set before initWeights sizes the vector, and
 * trainNetwork takes the number of unknowns from that vector.
 */
#include "outside/learnkit/Network.h"
#include "outside/learnkit/NetworkLoss.h"
#include "outside/learnkit/RunSteps.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multimin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <istream>
#include <ostream>

#include "platform/CRand.h"

namespace learnkit {

namespace {

// The state behind the params pointer of the GSL callbacks. work is borrowed and must outlive the
// minimisation. trainNetwork fills the fields by position, so their order matters.
struct Problem {
  NetworkLoss* work;
  // The last point evaluated with its loss and gradient: the minimiser asks
  // for the gradient at the point whose loss it has just been given.
  std::vector<double> at, grad;
  double loss = 0;
  bool known = false;
};

// Evaluates the loss and gradient at v, or takes them from the last evaluation
// at the same point.
void evaluate(Problem& pr, const gsl_vector* v) {
  // The size is compared first, which keeps the loop inside the stored point. The match is exact:
  // a coordinate differing in its last bit leads to a new evaluation.
  bool same = pr.known && pr.at.size() == v->size;
  for (size_t i = 0; same && i < v->size; ++i) same = pr.at[i] == gsl_vector_get(v, i);
  if (same) return;
  pr.at.resize(v->size);
  for (size_t i = 0; i < v->size; ++i) pr.at[i] = gsl_vector_get(v, i);
  // Until the evaluation returns, at holds the new point but loss and grad the old results.
  // Clearing known keeps an exception in between from passing the old results off as the new
  // point's.
  pr.known = false;
  pr.loss = pr.work->evaluate(pr.at, &pr.grad);
  pr.known = true;
}

// Computes the gradient along with the loss; a call of gslDf at the same point then finds it
// ready.
double gslF(const gsl_vector* v, void* p) {
  auto* pr = static_cast<Problem*>(p);
  evaluate(*pr, v);
  return pr->loss;
}

void gslFdf(const gsl_vector* v, void* p, double* f, gsl_vector* g) {
  auto* pr = static_cast<Problem*>(p);
  evaluate(*pr, v);
  *f = pr->loss;
  for (size_t i = 0; i < pr->grad.size(); ++i) gsl_vector_set(g, i, pr->grad[i]);
}

void gslDf(const gsl_vector* v, void* p, gsl_vector* g) {
  double f = 0;
  gslFdf(v, p, &f, g);
}

}  // namespace

// These spellings are also what writeNetwork stores and readNetwork looks up, so they must agree
// with objectiveName to the letter, or a saved model no longer loads.
std::optional<Objective> objectiveOf(const std::string& name) {
  if (name == "Linear-Sum of Square") return Objective::LinearSSE;
  if (name == "Sigmoid-Sum of Square") return Objective::SigmoidSSE;
  if (name == "Sigmoid-Binomial") return Objective::SigmoidBinomial;
  if (name == "Softmax-Binomial") return Objective::SoftmaxBinomial;
  if (name == "Softmax-Multinomial") return Objective::SoftmaxMultinomial;
  return std::nullopt;
}

std::string objectiveName(Objective o) {
  switch (o) {
    case Objective::LinearSSE: return "Linear-Sum of Square";
    case Objective::SigmoidSSE: return "Sigmoid-Sum of Square";
    case Objective::SigmoidBinomial: return "Sigmoid-Binomial";
    case Objective::SoftmaxBinomial: return "Softmax-Binomial";
    case Objective::SoftmaxMultinomial: return "Softmax-Multinomial";
  }
  return "";
}

// Each unit has one weight more than its sources, for the bias. With 3 inputs, 2 hidden units and
// 1 output that is 2 * 4 + 1 * 3 = 11; without hidden units it is 1 * 4 = 4.
int Network::weightCount() const {
  return hidden > 0 ? hidden * (inputs + 1) + outputs * (hidden + 1) : outputs * (inputs + 1);
}

// A bias opens each unit's block. With 3 inputs, 2 hidden units and 1 output the biases are at 0
// and 4 in the hidden part and at 8, where the output part starts.
bool Network::isBias(int index) const {
  if (hidden > 0) {
    const int hiddenPart = hidden * (inputs + 1);
    if (index < hiddenPart) return index % (inputs + 1) == 0;
    return (index - hiddenPart) % (hidden + 1) == 0;
  }
  return index % (inputs + 1) == 0;
}

// out needs room for the outputs and h for the hidden units; h is left untouched when there are
// none. The output layer reads from src, which is the row itself or the hidden activations, so one
// loop serves both shapes.
void Network::forward(const std::vector<double>& wt, const double* x, double* out, double* h) const {
  const double* src = x;
  int srcN = inputs;
  const double* wo = wt.data();
  if (hidden > 0) {
    for (int j = 0; j < hidden; ++j) {
      const double* wj = wt.data() + j * (inputs + 1);
      double a = wj[0];
      for (int i = 0; i < inputs; ++i) a += wj[i + 1] * x[i];
      h[j] = logistic(a);
    }
    src = h;
    srcN = hidden;
    wo = wt.data() + hidden * (inputs + 1);
  }
  for (int k = 0; k < outputs; ++k) {
    const double* wk = wo + k * (srcN + 1);
    double a = wk[0];
    for (int i = 0; i < srcN; ++i) a += wk[i + 1] * src[i];
    out[k] = a;
  }
  if (sigmoidOut(objective)) {
    for (int k = 0; k < outputs; ++k) out[k] = logistic(out[k]);
  } else if (softmaxOut(objective)) {
    // Subtracting the largest activation leaves the softmax ratios unchanged and keeps exp from
    // overflowing. Activations 1000 and 1000 become 0 and 0, then 1 and 1, and after division by
    // the sum 2 they are 0.5 each, while exp(1000) would be infinite.
    const double m = *std::max_element(out, out + outputs);
    double sum = 0;
    for (int k = 0; k < outputs; ++k) {
      const double a = out[k] - m;
      sum += (out[k] = a == 0 ? 1.0 : std::exp(a));  // exp(0) is exactly 1
    }
    for (int k = 0; k < outputs; ++k) out[k] /= sum;
  }
}

double Network::loss(const std::vector<double>& wt, const Dataset& data, const std::vector<double>& targets,
                     std::vector<double>* grad) const {
  // Builds the working object for this single call; trainNetwork keeps one for its whole run.
  return NetworkLoss(*this, data, targets, false).evaluate(wt, grad);
}

void initWeights(Network& net, uint32_t seed) {
  platform::CRand rng(seed);
  net.w.resize(net.weightCount());
  // The draw is scaled to 0..1, then shifted and stretched: 0 gives -0.7 and the largest draw 0.7.
  // One draw is taken per weight in layout order, so the same seed and layer sizes give the same
  // start.
  for (double& v : net.w) v = (static_cast<double>(rng.next()) / platform::kCRandMax - 0.5) * 1.4;
}

double trainNetwork(Network& net, const Dataset& data, const std::vector<double>& targets, int maxIter,
                    int* iterations) {
  const size_t W = net.w.size();
  NetworkLoss work(net, data, targets, true);
  Problem problem{&work, {}, {}, 0, false};
  gsl_multimin_function_fdf fdf;
  fdf.n = W;
  fdf.f = gslF;
  fdf.df = gslDf;
  fdf.fdf = gslFdf;
  fdf.params = &problem;
  gsl_vector* start = gsl_vector_alloc(W);
  for (size_t i = 0; i < W; ++i) gsl_vector_set(start, i, net.w[i]);
  // GSL's default handler aborts the program on an error. With it off, a failed iteration comes
  // back as a status that ends the round. The setting is global to the library, so the old handler
  // is put back before returning.
  gsl_error_handler_t* old = gsl_set_error_handler_off();
  gsl_multimin_fdfminimizer* s = gsl_multimin_fdfminimizer_alloc(gsl_multimin_fdfminimizer_vector_bfgs2, W);
  // A line search that makes no more progress restarts the method from where
  // it stands (with a short first step), while iterations remain.
  int used = 0;
  bool converged = false;
  for (int round = 0; round < 4 && used < maxIter; ++round) {
    // Setting the minimiser again also discards the curvature BFGS has built up, so a new round
    // begins along the plain gradient.
    gsl_multimin_fdfminimizer_set(s, &fdf, start, round == 0 ? 0.1 : 1e-3, 0.1);
    // used carries on across the rounds, so maxIter limits them together. An iteration that fails
    // leaves the loop before being counted.
    for (; used < maxIter; ++used) {
      runStep(5, 80, used, maxIter);
      if (gsl_multimin_fdfminimizer_iterate(s) != GSL_SUCCESS) break;
      const double f = gsl_multimin_fdfminimizer_minimum(s);
      // The limit grows with the loss, as rounding in the gradient does: for a loss of 999 the
      // gradient's norm must fall below 1e-9.
      if (gsl_multimin_test_gradient(gsl_multimin_fdfminimizer_gradient(s), 1e-12 * (1 + std::fabs(f))) ==
          GSL_SUCCESS) {
        converged = true;
        break;
      }
    }
    // The next round starts from this copy, the point the failed search left behind.
    gsl_vector_memcpy(start, gsl_multimin_fdfminimizer_x(s));
    if (converged) break;
  }
  // This vector belongs to the minimiser, so the weights and the loss are taken out before it is
  // freed.
  const gsl_vector* best = gsl_multimin_fdfminimizer_x(s);
  for (size_t i = 0; i < W; ++i) net.w[i] = gsl_vector_get(best, i);
  const double f = gsl_multimin_fdfminimizer_minimum(s);
  gsl_multimin_fdfminimizer_free(s);
  gsl_vector_free(start);
  gsl_set_error_handler(old);
  if (iterations) *iterations = used + (converged ? 1 : 0);  // the converging one breaks before its count
  return f;
}

std::vector<double> networkTargets(const TargetInfo& target, const Dataset& data) {
  if (!target.isClass()) return data.y;
  const size_t K = target.classes.size();
  std::vector<double> t(static_cast<size_t>(data.rows) * K, 0.0);
  for (int r = 0; r < data.rows; ++r) {
    const int k = static_cast<int>(data.y[r]);
    // The table is stored row by row: with 3 classes, row 2 of class 1 sets t[2 * 3 + 1] = t[7]. A
    // row with a negative class keeps zeros throughout.
    if (k >= 0) t[r * K + k] = 1.0;
  }
  return t;
}

void networkScore(const Network& net, const TargetInfo& target, const Dataset& data, Scores& s) {
  // Clearing first leaves the vectors of the other kind of target empty, whatever the caller
  // passed in.
  s = Scores{};
  std::vector<double> y(net.outputs), h(std::max(net.hidden, 1));
  const int K = net.outputs;
  if (target.isClass()) {
    s.predicted.resize(data.rows);
    s.confidence.resize(data.rows);
    s.perClass.resize(static_cast<size_t>(data.rows) * K);
  } else {
    s.value.resize(data.rows);
  }
  for (int r = 0; r < data.rows; ++r) {
    if (r % 1024 == 0) runStep(80, 95, r, data.rows);
    // The row is passed as a bare pointer, so data.cols must equal net.inputs.
    net.forward(net.w, &data.x[static_cast<size_t>(r) * data.cols], y.data(), h.data());
    if (target.isClass()) {
      // On a tie max_element returns the first, so the lower class index wins.
      const int best = static_cast<int>(std::max_element(y.begin(), y.end()) - y.begin());
      s.predicted[r] = best;
      s.confidence[r] = y[best];
      std::copy(y.begin(), y.end(), s.perClass.begin() + static_cast<size_t>(r) * K);
    } else {
      s.value[r] = y[0];
    }
  }
}

void writeNetwork(std::ostream& out, const Network& net) {
  out << "network\t" << net.inputs << '\t' << net.hidden << '\t' << net.outputs << '\n';
  out << "objective\t" << objectiveName(net.objective) << '\n';
  out << "decay\t" << number(net.decay) << '\n';
  writeNumbers(out, "weights", net.w);
}

// Takes the lines in the order writeNetwork puts them. On false, net may already hold some of the
// values read.
bool readNetwork(std::istream& in, Network& net) {
  std::string value;
  if (!readField(in, "network", value)) return false;
  if (std::sscanf(value.c_str(), "%d\t%d\t%d", &net.inputs, &net.hidden, &net.outputs) != 3) return false;
  if (!readField(in, "objective", value)) return false;
  auto o = objectiveOf(value);
  if (!o) return false;
  net.objective = *o;
  if (!readField(in, "decay", value)) return false;
  net.decay = std::strtod(value.c_str(), nullptr);
  if (!readNumbers(in, "weights", net.w)) return false;
  if (net.inputs < 0 || net.hidden < 0 || net.outputs <= 0) return false;
  // The weights the layer sizes need, counted without overflow.
  const int64_t ins = net.inputs, hid = net.hidden, outs = net.outputs;
  // With each size at 2^31 - 1 a product is 2^62 - 2^31 and the sum 2^63 - 2^32, which still fits
  // in 64 bits.
  const int64_t need = hid > 0 ? hid * (ins + 1) + outs * (hid + 1) : outs * (ins + 1);
  // forward indexes the weights without bounds checks, so a count that differs from the layout is
  // refused here.
  return static_cast<int64_t>(net.w.size()) == need;
}

void printNetwork(std::ostream& out, const Network& net, const std::vector<std::string>& in,
                  const std::vector<std::string>& outs, const std::string& unitName) {
  out << "目的関数=" << objectiveName(net.objective) << '\n';
  out << "Weight Decay=" << number(net.decay) << '\n';
  out << "入力数=" << net.inputs << '\n' << unitName << "数=" << net.hidden << '\n' << "出力数=" << net.outputs << '\n';
  // Moves through the weights once, from unit to unit, so the rows must be printed in storage
  // order: hidden units, then outputs, each with its bias first.
  size_t at = 0;
  auto row = [&](const std::string& title, int n, const std::vector<std::string>& names) {
    out << title << '\n' << "  bias\t" << number(net.w[at++]) << '\n';
    for (int i = 0; i < n; ++i)
      out << "  " << (i < static_cast<int>(names.size()) ? names[i] : std::to_string(i + 1)) << '\t'
          << number(net.w[at++]) << '\n';
  };
  std::vector<std::string> units;
  // These names title the hidden units' blocks and then label the output units' weights.
  for (int j = 0; j < net.hidden; ++j) units.push_back(unitName + std::to_string(j + 1));
  for (int j = 0; j < net.hidden; ++j) row("[" + units[j] + "]", net.inputs, in);
  for (int k = 0; k < net.outputs; ++k)
    row("[出力 " + (k < static_cast<int>(outs.size()) ? outs[k] : std::to_string(k + 1)) + "]",
        net.hidden > 0 ? net.hidden : net.inputs, net.hidden > 0 ? units : in);
}

std::vector<std::string> designNames(const Encoder& encoder) {
  std::vector<std::string> out;
  for (const auto& c : encoder.columns) {
    // A type 1 column takes one design column per level: color with levels red and blue gives
    // color=red and color=blue. The others take one each, under their own name.
    if (c.type == 1)
      for (const auto& l : c.levels) out.push_back(c.name + "=" + l);
    else
      out.push_back(c.name);
  }
  return out;
}

std::vector<std::string> outputNames(const TargetInfo& target) {
  return target.isClass() ? target.classes : std::vector<std::string>{target.name};
}

}  // namespace learnkit
