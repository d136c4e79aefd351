#pragma once
// The store of an inference run's results: each node's belief, its most
// probable state, and the comma-separated writers of repeated propagation.
#include <cstddef>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "bnengine/inference/InferenceAlgorithm.h"

namespace bn {

// "node.state" for every node and state in order, separated by ",".
void writeNodeStateNames(std::ostream& out, const std::vector<NetNode*>& nodes);
// The beliefs of every node and state in order, separated by ","; each the
// shortest text that reads back as the same double (engineFormat: the
// belief files a program reads), or with the stream's own formatting (the
// trace rows of LoopyBP, HybridBP and MCMC, for people to read).
void writeBeliefValues(std::ostream& out, const std::vector<NetNode*>& nodes, const BeliefSnapshot& beliefs,
                       bool engineFormat);

class BeliefCollector {
 public:
  virtual ~BeliefCollector() = default;
  // clear, then index the nodes (node -> position), one zeroed row each.
  virtual void init(const std::vector<NetNode*>& nodes);
  virtual void clear() = 0;
  // The node's normalised belief, one entry per state.
  virtual void belief(Vector& out, const NetNode* node) const = 0;
  virtual void snapshot(BeliefSnapshot& out) const;
  // First state holding the largest belief; -1 when no belief is above 0.
  virtual int mostProbableState(const NetNode* node) const;
  virtual void setOutputNodes(const std::vector<NetNode*>& nodes);
  virtual void writeNodeNames(std::ostream& out) const;
  virtual void writeStateNames(std::ostream& out) const;
  virtual void writeMostProbableStates(std::ostream& out) const;
  virtual void writeBeliefs(std::ostream& out) const;

  const std::vector<NetNode*>& nodes() const { return nodes_; }
  // Position of the node in the index; -1 when it is not indexed.
  int indexOf(const NetNode* node) const;

 protected:
  // Sizes the rows of the concrete collector after init has indexed the nodes.
  virtual void createRows() = 0;
  // 1.0 at the evidence state of an evidence node, 0.0 elsewhere.
  static void evidenceBelief(Vector& out, const NetNode* node);

  std::vector<NetNode*> nodes_;
  std::unordered_map<const NetNode*, size_t> index_;
  std::vector<NetNode*> outputNodes_;
};

}  // namespace bn
