/*
 * Keeps what an inference run found for each node and prints it as comma-separated rows. init
 * indexes the nodes and lets the concrete collector make its rows; after that, results are fetched
 * through belief, which the concrete class supplies. The row writers use the separate list given
 * to setOutputNodes, and they add no line end.
 */
#include "bnengine/inference/BeliefCollector.h"

#include "bnengine/core/NetNode.h"
#include "bnengine/core/TextUtil.h"
#include "platform/RealText.h"

namespace bn {

void writeNodeStateNames(std::ostream& out, const std::vector<NetNode*>& nodes) {
  bool first = true;
  for (NetNode* node : nodes) {
    const StateSet& states = node->states();
    for (int s = 0; s < states.stateCount(); ++s) {
      if (!first) out << ",";
      first = false;
      out << node->name() << "." << states.stateLabel(s);
    }
  }
}

// A node missing from the snapshot is skipped without an empty field, so the values line up with
// writeNodeStateNames only when the snapshot covers the same nodes.
void writeBeliefValues(std::ostream& out, const std::vector<NetNode*>& nodes, const BeliefSnapshot& beliefs,
                       bool engineFormat) {
  bool first = true;
  for (NetNode* node : nodes) {
    const auto it = beliefs.find(node);
    if (it == beliefs.end()) continue;
    for (double v : it->second) {
      if (!first) out << ",";
      first = false;
      if (engineFormat)
        out << platform::realText(v);
      else
        out << v;
    }
  }
}

// createRows comes last because it relies on nodes_ and index_ being filled. A node listed twice
// keeps its later position in the index.
void BeliefCollector::init(const std::vector<NetNode*>& nodes) {
  clear();
  nodes_ = nodes;
  index_.clear();
  for (size_t i = 0; i < nodes_.size(); ++i) index_[nodes_[i]] = i;
  createRows();
}

int BeliefCollector::indexOf(const NetNode* node) const {
  const auto it = index_.find(node);
  return it == index_.end() ? -1 : static_cast<int>(it->second);
}

void BeliefCollector::snapshot(BeliefSnapshot& out) const {
  out.clear();
  for (NetNode* node : nodes_) belief(out[node], node);
}

int BeliefCollector::mostProbableState(const NetNode* node) const {
  Vector v;
  belief(v, node);
  int best = -1;
  // Starting at 0.0 with a strict comparison makes ties go to the earlier state: 0.4, 0.4, 0.2
  // gives 0, and all zeros give -1.
  double bestValue = 0.0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] > bestValue) {
      bestValue = v[i];
      best = static_cast<int>(i);
    }
  }
  return best;
}

void BeliefCollector::setOutputNodes(const std::vector<NetNode*>& nodes) { outputNodes_ = nodes; }

void BeliefCollector::writeNodeNames(std::ostream& out) const {
  for (size_t i = 0; i < outputNodes_.size(); ++i) {
    if (i) out << ",";
    out << outputNodes_[i]->name();
  }
}

void BeliefCollector::writeStateNames(std::ostream& out) const { writeNodeStateNames(out, outputNodes_); }

void BeliefCollector::writeMostProbableStates(std::ostream& out) const {
  for (size_t i = 0; i < outputNodes_.size(); ++i) {
    // The comma is written before the state is known, so a node without a probable state leaves an
    // empty field and later columns stay under their names.
    if (i) out << ",";
    const int s = mostProbableState(outputNodes_[i]);
    if (s >= 0) out << outputNodes_[i]->states().stateLabel(s);
  }
}

void BeliefCollector::writeBeliefs(std::ostream& out) const {
  BeliefSnapshot beliefs;
  for (NetNode* node : outputNodes_) belief(beliefs[node], node);
  writeBeliefValues(out, outputNodes_, beliefs, true);
}

// With three states and evidence on state 1 this gives 0, 1, 0. Without a valid evidence state the
// vector stays all zero.
void BeliefCollector::evidenceBelief(Vector& out, const NetNode* node) {
  const StateSet& states = node->states();
  out.resize(states.stateCount(), false);
  out.fill(0.0);
  const int e = states.evidenceState();
  if (e >= 0 && e < static_cast<int>(out.size())) out[e] = 1.0;
}

}  // namespace bn
