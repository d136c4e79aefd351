#include "bnengine/inference/MSSM.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/Graph.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/ParamTable.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/inference/ProgressBar.h"
#include "bnengine/inference/YieldHook.h"
#include "platform/RealText.h"

namespace bn {

// ---- MSSMParam ------------------------------------------------------------

void MSSMParam::parse(const ParamTable& table) {
  const std::string typeKey = path() + "/type";
  const std::string typeText = table.getString(typeKey, "");
  if (typeText == "SAMPLE") {
    type_ = 0;
  } else if (typeText == "PRECISION") {
    type_ = 1;
  } else {
    throw std::invalid_argument("[" + name() + "] " + typeKey + "=" + typeText + " is invalid.");
  }
  const std::string valueKey = path() + "/value";
  const int value = table.getInt(valueKey, -1);
  if (value <= 0)
    throw std::invalid_argument("[" + name() + "] " + valueKey + "=" + intToString(value, 0) + " is invalid.");
  const std::string seedKey = path() + "/seed";
  const std::string seedText = table.getString(seedKey, "");
  int seed = 1;
  if (!seedText.empty()) {
    seed = table.getInt(seedKey, -1);
    if (seed < 0) throw std::invalid_argument("[" + name() + "] " + seedKey + "=" + seedText + " is invalid.");
  }
  value_ = static_cast<uint32_t>(value);
  seed_ = static_cast<uint32_t>(seed);
}

// ---- MssmBeliefCollector --------------------------------------------------

void MssmBeliefCollector::init(NetNode* const* nodes, size_t count) {
  init(std::vector<NetNode*>(nodes, nodes + count));
}

void MssmBeliefCollector::createRows() {
  weights_.assign(nodes_.size(), {});
  for (size_t i = 0; i < nodes_.size(); ++i) weights_[i].assign(nodes_[i]->states().stateCount(), 0.0);
  total_ = 0.0;
  squares_ = 0.0;
}

void MssmBeliefCollector::clear() {
  for (auto& row : weights_) std::fill(row.begin(), row.end(), 0.0);
  total_ = 0.0;
  squares_ = 0.0;
}

void MssmBeliefCollector::addWeighted(const uint32_t* states, size_t count, double weight, uint64_t points) {
  const double all = static_cast<double>(points) * weight;
  for (size_t i = 0; i < count; ++i)
    if (states[i] < weights_[i].size()) weights_[i][states[i]] += all;  // a node without states has no row
  total_ += all;
  squares_ += all * weight;
}

double MssmBeliefCollector::effectiveSize() const { return squares_ > 0.0 ? total_ * total_ / squares_ : 0.0; }

void MssmBeliefCollector::belief(Vector& out, const NetNode* node) const {
  if (node->hasEvidence()) {
    evidenceBelief(out, node);
    return;
  }
  const size_t count = node->states().stateCount();
  out.resize(count, false);
  out.fill(0.0);
  const int i = indexOf(node);
  if (i < 0 || !(total_ > 0.0)) return;
  const std::vector<double>& row = weights_[static_cast<size_t>(i)];
  for (size_t s = 0; s < count && s < row.size(); ++s) out[s] = row[s] / total_;
}

// ---- MSSM -----------------------------------------------------------------

MSSM::MSSM() = default;

MSSM::~MSSM() { clear(); }

void MSSM::setParam(AlgorithmParam* param) { param_ = static_cast<MSSMParam*>(param); }

bool MSSM::setup(BayesianNet* network, ProgressBar* bar, std::ostream* trace) {
  clear();
  network_ = network;
  collector_ = std::make_unique<MssmBeliefCollector>();
  n_ = static_cast<int>(network->graph().vertexCount());
  order_.assign(n_ + 1, nullptr);
  states_.assign(n_ + 1, static_cast<uint32_t>(-1));
  lo_.assign(n_ + 1, 0.0);
  hi_.assign(n_ + 1, 0.0);
  evidenceState_.assign(n_ + 1, -1);
  quit_ = false;
  progress_ = 0;
  bar_ = bar;
  trace_ = trace;

  std::vector<Vertex*> sorted;
  if (!sorter_.apply(network->graph().vertices(), sorted)) {
    clear();  // nothing half set up is left to propagate
    throw std::runtime_error("[" + name() + "] network has cycle. not DAG.");
  }
  for (int k = 1; k <= n_; ++k) order_[k] = static_cast<NetNode*>(sorted[k - 1]);
  collector_->init(order_.data() + 1, static_cast<size_t>(n_));
  return true;
}

void MSSM::clear() {
  collector_.reset();
  order_.clear();
  states_.clear();
  lo_.clear();
  hi_.clear();
  evidenceState_.clear();
  factors_.clear();
  n_ = 0;
  detach();
}

void MSSM::buildFactors() {
  std::unordered_map<const NetNode*, int> depth;
  for (int k = 1; k <= n_; ++k) depth[order_[k]] = k;
  factors_.assign(n_ + 1, Factor{});
  for (int k = 1; k <= n_; ++k) {
    NetNode* node = order_[k];
    Factor& f = factors_[k];
    f.stateCount = node->states().stateCount();
    f.cells = node->table().values();
    const std::vector<NetNode*> parents = node->parents();
    f.parentDepth.resize(parents.size());
    f.stride.resize(parents.size());
    size_t stride = f.stateCount;
    for (size_t j = parents.size(); j-- > 0;) {
      const auto it = depth.find(parents[j]);
      f.parentDepth[j] = it == depth.end() ? 0 : it->second;
      f.stride[j] = stride;
      stride *= parents[j]->states().stateCount();
    }
  }
}

// Start of order[k]'s row for its parents' states on the current path (the
// parents come before k in the order, so their states are this path's), or
// -1 when a parent lies outside the order.
long MSSM::rowStart(int k) const {
  const Factor& f = factors_[k];
  size_t at = 0;
  for (size_t j = 0; j < f.parentDepth.size(); ++j) {
    if (f.parentDepth[j] <= 0) return -1;  // a parent outside the order: unset cells
    at += states_[f.parentDepth[j]] * f.stride[j];
  }
  return static_cast<long>(at);
}

// P(order[k] = state | its parents' states on the current path); -1 for an unset cell.
double MSSM::conditional(int k, uint32_t state) const {
  const long row = rowStart(k);
  const size_t at = static_cast<size_t>(row) + state;
  return row >= 0 && at < factors_[k].cells.size() ? factors_[k].cells[at] : -1.0;
}

void MSSM::reset() {
  progress_ = 0;
  precisionRun_ = false;
  quit_ = false;
  descents_ = 0;
  points_ = 0;
  notice_.clear();
  rng_.seed(param_->seed());
  collector_->clear();
  for (int k = 1; k <= n_; ++k)
    evidenceState_[k] = order_[k]->hasEvidence() ? order_[k]->states().evidenceState() : -1;
  buildFactors();
  initialDescent();
  if (trace_) writeTraceHeader();
}

void MSSM::initialDescent() {
  lo_[0] = 0.0;
  hi_[0] = 1.0;
  stratified_ = 0;  // nothing of a path is kept for the first point
  impossible_ = false;
}

// The first depth (1..stratified_ + 1) whose interval on the current path does
// not hold x; the depths above it are shared with the path of x.
int MSSM::findDepth(double x) const {
  int l = 1, r = stratified_;
  while (l <= r) {
    const int m = (l + r) / 2;
    if (lo_[m] <= x && x <= hi_[m])
      l = m + 1;
    else
      r = m - 1;
  }
  return l;
}

// A state of order[k] drawn from its conditional table given the path; never
// one of probability 0.  A row without any weight makes the path impossible.
uint32_t MSSM::drawState(int k) {
  const Factor& f = factors_[k];
  const long row = rowStart(k);
  const size_t count = row >= 0 && static_cast<size_t>(row) + f.stateCount <= f.cells.size() ? f.stateCount : 0;
  const double* p = count ? f.cells.data() + row : nullptr;
  double sum = 0.0;
  for (size_t s = 0; s < count; ++s)
    if (p[s] > 0.0) sum += p[s];
  if (!(sum > 0.0)) {
    impossible_ = true;
    return 0;
  }
  // Two draws of 15 bits make one uniform number of 30 bits, so that a state
  // of small probability is drawn at its own rate.
  const double hiBits = rng_.next(), loBits = rng_.next();
  const double u = ((hiBits * (platform::kCRandMax + 1.0) + loBits) + 0.5) /
                   ((platform::kCRandMax + 1.0) * (platform::kCRandMax + 1.0)) * sum;
  double acc = 0.0;
  uint32_t chosen = 0;
  for (size_t s = 0; s < count; ++s) {
    if (!(p[s] > 0.0)) continue;
    chosen = static_cast<uint32_t>(s);
    acc += p[s];
    if (u < acc) break;
  }
  return chosen;
}

void MSSM::descend(double x, double points) {
  // Depths above start are shared with the last path and were all placed by
  // position with weight; everything from start on is walked anew.
  const int start = findDepth(x);
  stratified_ = start - 1;
  impossible_ = false;
  bool byPosition = true;
  ++descents_;
  for (int k = start; k <= n_; ++k) {
    if (evidenceState_[k] >= 0) {
      lo_[k] = lo_[k - 1];
      hi_[k] = hi_[k - 1];
      states_[k] = static_cast<uint32_t>(evidenceState_[k]);
      if (byPosition) stratified_ = k;
      continue;
    }
    const double width = hi_[k - 1] - lo_[k - 1];
    if (byPosition && !(width * points >= 1.0)) byPosition = false;
    if (!byPosition) {
      states_[k] = drawState(k);  // conditional() of a later depth reads this path
      continue;
    }
    // Place x among the states by its position inside the parent interval,
    // measured relative to that interval; states of probability 0 hold no part
    // of it, and a row summing to less than 1 gives its rest to the last state
    // of positive probability.
    const double u = (x - lo_[k - 1]) / width;
    const Factor& f = factors_[k];
    const long row = rowStart(k);
    const size_t count = row >= 0 && static_cast<size_t>(row) + f.stateCount <= f.cells.size() ? f.stateCount : 0;
    double acc = 0.0, before = 0.0;
    int chosen = -1;
    for (size_t s = 0; s < count; ++s) {
      const double p = f.cells[static_cast<size_t>(row) + s];
      if (!(p > 0.0)) continue;
      chosen = static_cast<int>(s);
      before = acc;
      acc += p;
      if (u <= acc) break;
    }
    if (chosen < 0) {  // a row without any weight: nothing below can be placed
      impossible_ = true;
      states_[k] = 0;
      lo_[k] = hi_[k] = lo_[k - 1];
      byPosition = false;
      continue;
    }
    states_[k] = static_cast<uint32_t>(chosen);
    lo_[k] = lo_[k - 1] + width * before;
    hi_[k] = lo_[k - 1] + width * acc;
    stratified_ = k;
  }
}

double MSSM::evidenceWeight() const {
  if (impossible_) return 0.0;
  double w = 1.0;
  for (int k = 1; k <= n_; ++k)
    if (evidenceState_[k] >= 0) w *= conditional(k, static_cast<uint32_t>(evidenceState_[k]));
  return w;
}

void MSSM::sampleCount(uint64_t n, bool showProgress) {
  if (showProgress && bar_) bar_->start(caption(), n);
  const double dn = static_cast<double>(n);
  uint64_t k = 1;
  stratified_ = 0;  // a new point spacing: no interval of an earlier pass is kept
  points_ = n;
  while (k <= n && !quit_) {
    const double x = (static_cast<double>(k) - 0.5) / dn;
    descend(x, dn);
    // When every node was placed by position, points k .. k + m - 1 all lie
    // in the selected interval and share its path.  Rows that do not sum to 1
    // can leave x beyond the interval: the run stays at least 1.  A path with
    // drawn nodes stands for its own point only.
    uint64_t m = 1;
    if (stratified_ == n_) {
      const double span = (hi_[n_] - x) * dn;
      if (span > 0.0) m = span >= dn ? n - k + 1 : static_cast<uint64_t>(span) + 1;
      if (m > n - k + 1) m = n - k + 1;
    }
    const double w = evidenceWeight();
    collector_->addWeighted(states_.data() + 1, static_cast<size_t>(n_), w, m);
    if (showProgress && bar_) bar_->update(k);
    if (precisionRun_)
      passProgress(passFrom_, passTo_, k, n);
    else
      progress_ = static_cast<int>(static_cast<double>(k) * (100.0 / dn));
    k += m;
    yieldPoint();
  }
  if (showProgress && bar_) quit_ ? bar_->abort() : bar_->finish();
}

void MSSM::samplePrecision(uint32_t value) {
  std::vector<Vector> previous(n_), latest(n_);
  uint64_t n = 1000;
  const double eps = std::pow(10.0, -static_cast<double>(value));
  double first = -1.0;
  double target = 0.0, scale = 0.0;
  bool haveFirst = false;
  bool continuing = true;
  // The share of the precision reached by a change, as the bar shows it.
  const auto percentOfChange = [&](double change) {
    if (change == 0.0 || scale == 0.0) return 100;
    const double p = std::fabs(std::fabs(std::log10(change)) - first) / scale;
    if (std::isnan(p)) return 100;
    return p >= 100.0 ? 100 : p <= 0.0 ? 0 : static_cast<int>(p);
  };
  // Passes run from the progress reached toward the one expected after them.
  struct PrecisionRun {
    bool& on;
    ~PrecisionRun() { on = false; }
  } run{precisionRun_};
  precisionRun_ = true;
  passFrom_ = passTo_ = 0;
  if (bar_) bar_->start(caption(), 100);
  while (continuing && !quit_) {
    collector_->clear();
    passFrom_ = progress_;
    sampleCount(n, false);
    for (int i = 0; i < n_; ++i) collector_->belief(latest[i], order_[i + 1]);
    double change = -1.0;
    if (n_ > 0 && previous[0].size() > 0) {
      change = 0.0;
      for (int i = 0; i < n_; ++i)
        for (size_t j = 0; j < previous[i].size() && j < latest[i].size(); ++j)
          change = std::max(change, std::fabs(latest[i][j] - previous[i][j]));
    }
    if (trace_) writeTraceRow(n);
    // A network without nodes has nothing to compare: one pass is all.
    continuing = n_ > 0 && (previous[0].size() == 0 || (n < 2147483647u && change > eps));
    if (change >= 0.0) {
      if (!haveFirst) {
        haveFirst = true;
        first = std::fabs(std::log10(change));
        target = eps == 0.0 ? 10.0 : std::fabs(std::log10(eps));
        scale = std::fabs(target - first) / 100.0;
      }
      const int percent = percentOfChange(change);
      if (bar_) bar_->update(static_cast<uint64_t>(percent));
      progress_ = percent;
      passTo_ = std::max(percent, percentOfChange(change * std::pow(10.0, -kLogFallPerDoubling)));
    }
    if (continuing) {
      previous = latest;
      n *= 2;
    }
  }
  if (bar_) quit_ ? bar_->abort() : bar_->finish();
}

bool MSSM::propagate() {
  if (!collector_) return false;  // not set up
  requireSetTables();
  reset();
  if (param_->type() == 0)
    sampleCount(param_->value(), bar_ != nullptr);
  else if (param_->type() == 1)
    samplePrecision(param_->value());
  if (descents_ > 0 && !quit_ && !(collector_->total() > 0.0))
    throw std::runtime_error("[" + name() + "] evidence has probability 0 in every sample.");
  // Few effective points (weights spread unevenly by the evidence, or few
  // points at all) give beliefs that may be far from the exact ones.
  if (descents_ > 0 && !quit_) {
    const double effective = collector_->effectiveSize();
    if (trace_) *trace_ << "# effective sample size " << effective << " of " << points_ << " points" << std::endl;
    if (effective < kFewEffectivePoints) {
      notice_ = "[" + name() + "] the effective sample size is " + platform::printfRealText(effective, 'f', 1) +
                " of " + std::to_string(points_) + " points, below " +
                std::to_string(static_cast<long>(kFewEffectivePoints)) + ": beliefs may be far from exact; more points or another method are needed.";
      if (trace_) *trace_ << "# " << notice_ << std::endl;
    }
  }
  return true;
}

void MSSM::writeTraceHeader() { writeTraceHeaderOf("N", std::vector<NetNode*>(order_.begin() + 1, order_.end())); }

void MSSM::writeTraceRow(uint64_t n) { writeTraceRowOf(n, std::vector<NetNode*>(order_.begin() + 1, order_.end()), true); }

}  // namespace bn
