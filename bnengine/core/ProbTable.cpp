/*
 * Keeps a node's conditional probabilities in a flat block that is laid out lazily. A change
 * reported by an observed subject only discards the layout; the next accessor that calls layOut
 * builds it again with unset cells. The members that hold the layout are mutable so that const
 * accessors can do this. Lookups turn parent states into a row number through the strides, then go
 * through cellAt or row. Pointers, references and spans into the cells hold only until the next
 * discard.
 */
#include "bnengine/core/ProbTable.h"

#include <algorithm>
#include <cmath>

#include "bnengine/core/NetNode.h"
#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/StateSet.h"
#include "bnengine/core/TextUtil.h"

namespace bn {

// The owner and its states stay observed for the table's whole life; the parents' states are
// attached in layOut and detached in discard.
ProbTable::ProbTable(NetNode* owner) : owner_(owner), states_(&owner->states()) {
  static_cast<Subject*>(owner_)->attach(this);
  states_->attach(this);
  layOut();
}

ProbTable::ProbTable(const ProbTable& other)
    : Observer(other),
      Attributed(other),
      owner_(other.owner_),
      states_(other.states_),
      parents_(other.parents_),
      counts_(other.counts_),
      strides_(other.strides_),
      keyed_(other.keyed_),
      dirty_(other.dirty_),
      oversize_(other.oversize_),
      stateCount_(other.stateCount_),
      configurations_(other.configurations_),
      cells_(other.cells_) {
  static_cast<Subject*>(owner_)->attach(this);
  states_->attach(this);
  // The copy needs its own attachment to each parent's states, or a change there would leave it
  // with a stale layout.
  for (NetNode* p : parents_) {
    parentStates_.push_back(&p->states());
    p->states().attach(this);
  }
}

ProbTable::~ProbTable() {
  static_cast<Subject*>(owner_)->detach(this);
  states_->detach(this);
  for (StateSet* s : parentStates_) s->detach(this);
}

// Reports from subjects this table does not depend on leave the cells alone.
void ProbTable::update(Subject* subject) {
  bool ours = subject == static_cast<Subject*>(owner_) || subject == states_ ||
              std::find(parentStates_.begin(), parentStates_.end(), subject) != parentStates_.end();
  if (ours) discard();
}

// Parents' states are detached before the lists are cleared, since layOut attaches afresh to
// whatever parents the owner then has. A second call before the next layout finds the lists empty
// and does no harm.
void ProbTable::discard() {
  for (StateSet* s : parentStates_) s->detach(this);
  parents_.clear();
  parentStates_.clear();
  counts_.clear();
  strides_.clear();
  cells_.clear();
  configurations_ = 0;
  oversize_ = false;
  dirty_ = true;
}

// Builds the layout from the owner's current parents and state counts, and returns at once when it
// is up to date.
void ProbTable::layOut() const {
  if (!dirty_) return;
  stateCount_ = states_->stateCount();
  parents_ = owner_->parents();
  counts_.clear();
  parentStates_.clear();
  for (NetNode* p : parents_) {
    parentStates_.push_back(&p->states());
    // Attaching needs a non-const observer, though layOut is const.
    p->states().attach(const_cast<ProbTable*>(this));
    counts_.push_back(p->states().stateCount());
  }
  // A parent without states ends the configuration key there; the keyed
  // lookups then find nothing.
  std::size_t used = 0;
  while (used < counts_.size() && counts_[used] > 0) ++used;
  keyed_ = used == counts_.size();
  strides_.assign(counts_.size(), 0);
  dirty_ = false;
  // Sizes are counted in 64 bits against the budget before anything is made:
  // a table beyond it stays empty, and every lookup in it finds nothing.
  const std::span<const int> keyed(counts_.data(), used);
  // At least one state is counted, so that a node without states still has its number of
  // configurations bounded. This also keeps the int strides below from overflowing.
  oversize_ = !tableCells(static_cast<std::uint64_t>(std::max(stateCount_, 1)), keyed);
  if (oversize_) {
    keyed_ = false;
    configurations_ = 0;
    cells_.clear();
    cells_.shrink_to_fit();
    return;
  }
  // Strides grow from the last parent to the first: state counts {2, 3} give strides {3, 1} and 6
  // configurations. Without parents the stride stays 1, which makes a single row.
  int stride = 1;
  for (std::size_t k = used; k-- > 0;) {
    strides_[k] = stride;
    stride *= counts_[k];
  }
  configurations_ = stride;
  cells_.assign(static_cast<std::size_t>(configurations_) * static_cast<std::size_t>(stateCount_),
                kUnset);
}

double& ProbTable::unsetCell() const {
  // Reset at each call, so a value written through an earlier reference never shows up in a later
  // failed lookup.
  unset_ = kUnset;
  return unset_;
}

int ProbTable::stateCount() const {
  layOut();
  return stateCount_;
}

bool ProbTable::oversize() const {
  layOut();
  return oversize_;
}

int ProbTable::configurationCount() const {
  layOut();
  return configurations_;
}

const std::vector<NetNode*>& ProbTable::parents() const {
  layOut();
  return parents_;
}

const std::vector<int>& ProbTable::parentStateCounts() const {
  layOut();
  return counts_;
}

// Sums state times stride: with state counts {2, 3}, states {1, 2} give 1 * 3 + 2 = 5. A wrong
// number of states or one out of range gives -1.
int ProbTable::configurationIndex(std::span<const int> parentStates) const {
  layOut();
  if (!keyed_ || parentStates.size() != counts_.size()) return -1;
  int r = 0;
  for (std::size_t k = 0; k < counts_.size(); ++k) {
    int s = parentStates[k];
    if (s < 0 || s >= counts_[k]) return -1;
    r += s * strides_[k];
  }
  return r;
}

std::vector<int> ProbTable::configuration(int configuration) const {
  layOut();
  std::vector<int> out;
  // An oversize table has all strides 0, so the division below must not be reached.
  if (oversize_) return out;
  // Reverses configurationIndex: for state counts {2, 3}, number 5 gives 5 / 3 % 2 = 1 and 5 / 1 %
  // 3 = 2. It stops at the first parent without states, so the result can be shorter than the
  // parent list.
  for (std::size_t k = 0; k < counts_.size() && counts_[k] > 0; ++k)
    out.push_back(configuration / strides_[k] % counts_[k]);
  return out;
}

// The number is not checked: it must lie in [0, configurationCount()).
const double* ProbTable::row(int configuration) const {
  layOut();
  return cells_.data() + static_cast<std::size_t>(configuration) * static_cast<std::size_t>(stateCount_);
}

double* ProbTable::row(int configuration) {
  layOut();
  return cells_.data() + static_cast<std::size_t>(configuration) * static_cast<std::size_t>(stateCount_);
}

std::span<const double> ProbTable::data() const {
  layOut();
  return cells_;
}

// Reads parents_ without laying out, so callers call layOut first. A parent missing from the map
// gives -1; nodes that are not parents are ignored.
int ProbTable::configurationOf(const ParentStates& parentStates) const {
  std::vector<int> key;
  key.reserve(parents_.size());
  for (NetNode* p : parents_) {
    auto it = parentStates.find(p);
    if (it == parentStates.end()) return -1;
    key.push_back(it->second);
  }
  return configurationIndex(key);
}

double& ProbTable::cell(int state, const ParentStates& parentStates) {
  layOut();
  int r = configurationOf(parentStates);
  // configurations_ is one past the last row, so cellAt answers a failed lookup with the unset
  // cell.
  return cellAt(state, r < 0 ? configurations_ : r);
}

double& ProbTable::cellByNames(const std::string& state,
                               const std::vector<std::string>& parentLabels) {
  layOut();
  int s = states_->stateIndex(state);
  if (s < 0 || parentLabels.size() != parents_.size()) return unsetCell();
  std::vector<int> key;
  for (std::size_t k = 0; k < parents_.size(); ++k) {
    int index = parents_[k]->states().stateIndex(parentLabels[k]);
    if (index < 0) return unsetCell();
    key.push_back(index);
  }
  int r = configurationIndex(key);
  return r < 0 ? unsetCell() : cellAt(s, r);
}

double& ProbTable::cellAt(int state, int configuration) {
  layOut();
  if (configuration < 0 || configuration >= configurations_ || state < 0 || state >= stateCount_)
    return unsetCell();
  return cells_[static_cast<std::size_t>(configuration) * static_cast<std::size_t>(stateCount_) +
                static_cast<std::size_t>(state)];
}

double ProbTable::prior(int state) const {
  layOut();
  if (!parents_.empty() || state < 0 || state >= stateCount_) return kUnset;
  // Without parents there is one row, so the state is the cell's position.
  return cells_[static_cast<std::size_t>(state)];
}

// Matching rows count equally; they are not weighted by the parents' probabilities. With state
// counts {2, 3} and only the second parent given, in state 1, rows 1 and 4 are summed.
std::vector<double> ProbTable::partialConditional(const ParentStates& parentStates) const {
  layOut();
  const std::size_t n = static_cast<std::size_t>(stateCount_);
  std::vector<double> result(n, 0.0);
  std::vector<int> key;  // -1: any state
  for (NetNode* p : parents_) {
    auto it = parentStates.find(p);
    key.push_back(it == parentStates.end() ? -1 : it->second);
  }
  for (int r = 0; r < configurations_; ++r) {
    bool match = true;
    for (std::size_t k = 0; k < key.size() && k < strides_.size() && counts_[k] > 0; ++k) {
      if (key[k] >= 0 && r / strides_[k] % counts_[k] != key[k]) {
        match = false;
        break;
      }
    }
    if (!match) continue;
    const double* cells = cells_.data() + static_cast<std::size_t>(r) * n;
    for (std::size_t s = 0; s < n; ++s) result[s] += cells[s];
  }
  double sum = 0.0;
  for (double x : result) sum += x;
  if (sum > 0.0)
    for (double& x : result) x /= sum;
  return result;
}

std::vector<double> ProbTable::values() const {
  layOut();
  return cells_;
}

bool ProbTable::setValues(std::span<const double> values) {
  layOut();
  // On a wrong count the table is left untouched.
  if (values.size() != cells_.size()) return false;
  std::copy(values.begin(), values.end(), cells_.begin());
  return true;
}

// A row {0.2, unset, 0.6} sums to 0.8 and becomes {0.25, 0, 0.75}; a row with every cell unset
// becomes uniform.
void ProbTable::Normalize() {
  layOut();
  const std::size_t n = static_cast<std::size_t>(stateCount_);
  for (int r = 0; r < configurations_; ++r) {
    double* cells = cells_.data() + static_cast<std::size_t>(r) * n;
    double sum = 0.0;
    for (std::size_t s = 0; s < n; ++s)
      if (cells[s] != kUnset) sum += cells[s];
    if (!(sum > 0.0)) {
      for (std::size_t s = 0; s < n; ++s) cells[s] = 1.0 / static_cast<double>(n);
      continue;
    }
    for (std::size_t s = 0; s < n; ++s) cells[s] = cells[s] == kUnset ? 0.0 : cells[s] / sum;
  }
}

void ProbTable::clearValues() {
  // A discarded table has no cells, and its next layout starts unset anyway.
  if (dirty_) return;
  std::fill(cells_.begin(), cells_.end(), kUnset);
}

double& ProbTable::setCellClamped(int state, const ParentStates& parentStates, double value) {
  layOut();
  int r = configurationOf(parentStates);
  if (r < 0 || state < 0 || state >= stateCount_) return unsetCell();
  double* cells = row(r);
  double rest = 0.0;
  // Unset cells are left out of the sum, as their -1.0 would raise the limit. In a row {0.3,
  // unset, 0.5}, setting the middle cell to 0.4 stores about 0.2.
  for (int s = 0; s < stateCount_; ++s)
    if (s != state && cells[s] != kUnset) rest += cells[s];
  if (value < 0.0) value = 0.0;
  if (value > 1.0 - rest) value = 1.0 - rest;
  cells[state] = value;
  return cells[state];
}

// Does not lay out a discarded table. Each configuration has the same weight, and the natural
// logarithms are converted to bits at the end: a single row {0.5, 0.5} gives 1.
double ProbTable::meanEntropy() const {
  if (dirty_ || configurations_ == 0) return 0.0;
  const std::size_t n = static_cast<std::size_t>(stateCount_);
  double total = 0.0;
  for (int r = 0; r < configurations_; ++r) {
    const double* cells = cells_.data() + static_cast<std::size_t>(r) * n;
    double h = 0.0;
    for (std::size_t s = 0; s < n; ++s)
      if (cells[s] > 0.0) h -= cells[s] * std::log(cells[s]);
    total += h / configurations_;
  }
  return total / std::log(2.0);
}

// For t above 1 the rows flatten, for t between 0 and 1 they sharpen: with t = 0.5, {0.2, 0.8}
// becomes {0.04, 0.64}, then about {0.06, 0.94}.
void ProbTable::temper(double t) {
  layOut();
  for (double& p : cells_) p = std::pow(p, 1.0 / t);
  Normalize();
}

Matrix ProbTable::asMatrix() const {
  // When the table is discarded, stateCount_ may be out of date, so the states are asked directly.
  const std::size_t n = static_cast<std::size_t>(dirty_ ? states_->stateCount() : stateCount_);
  if (dirty_) return Matrix(n, 0);
  Matrix m(n, static_cast<std::size_t>(configurations_));
  for (int r = 0; r < configurations_; ++r)
    for (std::size_t s = 0; s < n; ++s)
      m(s, static_cast<std::size_t>(r)) = cells_[static_cast<std::size_t>(r) * n + s];
  return m;
}

// Writes a heading with the parents' names and the node's states with their evidence, then one
// line per configuration, led by the parents' labels when there are parents.
std::string ProbTable::toString() const {
  layOut();
  std::string out;
  std::vector<std::string> names;
  for (NetNode* p : parents_) names.push_back(p->name());
  if (!parents_.empty()) out += join(",", names) + " : ";
  out += owner_->name() + " {" + states_->evidenceText() + "}\n";
  const std::size_t n = static_cast<std::size_t>(stateCount_);
  for (int r = 0; r < configurations_; ++r) {
    if (!parents_.empty()) {
      std::vector<std::string> labels;
      std::vector<int> config = configuration(r);
      for (std::size_t k = 0; k < config.size(); ++k)
        labels.push_back(parents_[k]->states().stateLabel(config[k]));
      out += join(",", labels) + " : ";
    }
    std::vector<std::string> cells;
    for (std::size_t s = 0; s < n; ++s)
      cells.push_back(doubleToString(cells_[static_cast<std::size_t>(r) * n + s]));
    out += join(",", cells) + "\n";
  }
  return out;
}

}  // namespace bn
