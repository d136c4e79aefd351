#pragma once
// The conditional probability table of a node: one row per configuration of the
// parents' states (first parent slowest, last fastest), one cell per state of
// the node.  A cell that has not been set holds -1.0.  The table lays itself
// out afresh, every cell unset, whenever the node gains or loses a parent or
// the states of the node or of a parent change; it learns of those changes as
// an observer of the node, of the node's states and of each parent's states.
//
// The cells are kept in one flat block, row by row: cell (r, s) lies at
// r * stateCount() + s.
#include <map>
#include <span>
#include <string>
#include <vector>

#include "bnengine/core/Attributed.h"
#include "bnengine/core/Matrix.h"
#include "bnengine/core/Subject.h"

namespace bn {

class NetNode;
class StateSet;

// A state index per parent node.
using ParentStates = std::map<const NetNode*, int>;

class ProbTable : public Observer, public Attributed {
 public:
  static constexpr double kUnset = -1.0;

  explicit ProbTable(NetNode* owner);
  // Same owner, layout and cells; observes the same subjects.
  ProbTable(const ProbTable& other);
  ProbTable& operator=(const ProbTable&) = delete;
  ~ProbTable() override;

  // Discards the layout when the owner, its states or a parent's states report.
  void update(Subject* subject) override;

  NetNode* owner() const { return owner_; }
  int stateCount() const;
  int configurationCount() const;
  // True when the layout would hold more cells than a table may (see
  // NetworkCheck.h): the table then has no configurations and no cells.
  bool oversize() const;
  // The parents the table is laid out for, in the owner's parent order.
  const std::vector<NetNode*>& parents() const;
  // The parents' state counts, in parent order.
  const std::vector<int>& parentStateCounts() const;

  // Read/write access to one cell.  A lookup that finds nothing gives the unset
  // cell: it reads -1.0 and whatever is written to it is discarded.
  double& cell(int state, const ParentStates& parentStates);
  double& cellByNames(const std::string& state, const std::vector<std::string>& parentLabels);
  double& cellAt(int state, int configuration);
  // The cell of a parentless node; -1.0 for a node with parents.
  double prior(int state) const;

  // Rows of the configurations that agree with the given parents' states
  // (parents not in the map match any state), summed and normalised when the
  // sum is above 0.
  std::vector<double> partialConditional(const ParentStates& parentStates) const;

  // Every cell, row by row.
  std::vector<double> values() const;
  // False when the count is not configurations x states.
  bool setValues(std::span<const double> values);
  // Each row divided by its sum (unset cells count 0 and become 0); a row whose
  // sum is not above 0 becomes uniform.
  void Normalize();
  // Every cell of the present layout becomes unset.
  void clearValues();
  // Sets the cell, clamped to [0, 1 - sum of the other set cells of its row].
  double& setCellClamped(int state, const ParentStates& parentStates, double value);
  // Mean row entropy in bits; 0 log 0 counts 0 and unset cells are skipped.
  // 0.0 for a discarded table.
  double meanEntropy() const;
  // Every cell p becomes p^(1/t); then the table is normalised.
  void temper(double t);
  // One row per state, one column per configuration (no columns when discarded).
  Matrix asMatrix() const;

  std::string toString() const;

  // Fast access for the inference code.  The configuration number of one state
  // index per parent (in parent order); -1 when it is not in the table.
  int configurationIndex(std::span<const int> parentStates) const;
  const double* row(int configuration) const;
  double* row(int configuration);
  std::span<const double> data() const;
  // The parents' state indices of a configuration, in parent order.
  std::vector<int> configuration(int configuration) const;

 private:
  void layOut() const;
  void discard();
  double& unsetCell() const;
  int configurationOf(const ParentStates& parentStates) const;

  NetNode* owner_;
  StateSet* states_;
  mutable std::vector<NetNode*> parents_;
  mutable std::vector<StateSet*> parentStates_;
  mutable std::vector<int> counts_;   // parents' state counts
  mutable std::vector<int> strides_;  // configuration stride of each parent
  mutable bool keyed_ = true;         // false when a parent has no states
  mutable bool dirty_ = true;
  mutable bool oversize_ = false;
  mutable int stateCount_ = 0;
  mutable int configurations_ = 0;
  mutable std::vector<double> cells_;
  mutable double unset_ = kUnset;
};

}  // namespace bn
