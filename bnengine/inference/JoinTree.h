#pragma once
// Exact inference on a join tree built from a network's families, for
// repeated propagation of different evidence over fixed tables (the E-step
// of EM).  Variables are numbered 0..n-1; the family of variable v is its
// parents in table order followed by v itself, and its table lies as the
// engine keeps it: parents' configurations row by row (last parent fastest),
// v's state fastest of all.
//
// The tree comes from a greedy elimination order (fewest cells added first):
// each eliminated variable makes one clique of itself and its remaining
// neighbours, linked to the clique of the first of those neighbours
// eliminated after it.  Every clique table is held in full, so the tree is
// refused when one would hold more cells than the table budget.
#include <cstdint>
#include <vector>

namespace bn {

class JoinTree {
 public:
  // Throws std::length_error when a clique table would exceed the budget
  // (kMostTableCells, NetworkCheck.h).
  JoinTree(std::vector<int> card, std::vector<std::vector<int>> families);

  // The cells of the largest clique table.
  std::uint64_t largestClique() const { return largest_; }
  // One table per family, laid out as above.
  void setTables(const std::vector<std::vector<double>>& tables);
  // Propagates the evidence (a state per variable, -1 where unknown).
  // Gives false when the tables rule the evidence out.
  bool propagate(const std::vector<int>& evidence);
  // After propagate: adds weight x P(family configuration | evidence) to
  // each cell of counts (the family's table layout).
  void addFamilyPosterior(int family, double weight, std::vector<double>& counts) const;

 private:
  struct Clique {
    std::vector<int> vars;
    std::vector<std::uint64_t> strides;  // last variable fastest
    std::uint64_t size = 1;
    int parent = -1;                      // -1 for a root
    std::vector<int> families;            // tables multiplied in here
    std::vector<double> potential;
    std::vector<double> separator;        // toward the parent, over vars shared
    double total = 0.0;                   // sum of the calibrated potential
  };

  // Visits the clique's entries consistent with the evidence, with the
  // offset of each into the given tables (their strides by clique variable).
  template <class Strides, class Visit>
  void forEachConsistent(const Clique& c, const Strides& strides, Visit visit) const;
  std::vector<std::uint64_t> stridesOf(const Clique& c, const std::vector<int>& vars) const;
  std::vector<std::uint64_t> separatorStrides(int clique) const;

  std::vector<int> card_;
  std::vector<std::vector<int>> families_;
  std::vector<std::vector<double>> tables_;
  std::vector<Clique> cliques_;  // children before parents
  std::vector<int> familyClique_;
  std::vector<std::vector<std::uint64_t>> familyStrides_;  // by clique variable
  std::vector<std::vector<std::uint64_t>> sepStrides_;     // by clique variable
  std::vector<std::vector<std::uint64_t>> sepStridesInParent_;
  std::vector<std::vector<const std::vector<std::uint64_t>*>> familyStridesOf_;  // by clique
  std::vector<int> evidence_;
  mutable std::vector<std::uint64_t> scratchOffsets_;
  mutable std::vector<std::size_t> scratchFree_;
  mutable std::vector<int> scratchAt_;
  std::uint64_t largest_ = 0;
};

}  // namespace bn
