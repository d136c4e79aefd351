#pragma once
// Stratified sampling: N equally spaced points over the unit interval, split
// in topological order by each unobserved node's conditional probabilities;
// each point selects one assignment, weighted by the likelihood of the evidence.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bnengine/core/TopologicalSort.h"
#include "bnengine/inference/BeliefCollector.h"
#include "bnengine/inference/InferenceAlgorithm.h"
#include "platform/CRand.h"

namespace bn {

class MSSMParam : public AlgorithmParam {
 public:
  std::string name() const override { return "MSSMParam"; }
  std::string path() const override { return "algorithm/mssm"; }
  // Reads "type" (SAMPLE / PRECISION) and "value" (> 0); std::invalid_argument otherwise.
  void parse(const ParamTable& table) override;

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  uint32_t value() const { return value_; }
  void setValue(uint32_t value) { value_ = value; }
  // Seed of the generator that draws the nodes below the last stratum that
  // still holds a point ("seed", optional, a whole number >= 0; default 1, so
  // that runs repeat).
  uint32_t seed() const { return seed_; }
  void setSeed(uint32_t seed) { seed_ = seed; }

 private:
  int type_ = 0;  // 0 count mode, 1 precision mode
  uint32_t value_ = 1000;
  uint32_t seed_ = 1;
};

// Weighted counts: weight / total per state.
class MssmBeliefCollector : public BeliefCollector {
 public:
  using BeliefCollector::init;
  void init(NetNode* const* nodes, size_t count);
  void clear() override;
  void belief(Vector& out, const NetNode* node) const override;
  // `points` points of one path, each of this weight: weights[i][states[i]]
  // += points x weight for i < count; total += points x weight.
  void addWeighted(const uint32_t* states, size_t count, double weight, uint64_t points = 1);
  double total() const { return total_; }
  // The effective sample size of the points added, (sum w)^2 / sum w^2;
  // 0 without weight.
  double effectiveSize() const;

 protected:
  void createRows() override;

 private:
  std::vector<std::vector<double>> weights_;
  double total_ = 0.0;
  double squares_ = 0.0;  // sum of the squared point weights
};

class MSSM : public InferenceAlgorithm {
 public:
  MSSM();
  ~MSSM() override;

  void reset() override;
  void step() override {}
  void writeTraceHeader() override;
  void writeTraceRow(uint64_t n) override;
  std::string name() const override { return "MSSM"; }
  // Throws std::runtime_error "[MSSM] network has cycle. not DAG.".
  bool setup(BayesianNet* network, ProgressBar* bar, std::ostream* trace) override;
  void clear() override;
  AlgorithmParam* param() override { return param_; }
  void setParam(AlgorithmParam* param) override;
  // Throws std::runtime_error when a table has a cell not set, or when
  // points were sampled but the evidence has probability 0 on every one of
  // them (there is no belief to give).  The
  // effective sample size of the last pass goes to the trace; below
  // kFewEffectivePoints the result comes with a notice.
  bool propagate() override;
  // On the reference networks the largest error of any belief stays below
  // 1.4 / sqrt(effective sample size), whatever the evidence and the number
  // of points; below (1.4 / 0.02)^2 effective points an error may pass 0.02.
  static constexpr double kFewEffectivePoints = 5000;
  BeliefCollector* collector() override { return collector_.get(); }
  // Descents of the last run: one per distinct path walked, however many
  // points it stood for.
  uint64_t descents() const { return descents_; }

  // Count mode: points (k - 0.5) / n for k = 1..n.  A node is placed by the
  // point's position while the stratum above it still holds at least one
  // point (width x n >= 1); below that its state and those of the nodes after
  // it are drawn from their conditional tables, so no path narrower than the
  // point spacing (or than double precision) is chosen by position.
  void sampleCount(uint64_t n, bool showProgress);
  // Precision mode: n = 1000, 2000, ... until the largest change of any
  // belief between two passes is at most 10^-value.  Progress moves inside
  // each pass toward the share of the precision the pass is expected to
  // reach, so that a long pass shows it goes on.
  void samplePrecision(uint32_t value);

 private:
  // Conditional probability table of order[k], flattened for the run.
  struct Factor {
    std::vector<int> parentDepth;  // depth (1..n) of each parent, in parent order
    std::vector<size_t> stride;    // row stride of each parent
    size_t stateCount = 0;
    std::vector<double> cells;     // row by row, states of one row together
  };

  void buildFactors();
  long rowStart(int k) const;
  double conditional(int k, uint32_t state) const;
  void initialDescent();
  int findDepth(double x) const;
  void descend(double x, double points);
  uint32_t drawState(int k);
  double evidenceWeight() const;

  TopologicalSort sorter_;
  MSSMParam ownParam_;
  MSSMParam* param_ = &ownParam_;
  std::unique_ptr<MssmBeliefCollector> collector_;
  int n_ = 0;
  std::vector<NetNode*> order_;        // 1..n in topological order
  std::vector<int> evidenceState_;     // per depth, -1 without evidence
  std::vector<double> lo_, hi_;        // interval of the current path per depth
  std::vector<uint32_t> states_;       // state of order[k] on the current path
  std::vector<Factor> factors_;        // per depth
  int stratified_ = 0;                 // depths of the current path placed by position
  bool impossible_ = false;            // the current path met a row without any weight
  uint64_t descents_ = 0;
  uint64_t points_ = 0;                // points of the last pass
  bool precisionRun_ = false;          // the passes of samplePrecision are running
  int passFrom_ = 0, passTo_ = 0;      // there: progress at the start and the end of a pass
  platform::CRand rng_;
};

}  // namespace bn
