/*
 * Passes evidence into a network's nodes and hands the propagation to an algorithm, returning that
 * algorithm's collector. The constructor runs setup(), so an algorithm that needs parameters must
 * have them by then; one swapped in later through setAlgorithm() is not set up here.
 */
#include "bnengine/inference/InferenceRun.h"

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/ParamTable.h"
#include "bnengine/inference/InferenceAlgorithm.h"

namespace bn {

InferenceRun::InferenceRun(BayesianNet* network, InferenceAlgorithm* algorithm, std::ostream* trace,
                           ProgressBar* bar)
    : network_(network), algorithm_(algorithm), bar_(bar), trace_(trace) {
  algorithm_->setup(network_, bar_, trace_);
}

InferenceRun::~InferenceRun() { closed_ = true; }

BeliefCollector* InferenceRun::propagate(const ParamTable* evidenceRow) {
  if (evidenceRow) {
    // Clearing first keeps nodes absent from this row from holding an earlier row's evidence. A
    // null row leaves the present evidence in force.
    clearEvidence();
    setEvidence(*evidenceRow);
  }
  if (!algorithm_->propagate()) return nullptr;
  return algorithm_->collector();
}

void InferenceRun::quit() {
  if (!closed_ && algorithm_) algorithm_->quit();
}

int InferenceRun::progress() const { return closed_ || !algorithm_ ? 0 : algorithm_->progress(); }

void InferenceRun::setEvidence(const ParamTable& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto& [key, value] = row.entry(i);
    if (NetNode* node = network_->findNode(key)) node->states().setEvidence(value);
  }
}

void InferenceRun::clearEvidence() {
  for (NetNode* node : network_->nodes())
    if (node->hasEvidence()) node->states().clearEvidence();
}

}  // namespace bn
