#pragma once
// Hybrid of loopy belief propagation and Markov-chain Monte Carlo: the picked
// nodes (by default one on each loop) are sampled with the rest of the network
// summarised by the current loopy beliefs, and their sampled distributions are
// then clamped as soft evidence for a loopy run over the whole network.
#include <cstdint>

#include "bnengine/inference/MCMC.h"
#include "bnengine/loopybp/LoopyBP.h"
#include "bnengine/loopybp/NodePickUp.h"

namespace bn {

class HybridBP : public InferenceAlgorithm {
 public:
  HybridBP();
  ~HybridBP() override;

  void reset() override;
  void step() override;
  void writeTraceHeader() override;
  void writeTraceRow(uint64_t stepNumber) override;
  std::string name() const override { return "HybridBP"; }
  // Binds the sampler and the loopy algorithm to the network; the loopy one
  // throws "[LoopyBP] network has cycle. not DAG." for a cyclic network.
  bool setup(BayesianNet* network, ProgressBar* bar, std::ostream* trace) override;
  void clear() override;
  AlgorithmParam* param() override { return param_; }
  // A HybridBPParam: its loopy and sampling sets are copied into the inner
  // algorithms' own sets (call before setup).  It stays the caller's.
  void setParam(AlgorithmParam* param) override;
  // False when not set up; std::runtime_error naming the first table with a
  // cell not set.
  bool propagate() override;
  // The loopy algorithm's collector.
  BeliefCollector* collector() override { return loopy_.collector(); }

  HybridBPParam* hybridParam() const { return param_; }
  const NodeSet& pickedNodes() const { return picked_; }
  LoopyBP& loopy() { return loopy_; }
  MCMC& sampler() { return mcmc_; }

 private:
  void clearSoftEvidence();

  HybridBPParam ownParam_;
  HybridBPParam* param_ = &ownParam_;
  LoopyBP loopy_;
  MCMC mcmc_;
  NodeSet picked_;
};

}  // namespace bn
