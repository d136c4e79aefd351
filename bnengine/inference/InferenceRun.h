#pragma once
// Binds a network, an algorithm and evidence for one or more propagations.
// Owns nothing it points to.
#include <ostream>

namespace bn {

class BayesianNet;
class BeliefCollector;
class InferenceAlgorithm;
class ParamTable;
class ProgressBar;

class InferenceRun {
 public:
  // Stores the four, then calls the algorithm's setup (its answer is not used;
  // its exceptions pass through).
  InferenceRun(BayesianNet* network, InferenceAlgorithm* algorithm, std::ostream* trace, ProgressBar* bar);
  virtual ~InferenceRun();

  // With a row of (node name, state label): the network's evidence is replaced
  // by the row's first.  The collector, or none when the algorithm fails.
  BeliefCollector* propagate(const ParamTable* evidenceRow);
  void quit();
  int progress() const;

  InferenceAlgorithm* algorithm() const { return algorithm_; }
  void setAlgorithm(InferenceAlgorithm* algorithm) { algorithm_ = algorithm; }
  void setProgressBar(ProgressBar* bar) { bar_ = bar; }

  // Hard evidence on each named node; unknown names are skipped.
  void setEvidence(const ParamTable& row);
  // Clears the evidence of every node that has some.
  void clearEvidence();

 private:
  BayesianNet* network_;
  InferenceAlgorithm* algorithm_;
  ProgressBar* bar_;
  std::ostream* trace_;
  bool closed_ = false;
};

}  // namespace bn
