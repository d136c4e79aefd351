#pragma once
// Single-site samplers of the Markov-chain algorithm: Gibbs and Metropolis
// chains, and parallel tempering over several chains whose tables are
// sharpened to different degrees.  Every chain works on its own copies of
// the nodes' conditional probability tables.
#include <cstdint>
#include <memory>
#include <vector>

#include "bnengine/core/Vector.h"
#include "bnengine/inference/SampleConfiguration.h"

namespace bn {

class NetNode;

class SamplerEnsemble {
 public:
  virtual ~SamplerEnsemble() = default;
  // Draws a fresh initial configuration; false when the nodes hold a cycle.
  virtual bool init() = 0;
  virtual void setState(const NetNode* node, uint32_t state) = 0;
  // The chain continues from the given configuration (built on the same
  // node list) and hands back the one it held.
  virtual std::unique_ptr<SampleConfiguration> setConfiguration(std::unique_ptr<SampleConfiguration> c) = 0;
  virtual uint32_t state(const NetNode* node) const = 0;
  virtual const SampleConfiguration* configuration() const = 0;
  // One single-site update of the node.
  virtual void sampleNode(const NetNode* node) = 0;
};

class SiteSampler : public SamplerEnsemble {
 public:
  explicit SiteSampler(const std::vector<NetNode*>& nodes);
  ~SiteSampler() override;

  void setState(const NetNode* node, uint32_t state) override;
  std::unique_ptr<SampleConfiguration> setConfiguration(std::unique_ptr<SampleConfiguration> c) override;
  uint32_t state(const NetNode* node) const override;
  const SampleConfiguration* configuration() const override { return configuration_.get(); }

  // Forward sample in topological order; evidence nodes take their evidence.
  virtual bool forwardSample();
  // Every table copy's entries p become p^(1/t), then rows are normalised;
  // a second call compounds.
  virtual void setTemperature(double t);
  // Unnormalised probability of the node in state s (-1: its current state)
  // given its Markov blanket, under this chain's tables.
  virtual double blanketProbability(const NetNode* node, int state) const;
  virtual void fullConditional(Vector& out, const NetNode* node) const;

  // log of the product of every node's table entry in configuration c,
  // under this chain's tables (the chain's unnormalised joint).
  double logJoint(const SampleConfiguration& c) const;
  // The table copy's cell (state, c) of the node at position i; -1.0 (the
  // unset cell) when a parent is outside the node list.
  double cell(std::size_t i, uint32_t state, const std::vector<uint32_t>& c) const;
  // The table copy's entries of the node, row by row.
  const std::vector<double>& tableCells(const NetNode* node) const;

  friend void swapConfigurations(SiteSampler& a, SiteSampler& b);

 protected:
  struct ChainTable {
    NetNode* node = nullptr;
    std::size_t stateCount = 0;
    std::vector<int> parentPos;      // position of each parent, parent order
    std::vector<std::size_t> stride;  // cell offset per state of each parent
    std::vector<int> childPos;       // positions of the children in the list
    std::vector<std::size_t> childStride;  // this node's stride in each child's table
    bool complete = true;            // every parent is in the list
    bool direct = false;             // this table and the children's are complete
    std::vector<double> cells;       // row by row, states of one row together
  };
  int positionOf(const NetNode* node) const;
  // blanketProbability of the node at position i (not observed) in state s,
  // with c the configuration's states.
  double blanketAt(std::size_t i, uint32_t s, std::vector<uint32_t>& c) const;
  // fullConditional of the node at position i into out; false when all zero.
  bool conditionalAt(std::size_t i, std::vector<double>& out) const;
  // Offset of the row of the parents' states in c in the table at position i.
  std::size_t rowOffset(std::size_t i, const std::vector<uint32_t>& c) const;
  // Draws a state from p; the last state when p holds no probability above 0.
  static uint32_t drawState(const Vector& p);

  std::shared_ptr<const NodeIndex> index_;
  std::unique_ptr<SampleConfiguration> configuration_;
  std::vector<ChainTable> tables_;
  std::vector<double> scratch_;  // the full conditional of the node being updated
};

class GibbsSampler : public SiteSampler {
 public:
  using SiteSampler::SiteSampler;
  bool init() override { return forwardSample(); }
  // Draws the node's state from its full conditional.
  void sampleNode(const NetNode* node) override;
};

class MetropolisSampler : public SiteSampler {
 public:
  using SiteSampler::SiteSampler;
  bool init() override { return forwardSample(); }
  // Proposes a uniformly drawn state; accepts it with probability
  // min(1, p(proposal) / p(current)); a proposal of probability 0 is rejected.
  void sampleNode(const NetNode* node) override;
};

class ParallelTempering : public SamplerEnsemble {
 public:
  // k < 0: the integer square root of the node count; at least 2 chains.
  ParallelTempering(const std::vector<NetNode*>& nodes, int samplerType, int k = -1);

  bool init() override;
  void setState(const NetNode* node, uint32_t state) override;
  std::unique_ptr<SampleConfiguration> setConfiguration(std::unique_ptr<SampleConfiguration> c) override;
  uint32_t state(const NetNode* node) const override;
  const SampleConfiguration* configuration() const override;
  // Updates the node in every chain; every node-count calls, tries to swap
  // the configurations of two neighbouring chains.
  void sampleNode(const NetNode* node) override;

  int chainCount() const { return k_; }
  SiteSampler& chain(int i) { return *chains_[static_cast<std::size_t>(i)]; }
  double temperature(int i) const { return temperatures_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<std::unique_ptr<SiteSampler>> chains_;
  std::vector<double> temperatures_;
  int k_ = 2;
  uint64_t counter_ = 0;  // sampleNode calls since init; 64-bit for long precision runs
  int nodeCount_ = 0;
};

// ensemble 0: a Gibbs (sampler 0) or Metropolis (sampler 1) chain;
// ensemble 1: parallel tempering of that sampler type.
std::unique_ptr<SamplerEnsemble> makeSampler(int samplerType, int ensembleType, const std::vector<NetNode*>& nodes);

}  // namespace bn
