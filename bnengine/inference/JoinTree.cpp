/*
 * Computes exact posteriors by passing messages over a tree of clique tables. The constructor does
 * the structural work once: it eliminates the variables, links the cliques and precomputes strides
 * that map clique entries to separator and family cells. setTables() then supplies the numbers,
 * propagate() calibrates the cliques for one evidence row, and addFamilyPosterior() reads the
 * result, so they must be called in that order. Cliques are stored in elimination order, which
 * lets plain forward and backward loops serve as the two message passes.
 */
#include "bnengine/inference/JoinTree.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

#include "bnengine/core/NetworkCheck.h"

namespace bn {

namespace {

using One = std::array<const std::vector<std::uint64_t>*, 1>;
// For walks that need only the clique entry and no offset into another table.
constexpr std::array<const std::vector<std::uint64_t>*, 0> kNone{};

// Strides of a table over vars, the last variable fastest.
std::vector<std::uint64_t> ownStrides(const std::vector<int>& vars, const std::vector<int>& card) {
  std::vector<std::uint64_t> out(vars.size());
  std::uint64_t s = 1;
  // Cards 2, 3, 4 give strides 12, 4, 1.
  for (std::size_t k = vars.size(); k-- > 0;) {
    out[k] = s;
    s *= static_cast<std::uint64_t>(card[static_cast<std::size_t>(vars[k])]);
  }
  return out;
}

}  // namespace

JoinTree::JoinTree(std::vector<int> card, std::vector<std::vector<int>> families)
    : card_(std::move(card)), families_(std::move(families)) {
  const std::size_t n = card_.size();
  // Links all members of a family pairwise, which later guarantees a clique that holds the whole
  // family. The ordered sets also fix the variable order inside cliques and separators.
  std::vector<std::set<int>> adjacent(n);
  for (const auto& f : families_)
    for (int a : f)
      for (int b : f)
        if (a != b) adjacent[static_cast<std::size_t>(a)].insert(b);

  // Greedy elimination: fewest fill-in links first, then the smallest clique.
  std::vector<bool> gone(n, false);
  std::vector<int> position(n, 0);
  std::vector<std::vector<int>> separators;  // each clique's remaining neighbours
  for (std::size_t step = 0; step < n; ++step) {
    int best = -1;
    std::uint64_t bestFill = 0;
    double bestWeight = 0.0;
    for (std::size_t v = 0; v < n; ++v) {
      if (gone[v]) continue;
      const std::set<int>& nb = adjacent[v];
      // Counts neighbour pairs not yet linked: three neighbours with one link among them give a
      // fill of 2.
      std::uint64_t fill = 0;
      for (auto a = nb.begin(); a != nb.end(); ++a)
        for (auto b = std::next(a); b != nb.end(); ++b)
          if (!adjacent[static_cast<std::size_t>(*a)].count(*b)) ++fill;
      double weight = static_cast<double>(card_[v]);
      for (int a : nb) weight *= static_cast<double>(card_[static_cast<std::size_t>(a)]);
      // Strict comparisons leave full ties with the lowest-numbered variable, so the order is the
      // same for the same input.
      if (best < 0 || fill < bestFill || (fill == bestFill && weight < bestWeight)) {
        best = static_cast<int>(v);
        bestFill = fill;
        bestWeight = weight;
      }
    }
    const std::size_t v = static_cast<std::size_t>(best);
    Clique c;
    c.vars.push_back(best);
    for (int a : adjacent[v]) c.vars.push_back(a);
    std::uint64_t size = 1;
    for (int a : c.vars) {
      size *= static_cast<std::uint64_t>(std::max(card_[static_cast<std::size_t>(a)], 1));
      if (size > kMostTableCells)
        throw std::length_error("a clique table of exact inference would hold more than " +
                                std::to_string(kMostTableCells) + " cells, beyond the memory budget");
    }
    c.size = size;
    c.strides = ownStrides(c.vars, card_);
    largest_ = std::max(largest_, size);
    separators.emplace_back(c.vars.begin() + 1, c.vars.end());
    // Removes the variable and links its neighbours to each other, so they all meet again in the
    // clique of whichever goes first.
    for (int a : adjacent[v]) {
      std::set<int>& mine = adjacent[static_cast<std::size_t>(a)];
      mine.erase(best);
      for (int b : adjacent[v])
        if (b != a) mine.insert(b);
    }
    adjacent[v].clear();
    gone[v] = true;
    // The step is also the index of the clique pushed below, so position serves as a
    // variable-to-clique map from here on.
    position[v] = static_cast<int>(step);
    cliques_.push_back(std::move(c));
  }

  // Each clique hangs below the clique of its first neighbour eliminated later.
  for (std::size_t i = 0; i < cliques_.size(); ++i) {
    // All separator variables are eliminated after clique i, so a parent's index is always greater
    // than its child's. An empty separator leaves -1, giving one root per unconnected part of the
    // network.
    int parent = -1;
    for (int a : separators[i])
      if (parent < 0 || position[static_cast<std::size_t>(a)] < parent) parent = position[static_cast<std::size_t>(a)];
    cliques_[i].parent = parent;
  }
  sepStrides_.resize(cliques_.size());
  sepStridesInParent_.resize(cliques_.size());
  for (std::size_t i = 0; i < cliques_.size(); ++i) {
    Clique& c = cliques_[i];
    if (c.parent < 0) continue;
    const std::vector<int>& sep = separators[i];
    std::uint64_t sepSize = 1;
    for (int a : sep) sepSize *= static_cast<std::uint64_t>(card_[static_cast<std::size_t>(a)]);
    c.separator.assign(sepSize, 0.0);
    const std::vector<std::uint64_t> own = ownStrides(sep, card_);
    // Gives the separator's stride for each variable in vars, and 0 for those outside it, so
    // moving along such a variable stays on the same separator cell and sums it out. For clique
    // variables A, B, C and separator B, C with 3 and 4 states, the result is 0, 4, 1.
    auto byVariable = [&](const std::vector<int>& vars) {
      std::vector<std::uint64_t> out(vars.size(), 0);
      for (std::size_t k = 0; k < vars.size(); ++k)
        for (std::size_t j = 0; j < sep.size(); ++j)
          if (sep[j] == vars[k]) out[k] = own[j];
      return out;
    };
    sepStrides_[i] = byVariable(c.vars);
    sepStridesInParent_[i] = byVariable(cliques_[static_cast<std::size_t>(c.parent)].vars);
  }

  // Each family goes to the clique of its first variable eliminated: that
  // clique holds the whole family.
  familyClique_.resize(families_.size());
  familyStrides_.resize(families_.size());
  for (std::size_t f = 0; f < families_.size(); ++f) {
    const std::vector<int>& vars = families_[f];
    int at = std::numeric_limits<int>::max();
    for (int a : vars) at = std::min(at, position[static_cast<std::size_t>(a)]);
    if (vars.empty()) continue;
    familyClique_[f] = at;
    Clique& c = cliques_[static_cast<std::size_t>(at)];
    c.families.push_back(static_cast<int>(f));
    const std::vector<std::uint64_t> own = ownStrides(vars, card_);
    std::vector<std::uint64_t> strides(c.vars.size(), 0);
    for (std::size_t k = 0; k < c.vars.size(); ++k)
      for (std::size_t j = 0; j < vars.size(); ++j)
        if (vars[j] == c.vars[k]) strides[k] = own[j];
    familyStrides_[f] = std::move(strides);
  }
  // Holds pointers to elements of familyStrides_, which therefore must not be resized after this.
  familyStridesOf_.resize(cliques_.size());
  for (std::size_t i = 0; i < cliques_.size(); ++i)
    for (int f : cliques_[i].families) familyStridesOf_[i].push_back(&familyStrides_[static_cast<std::size_t>(f)]);
  for (Clique& c : cliques_) c.potential.assign(c.size, 0.0);
  evidence_.assign(n, -1);
}

// Tables are matched to families by index, and the copy lets the caller change its own afterwards.
void JoinTree::setTables(const std::vector<std::vector<double>>& tables) { tables_ = tables; }

// Walks the free variables like an odometer, the last one fastest, and updates the entry and every
// offset by adding strides instead of recomputing them. The scratch vectors belong to the tree, so
// visit must not start another walk on it, and two threads must not walk one tree at once.
template <class Strides, class Visit>
void JoinTree::forEachConsistent(const Clique& c, const Strides& strides, Visit visit) const {
  const std::size_t m = c.vars.size(), t = strides.size();
  std::uint64_t entry = 0;
  // Scratch kept between calls: a row's propagation makes many of them.
  std::vector<std::uint64_t>& offsets = scratchOffsets_;
  std::vector<std::size_t>& free = scratchFree_;
  std::vector<int>& at = scratchAt_;
  offsets.assign(t, 0);
  free.clear();
  for (std::size_t k = 0; k < m; ++k) {
    // An observed variable adds its state times the stride once and then stays fixed. The state
    // indexes directly, so it must be below the variable's card.
    const int e = evidence_[static_cast<std::size_t>(c.vars[k])];
    if (e < 0) {
      free.push_back(k);
      continue;
    }
    const std::uint64_t s = static_cast<std::uint64_t>(e);
    entry += s * c.strides[k];
    for (std::size_t j = 0; j < t; ++j) offsets[j] += s * (*strides[j])[k];
  }
  at.assign(free.size(), 0);
  for (;;) {
    // Runs at least once: with every variable observed, a single entry is visited.
    visit(entry, offsets.data());
    bool done = true;
    for (std::size_t i = free.size(); i-- > 0;) {
      const std::size_t k = free[i];
      const int states = card_[static_cast<std::size_t>(c.vars[k])];
      entry += c.strides[k];
      for (std::size_t j = 0; j < t; ++j) offsets[j] += (*strides[j])[k];
      if (++at[i] < states) {
        done = false;
        break;
      }
      // The digit has gone one past its last state: take its whole span back and carry to the next
      // free variable. With 3 states and stride 1, entry 2 becomes 3, returns to 0, and the next
      // variable's stride is added.
      const std::uint64_t back = static_cast<std::uint64_t>(states);
      entry -= c.strides[k] * back;
      for (std::size_t j = 0; j < t; ++j) offsets[j] -= (*strides[j])[k] * back;
      at[i] = 0;
    }
    if (done) return;
  }
}

bool JoinTree::propagate(const std::vector<int>& evidence) {
  evidence_ = evidence;
  evidence_.resize(card_.size(), -1);
  // Each clique starts as the product of its families' tables, over the
  // entries the evidence allows (the others are never read).
  for (Clique& c : cliques_) {
    // A clique without tables starts at 1, the neutral value for the messages multiplied in later.
    if (c.families.empty()) {
      forEachConsistent(c, kNone, [&](std::uint64_t e, const std::uint64_t*) { c.potential[e] = 1.0; });
      continue;
    }
    std::vector<const std::vector<std::uint64_t>*>& strides = familyStridesOf_[&c - cliques_.data()];
    const std::size_t count = c.families.size();
    forEachConsistent(c, strides, [&](std::uint64_t e, const std::uint64_t* o) {
      double p = 1.0;
      for (std::size_t j = 0; j < count; ++j) p *= tables_[static_cast<std::size_t>(c.families[j])][o[j]];
      c.potential[e] = p;
    });
  }
  // Collect toward the roots; each message is scaled to sum 1 so that long
  // chains of evidence do not underflow.
  for (std::size_t i = 0; i < cliques_.size(); ++i) {
    Clique& c = cliques_[i];
    if (c.parent < 0) continue;
    std::fill(c.separator.begin(), c.separator.end(), 0.0);
    double sum = 0.0;
    forEachConsistent(c, One{&sepStrides_[i]}, [&](std::uint64_t e, const std::uint64_t* o) {
      c.separator[o[0]] += c.potential[e];
      sum += c.potential[e];
    });
    // No mass left means the evidence is impossible under the tables; the negated test also
    // catches NaN.
    if (!(sum > 0.0)) return false;
    for (double& x : c.separator) x /= sum;
    Clique& p = cliques_[static_cast<std::size_t>(c.parent)];
    forEachConsistent(p, One{&sepStridesInParent_[i]},
                      [&](std::uint64_t e, const std::uint64_t* o) { p.potential[e] *= c.separator[o[0]]; });
  }
  // Distribute from the roots: each clique takes its parent's marginal over
  // their separator in place of the message it sent.
  std::vector<double> fresh;
  // Descending order finishes each parent before its children read it.
  for (std::size_t i = cliques_.size(); i-- > 0;) {
    Clique& c = cliques_[i];
    if (c.parent < 0) continue;
    const Clique& p = cliques_[static_cast<std::size_t>(c.parent)];
    fresh.assign(c.separator.size(), 0.0);
    forEachConsistent(p, One{&sepStridesInParent_[i]},
                      [&](std::uint64_t e, const std::uint64_t* o) { fresh[o[0]] += p.potential[e]; });
    forEachConsistent(c, One{&sepStrides_[i]}, [&](std::uint64_t e, const std::uint64_t* o) {
      const double old = c.separator[o[0]];
      // Dividing by the old message keeps the clique's own contribution from being counted twice:
      // an old value of 0.6 and a fresh one of 0.3 halve the matching entries. A zero message cell
      // came from zero entries, so 0 replaces what would be 0/0.
      c.potential[e] = old > 0.0 ? c.potential[e] * fresh[o[0]] / old : 0.0;
    });
  }
  for (Clique& c : cliques_) {
    // Roots send no message, so only this sum can reveal impossible evidence there. Since messages
    // were rescaled, total serves as a normaliser and is not in general the probability of the
    // evidence.
    c.total = 0.0;
    forEachConsistent(c, kNone, [&](std::uint64_t e, const std::uint64_t*) { c.total += c.potential[e]; });
    if (!(c.total > 0.0)) return false;
  }
  return true;
}

void JoinTree::addFamilyPosterior(int family, double weight, std::vector<double>& counts) const {
  const std::size_t f = static_cast<std::size_t>(family);
  if (families_[f].empty()) return;
  const Clique& c = cliques_[static_cast<std::size_t>(familyClique_[f])];
  const double scale = weight / c.total;
  forEachConsistent(c, One{&familyStrides_[f]},
                    [&](std::uint64_t e, const std::uint64_t* o) { counts[o[0]] += c.potential[e] * scale; });
}

}  // namespace bn
