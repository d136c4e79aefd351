#pragma once
// Markov-chain Monte Carlo: after a forward sample, every step updates each
// node without evidence once (Gibbs or Metropolis, optionally over tempered
// chains) and counts the configuration; beliefs are relative frequencies.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bnengine/inference/BeliefCollector.h"
#include "bnengine/inference/InferenceAlgorithm.h"
#include "bnengine/inference/Samplers.h"

namespace bn {

class MCMCParam : public AlgorithmParam {
 public:
  std::string name() const override { return "MCMCParam"; }
  std::string path() const override { return "algorithm/mcmc"; }
  // Reads "sampler" (GIBBS / METROPOLIS), "approx" (SAMPLE / PRECISION),
  // "value" (> 0), "ensemble" (missing, empty, NONE, PARALLEL_TEMPERING) and
  // "seed" (missing or empty: none; else a whole number >= 0).
  void parse(const ParamTable& table) override;

  int sampler() const { return sampler_; }
  void setSampler(int v) { sampler_ = v; }
  int approx() const { return approx_; }
  void setApprox(int v) { approx_ = v; }
  int ensemble() const { return ensemble_; }
  void setEnsemble(int v) { ensemble_ = v; }
  uint32_t value() const { return value_; }
  void setValue(uint32_t v) { value_ = v; }
  // Seed of the random generator at every run; -1: none (seeded from the clock
  // when the algorithm is made).
  int seed() const { return seed_; }
  void setSeed(int v) { seed_ = v; }

 private:
  int sampler_ = 0;   // 0 Gibbs, 1 Metropolis
  int approx_ = 0;    // 0 fixed number of steps, 1 precision
  int ensemble_ = 0;  // 0 one chain, 1 parallel tempering
  uint32_t value_ = 1000;
  int seed_ = -1;
};

// Counts per state: count / sample count.
class McmcBeliefCollector : public BeliefCollector {
 public:
  void clear() override;
  void belief(Vector& out, const NetNode* node) const override;
  // One count for the state of every node of the configuration.
  void addSample(const SampleConfiguration& c);
  uint64_t sampleCount() const { return sampleCount_; }

 protected:
  void createRows() override;

 private:
  std::vector<std::vector<uint64_t>> counts_;
  uint64_t sampleCount_ = 0;
  // Collector position of each configuration position, for the last node list seen.
  const NodeIndex* mappedIndex_ = nullptr;
  std::vector<int> mapping_;
};

class MCMC : public InferenceAlgorithm {
 public:
  // Reseeds the process-wide generator with the calendar time mod 32767.
  MCMC();
  ~MCMC() override;

  // Throws std::runtime_error "[MCMC] network has cycle. not DAG.".
  void reset() override;
  void step() override;
  void writeTraceHeader() override;
  void writeTraceRow(uint64_t stepNumber) override;
  std::string name() const override { return "MCMC"; }
  bool setup(BayesianNet* network, ProgressBar* bar, std::ostream* trace) override;
  void clear() override;
  AlgorithmParam* param() override { return param_; }
  void setParam(AlgorithmParam* param) override;
  // Throws std::runtime_error naming the first table with a cell not set.
  bool propagate() override;
  BeliefCollector* collector() override { return collector_.get(); }

  // For sampling a part of the network: the nodes to sample (after setup).
  void setNodes(const std::vector<NetNode*>& nodes);
  void setKeepCounts(bool keep) { keepCounts_ = keep; }
  // propagate with the states of the boundary nodes drawn from the given
  // distributions; the map must hold every boundary node.  The caller has
  // checked the tables.
  bool propagateWithBoundary(const std::map<NetNode*, Vector>& distributions);

  const std::vector<NetNode*>& nodes() const { return nodes_; }
  const std::vector<NetNode*>& freeNodes() const { return freeNodes_; }
  const std::vector<NetNode*>& boundaryNodes() const { return boundaryNodes_; }
  SamplerEnsemble* sampler() { return sampler_.get(); }

  // Block sizes of the precision mode: 100, 200, 400, ... below 1073741823.
  static std::vector<uint64_t> precisionBlocks();

 private:
  void computeFreeNodes();
  bool run();

  MCMCParam ownParam_;
  MCMCParam* param_ = &ownParam_;
  std::unique_ptr<McmcBeliefCollector> collector_;
  std::vector<NetNode*> nodes_;
  std::vector<NetNode*> freeNodes_;
  std::vector<NetNode*> boundaryNodes_;  // in network order
  bool keepCounts_ = false;
  const std::map<NetNode*, Vector>* boundary_ = nullptr;
  std::unique_ptr<SamplerEnsemble> sampler_;
};

}  // namespace bn
