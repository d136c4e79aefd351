/*
 * Holds a node's state labels and, in a parallel vector, one evidence value per state, with a mode
 * telling hard evidence from likelihoods. Adding or removing a state clears the evidence and then
 * notifies the observers, upon which dependent tables discard their cells. Evidence changes and
 * renames notify nobody, so tables keep their cells.
 */
#include "bnengine/core/StateSet.h"

#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/TextUtil.h"

namespace bn {

StateSet::StateSet(int n) {
  for (int i = 0; i < n; ++i) labels_.push_back(kLabelPrefix + intToString(i));
  evidence_.assign(labels_.size(), 0.0);
}

// The observer list is copied first, because a table's update detaches it from its parents' states
// while the loop runs.
StateSet::~StateSet() {
  // Tables that depend on these states let go of them.
  const std::vector<Observer*> current = observers();
  for (Observer* o : current) o->update(this);
}

std::string StateSet::stateLabel(int index) const {
  return inRange(index) ? labels_[static_cast<std::size_t>(index)] : std::string();
}

int StateSet::stateIndex(const std::string& label) const {
  // Searches from the end, so the last of several equal labels wins.
  for (int i = stateCount() - 1; i >= 0; --i)
    if (labels_[static_cast<std::size_t>(i)] == label) return i;
  return -1;
}

void StateSet::requireWritableLabel(const std::string& label) const {
  requireWritable(owner_ ? *owner_ : std::string(), true, label);
}

bool StateSet::addState(const std::string& label) {
  // Throws on a label that cannot be held, before anything has changed.
  requireWritableLabel(label);
  // An empty label is replaced by the prefix and the current state count, the number the
  // constructor would have used for this position.
  std::string name = label.empty() ? kLabelPrefix + intToString(stateCount()) : label;
  if (stateIndex(name) >= 0) return false;
  labels_.push_back(std::move(name));
  evidence_.push_back(0.0);
  // Evidence is reset before notifying, so observers see labels and evidence that already agree.
  clearEvidence();
  notify();
  return true;
}

bool StateSet::removeState(int index) {
  // The last remaining state cannot be removed.
  if (stateCount() <= 1 || !inRange(index)) return false;
  labels_.erase(labels_.begin() + index);
  evidence_.erase(evidence_.begin() + index);
  clearEvidence();
  notify();
  return true;
}

bool StateSet::renameState(int index, const std::string& label) {
  if (!inRange(index)) return false;
  requireWritableLabel(label);
  labels_[static_cast<std::size_t>(index)] = label;
  return true;
}

bool StateSet::setEvidence(const std::string& label) {
  bool matched = false;
  // Each state bearing the label gets 1.0, the others 0.0.
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    bool hit = labels_[i] == label;
    evidence_[i] = hit ? 1.0 : 0.0;
    matched = matched || hit;
  }
  if (matched) mode_ = HardEvidence;
  return matched;
}

bool StateSet::setEvidenceState(int index) {
  if (!inRange(index)) return false;
  evidence_.assign(labels_.size(), 0.0);
  evidence_[static_cast<std::size_t>(index)] = 1.0;
  mode_ = HardEvidence;
  return true;
}

bool StateSet::setLikelihood(int index, double value) {
  if (!inRange(index)) return false;
  // Only this state's value changes; the others keep theirs, which are 0.0 after clearEvidence.
  evidence_[static_cast<std::size_t>(index)] = value;
  mode_ = LikelihoodEvidence;
  return true;
}

bool StateSet::setLikelihoods(const std::vector<double>& values) {
  if (values.size() != labels_.size()) return false;
  evidence_ = values;
  mode_ = LikelihoodEvidence;
  return true;
}

void StateSet::clearEvidence() {
  evidence_.assign(labels_.size(), 0.0);
  mode_ = NoEvidence;
}

// The last state with a value above 0 is returned, whatever the mode, or -1 when there is none.
// Likelihoods {0.7, 0.3} thus give 1, not the likelier state.
int StateSet::evidenceState() const {
  int found = -1;
  for (std::size_t i = 0; i < evidence_.size(); ++i)
    if (evidence_[i] > 0.0) found = static_cast<int>(i);
  return found;
}

std::string StateSet::evidenceText() const {
  // At most one state is marked as evidence, even when several values are above 0.
  const int marked = evidenceState();
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < labels_.size(); ++i) {
    pieces.push_back(labels_[i] + "(" + doubleToString(evidence_[i]) +
                     (static_cast<int>(i) == marked ? ":evidence)" : ")"));
  }
  return join(",", pieces);
}

}  // namespace bn
