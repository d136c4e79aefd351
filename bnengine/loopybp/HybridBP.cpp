/*
 * Alternates sampling with message passing over one network. propagate() has reset() pick the
 * nodes, then the driver repeats step(), which samples them against the last loopy beliefs and
 * reruns the loopy algorithm with the results as likelihoods. Beliefs pass from step to step
 * through the loopy collector, so setup() must come first, and picked_ must stay unchanged within
 * a step because clean-up walks it again.
 */
#include "bnengine/loopybp/HybridBP.h"

#include "bnengine/core/BayesianNet.h"

namespace bn {

HybridBP::HybridBP() = default;

HybridBP::~HybridBP() { clear(); }

void HybridBP::setParam(AlgorithmParam* set) {
  auto* hybrid = dynamic_cast<HybridBPParam*>(set);
  if (!hybrid) return;
  // The caller's set is kept by pointer and must outlive its use here. Its two inner sets are
  // copied now, so later edits to them don't reach loopy_ or mcmc_.
  param_ = hybrid;
  *loopy_.loopyParam() = *hybrid->loopyParam();
  *static_cast<MCMCParam*>(mcmc_.param()) = *hybrid->mcmcParam();
}

bool HybridBP::setup(BayesianNet* network, ProgressBar* bar, std::ostream* trace) {
  attach(network, bar, trace);
  if (!mcmc_.setup(network, nullptr, nullptr)) return false;
  return loopy_.setup(network, nullptr, nullptr);
}

void HybridBP::clear() {
  picked_.clear();
  loopy_.clear();
  mcmc_.clear();
  detach();
}

void HybridBP::reset() {
  InferenceAlgorithm::reset();
  if (!network_) return;
  const HybridBPParam& p = *param_;
  PickUp kind = PickUp::Loop;
  if (p.nodePickUpType() == HybridBPParam::PickEntropy) kind = PickUp::Entropy;
  if (p.nodePickUpType() == HybridBPParam::PickRandom) kind = PickUp::Random;
  if (p.nodePickUpType() == HybridBPParam::PickManual) kind = PickUp::Manual;
  // Observed nodes are left out because step() overwrites and then clears the evidence of picked
  // nodes, which would lose a finding already set.
  picked_ = pickNodes(*network_, kind, p.nodePickUpValue(), false);
  mcmc_.setNodes(std::vector<NetNode*>(picked_.begin(), picked_.end()));
  mcmc_.setKeepCounts(true);
  if (mcmc_.collector()) mcmc_.collector()->clear();
}

bool HybridBP::propagate() {
  if (!loopy_.collector()) return false;  // not set up
  requireSetTables();
  reset();
  const HybridBPParam& p = *param_;
  if (p.approx() == LoopyBPParam::Repeat) {
    loopy_.propagate();
    runCount(p.value() > 0 ? static_cast<uint64_t>(p.value()) : 0);
  } else if (p.approx() == LoopyBPParam::Precision) {
    // One block of one hybrid step per allowed step; none when the limit is
    // below one step (the driver then reports non-convergence at once).
    const double nodes = network_ ? network_->nodeCount() : 0;
    // With 8 nodes and a stepLimit of 2.5 this gives 20 blocks of one step; the initial stepLimit
    // of -1 falls back to 8 x 100 = 800.
    const int64_t k = LoopyBPParam::precisionLimit(nodes, p.stepLimit());
    const std::vector<uint64_t> blocks(k > 0 ? static_cast<std::size_t>(k) : 0, 1);
    runPrecision(p.value(), blocks);
  }
  return true;
}

void HybridBP::step() {
  BeliefSnapshot snapshot;
  // Taken before loopy_.propagate(), whose reset empties the collector.
  loopy_.collector()->snapshot(snapshot);
  std::map<NetNode*, Vector> boundary;
  for (const auto& [node, belief] : snapshot) boundary.emplace(const_cast<NetNode*>(node), belief);
  mcmc_.propagateWithBoundary(boundary);

  Vector sampled;
  for (NetNode* node : picked_) {
    mcmc_.collector()->belief(sampled, node);
    node->states().setLikelihoods(std::vector<double>(sampled.begin(), sampled.end()));
  }
  try {
    loopy_.propagate();
  } catch (...) {
    // The sampled distributions are this step's own evidence: never leave
    // them on the network.
    clearSoftEvidence();
    throw;
  }
  clearSoftEvidence();
}

void HybridBP::clearSoftEvidence() {
  for (NetNode* node : picked_)
    if (node->states().evidenceMode() == StateSet::LikelihoodEvidence) node->states().clearEvidence();
}

void HybridBP::writeTraceHeader() { writeTraceHeaderOf("STEP", network_->nodes()); }

void HybridBP::writeTraceRow(uint64_t stepNumber) { writeTraceRowOf(stepNumber, network_->nodes(), false); }

}  // namespace bn
