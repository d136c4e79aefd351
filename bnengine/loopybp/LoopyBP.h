#pragma once
// Loopy belief propagation: one message unit per node and one link per edge,
// messages flooded over all units in synchronous steps, a fixed number of
// times (REPEAT) or until the beliefs settle (PRECISION).
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "bnengine/core/TopologicalSort.h"
#include "bnengine/inference/BeliefCollector.h"
#include "bnengine/inference/InferenceAlgorithm.h"
#include "bnengine/loopybp/BpNode.h"
#include "bnengine/loopybp/BpParams.h"

namespace bn {

// The final beliefs of a propagation, stored once per node.
class BpBeliefCollector : public BeliefCollector {
 public:
  void clear() override { beliefs_.clear(); }
  // A copy of the stored vector; empty for a node never stored.
  void belief(Vector& out, const NetNode* node) const override;
  void snapshot(BeliefSnapshot& out) const override { out = beliefs_; }
  // Inserts a copy; an entry already present is left unchanged.
  void store(const NetNode* node, const Vector& belief) { beliefs_.emplace(node, belief); }

 protected:
  void createRows() override;

 private:
  BeliefSnapshot beliefs_;
};

class LoopyBP : public InferenceAlgorithm {
 public:
  LoopyBP();
  ~LoopyBP() override;

  void reset() override;
  void step() override;
  void writeTraceHeader() override;
  void writeTraceRow(uint64_t stepNumber) override;
  std::string name() const override { return "LoopyBP"; }
  // Throws std::runtime_error "[name] network has cycle. not DAG." and leaves
  // the algorithm cleared.
  bool setup(BayesianNet* network, ProgressBar* bar, std::ostream* trace) override;
  void clear() override;
  AlgorithmParam* param() override { return param_; }
  // A LoopyBPParam (a set of another kind is ignored); it stays the caller's.
  void setParam(AlgorithmParam* param) override;
  // False when not set up; std::runtime_error naming the first table with a
  // cell not set.
  bool propagate() override;
  BeliefCollector* collector() override { return collector_.get(); }

  LoopyBPParam* loopyParam() const { return param_; }
  const std::vector<std::unique_ptr<BpNode>>& units() const { return units_; }
  const std::vector<std::unique_ptr<BpLink>>& links() const { return links_; }
  BpNode* unitOf(const NetNode* node) const;
  // The step limit of a precision run over these units: units x stepLimit,
  // or units x the default limit when that is not a usable count.
  int64_t precisionLimit() const;

 protected:
  // Whether set may replace the one in use.
  virtual bool accepts(AlgorithmParam* set) const;
  void ownParam(std::unique_ptr<LoopyBPParam> set);

  void runRepeat(int count);
  // Throws std::runtime_error when the limit is reached first.
  void runUntilConverged(int value);

 private:
  double measure(const std::vector<Vector>& previous, const std::vector<Vector>& current) const;
  bool converged(double distance, int stable, double precision) const;
  int percent(double distance, int stable, double precision);

  TopologicalSort acyclic_;
  std::unique_ptr<LoopyBPParam> ownParam_;
  LoopyBPParam* param_ = nullptr;
  std::unique_ptr<BpBeliefCollector> collector_;
  std::vector<std::unique_ptr<BpNode>> units_;
  std::vector<std::unique_ptr<BpLink>> links_;
  std::unordered_map<const NetNode*, BpNode*> unitOf_;
  std::vector<NetNode*> unitNodes_;  // the units' nodes, in unit order
  // Units x stepLimit of the running mode; trace rows at or beyond it are
  // labelled STEP_LIMIT_OVER.
  double traceLimit_ = std::numeric_limits<double>::infinity();
  // Largest change of any message in the last step.
  double stepChange_ = 0.0;
  // Progress scale of a precision run, fixed by its first step.
  bool scaled_ = false;
  double origin_ = 0.0;
  double scale_ = 0.0;
};

}  // namespace bn
