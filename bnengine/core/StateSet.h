#pragma once
// The ordered state labels of a node and the evidence set on it, one value per
// state.  Observers (the probability tables) are told when states are added or
// removed and when the set is destroyed.
#include <string>
#include <vector>

#include "bnengine/core/Subject.h"

namespace bn {

class StateSet : public Subject {
 public:
  static constexpr const char* kLabelPrefix = "state";
  enum EvidenceMode { NoEvidence = -1, HardEvidence = 0, LikelihoodEvidence = 1 };

  // n states labelled state0, state1, ...; no evidence.
  explicit StateSet(int n);
  ~StateSet() override;

  int stateCount() const { return static_cast<int>(labels_.size()); }
  // The empty text for an index outside the range.
  std::string stateLabel(int index) const;
  const std::vector<std::string>& labels() const { return labels_; }
  // Index of the last state with exactly this label; -1 when none.
  int stateIndex(const std::string& label) const;

  // The name of the node these states belong to, for the refusals below
  // (the node keeps the text; none for a set of no node).
  void setOwnerName(const std::string* nodeName) { owner_ = nodeName; }

  // An empty label becomes "state" + count.  False for a label already used.
  // Clears the evidence and notifies.  A label a network file cannot hold
  // (NetworkCheck.h) is refused here and by renameState with
  // std::invalid_argument naming the node.
  bool addState(const std::string& label);
  // Refused when one state or fewer is left.  Clears the evidence and notifies.
  bool removeState(int index);
  // No duplicate test, no notification.
  bool renameState(int index, const std::string& label);

  // Hard evidence on the states labelled `label`; false (all values 0.0, mode
  // unchanged) when no state has that label.
  bool setEvidence(const std::string& label);
  bool setEvidenceState(int index);
  bool setLikelihood(int index, double value);
  bool setLikelihoods(const std::vector<double>& values);
  void clearEvidence();
  bool hasEvidence() const { return mode_ != NoEvidence; }
  int evidenceMode() const { return mode_; }
  const std::vector<double>& evidence() const { return evidence_; }
  double evidenceValue(int index) const { return evidence_[static_cast<std::size_t>(index)]; }
  // The last state whose value is above 0.0; -1 when none.
  int evidenceState() const;
  // label(value) per state, ":evidence)" marking evidenceState, joined with ",".
  std::string evidenceText() const;

 private:
  bool inRange(int index) const { return index >= 0 && index < stateCount(); }
  void requireWritableLabel(const std::string& label) const;

  std::vector<std::string> labels_;
  std::vector<double> evidence_;
  int mode_ = NoEvidence;
  const std::string* owner_ = nullptr;
};

}  // namespace bn
