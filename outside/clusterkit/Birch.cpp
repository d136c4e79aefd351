/*
 * Clusters the rows of a matrix in three stages run by birch. Rows enter a height-balanced tree as
 * count, sum and square sum; the leaf entries are then joined bottom-up, and a final search hands
 * each row the group of its nearest leaf entry. These summaries simply add up, so nodes, groups
 * and centres are formed without going back to the rows. The stages must run in this order, and
 * entry numbers have to stay stable between them, since groups and the search both refer to leaf
 * entries by index. The threshold may grow while the tree is filled.
 */
#include "outside/clusterkit/Birch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <nanoflann.hpp>

#include "outside/clusterkit/RowSource.h"
#include "outside/learnkit/RunSteps.h"

namespace clusterkit {

// Matches the whole text, case and spaces included. When nothing matches, out keeps its former
// value, so the result has to be tested before out is used.
bool cfDistanceOf(const std::string& text, CfDistance& out) {
  static const std::pair<const char*, CfDistance> names[] = {
      {"Euclid", CfDistance::D0},        {"Manhattan", CfDistance::D1},         {"Inter Cluster", CfDistance::D2},
      {"Intra Cluster", CfDistance::D3}, {"Variance Increase", CfDistance::D4}, {"Cosine", CfDistance::Cosine}};
  for (const auto& [name, d] : names)
    if (text == name) return out = d, true;
  return false;
}

void Cf::add(const Cf& o) {
  // An empty summary has a vector of length zero, which cannot be summed with a longer one.
  // Copying instead lets a default Cf start a running sum.
  if (n == 0) {
    *this = o;
    return;
  }
  n += o.n;
  ls += o.ls;
  ss += o.ss;
}

double Cf::radius() const {
  if (n <= 0) return 0;
  // Root mean square distance of the summarised rows from their centroid. Rows 1 and 3 in one
  // dimension have n 2, ls 4 and ss 10, giving sqrt(10 / 2 - 2 * 2) = 1. Rounding can push the
  // difference slightly below zero, and max keeps that from becoming NaN.
  return std::sqrt(std::max(0.0, ss / n - (ls / n).squaredNorm()));
}

Cf cfOfRow(const Matrix& x, int row) {
  Cf c;
  c.n = 1;
  c.ls = x.row(row).transpose();
  c.ss = c.ls.squaredNorm();
  return c;
}

// Both summaries must hold at least one row, because their counts are divisors.
double cfDistance(CfDistance m, const Cf& a, const Cf& b) {
  // The centroids' difference as an expression: no temporary vectors in the
  // tree's many comparisons.
  const auto apart = a.ls / a.n - b.ls / b.n;
  switch (m) {
    case CfDistance::D0: return apart.norm();
    case CfDistance::D1: return apart.lpNorm<1>();
    case CfDistance::D2:
      // Root of the mean squared distance over the pairs with one row from each side. Rows 0 and 2
      // against row 5 give (1 * 4 + 2 * 25 - 2 * 2 * 5) / 2 = 17, the mean of 25 and 9.
      return std::sqrt(std::max(0.0, (b.n * a.ss + a.n * b.ss - 2 * a.ls.dot(b.ls)) / (a.n * b.n)));
    case CfDistance::D3: {
      const double n = a.n + b.n, ss = a.ss + b.ss;
      if (n <= 1) return 0;
      return std::sqrt(std::max(0.0, (2 * n * ss - 2 * (a.ls + b.ls).squaredNorm()) / (n * (n - 1))));
    }
    // This one is a rise in squared error and has no root taken, so its values are in squared
    // units, unlike D0 to D3.
    case CfDistance::D4: return a.n * b.n / (a.n + b.n) * apart.squaredNorm();
    case CfDistance::Cosine: {
      const double nn = a.ls.norm() * b.ls.norm();
      // Sums point the same way as centroids, so the counts need not be divided out. A zero vector
      // has no direction and counts as orthogonal, at distance 1.
      return nn > 0 ? 1.0 - a.ls.dot(b.ls) / nn : 1.0;
    }
  }
  return 0;
}

namespace {

// In an inner node cf[i] is the sum of everything below child[i], so the two vectors must be
// changed together. A leaf has no children.
struct Node {
  bool leaf = true;
  std::vector<Cf> cf;
  std::vector<std::unique_ptr<Node>> child;  // inner nodes: one per entry
};

// The tree gains height only when its root splits, which keeps the leaves at one depth. It holds a
// reference to the options, which must outlive it.
class Tree {
 public:
  Tree(const BirchOptions& o) : o_(o), root_(std::make_unique<Node>()) {}

  void insert(const Cf& c) {
    auto sibling = insertInto(*root_, c);
    if (!sibling) return;
    auto root = std::make_unique<Node>();
    root->leaf = false;
    // The old root kept part of its entries and the sibling took the rest, so both sums are
    // computed afresh for the new root.
    root->cf = {sum(*root_), sum(*sibling)};
    root->child.push_back(std::move(root_));
    root->child.push_back(std::move(sibling));
    root_ = std::move(root);
  }
  int leafEntries() const { return leafEntries_; }
  void collect(std::vector<Cf>& out) const { collect(*root_, out); }

 private:
  static Cf sum(const Node& node) {
    Cf s;
    for (const auto& c : node.cf) s.add(c);
    return s;
  }
  // The nearest entry; the first when no distance compares (an infinite or
  // undefined one), -1 only for an empty node.
  int closest(const Node& node, const Cf& c) const {
    int best = node.cf.empty() ? -1 : 0;
    double bestD = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < node.cf.size(); ++i) {
      const double d = cfDistance(o_.distance, node.cf[i], c);
      if (d < bestD) bestD = d, best = static_cast<int>(i);
    }
    return best;
  }
  // Inserts; a new sibling when the node had to split.
  std::unique_ptr<Node> insertInto(Node& node, const Cf& c) {
    // Only the empty first root gives -1. A split leaves an entry on both sides, so an inner node
    // has a child to descend into.
    const int i = closest(node, c);
    if (node.leaf) {
      if (i >= 0) {
        Cf merged = node.cf[i];
        merged.add(c);
        // The test runs on a copy, so a refused merge leaves the entry unchanged. With a threshold
        // of 1, an entry of row 1 takes in row 3 (radius 1) but not row 4 (radius 1.5), which
        // becomes an entry of its own.
        if (merged.radius() <= o_.threshold) {
          node.cf[i] = merged;
          return nullptr;
        }
      }
      node.cf.push_back(c);
      ++leafEntries_;
      return static_cast<int>(node.cf.size()) > o_.leafEntries ? split(node) : nullptr;
    }
    auto sibling = insertInto(*node.child[i], c);
    if (!sibling) {
      node.cf[i].add(c);
      return nullptr;
    }
    // The child has just given some of its rows to the sibling. Adding c to the old sum would
    // count those rows in both entries, so the sum is rebuilt.
    node.cf[i] = sum(*node.child[i]);
    node.cf.push_back(sum(*sibling));
    node.child.push_back(std::move(sibling));
    return static_cast<int>(node.cf.size()) > o_.branching ? split(node) : nullptr;
  }
  // The farthest pair of entries seeds two nodes; every entry goes to the
  // nearer seed.
  std::unique_ptr<Node> split(Node& node) {
    const int m = static_cast<int>(node.cf.size());
    int a = 0, b = 1;
    // Starting below zero lets a pair at distance 0 qualify. If no distance compares, entries 0
    // and 1 remain the seeds, so a split needs at least two entries.
    double far = -1;
    for (int i = 0; i < m; ++i)
      for (int j = i + 1; j < m; ++j) {
        const double d = cfDistance(o_.distance, node.cf[i], node.cf[j]);
        if (d > far) far = d, a = i, b = j;
      }
    auto other = std::make_unique<Node>();
    other->leaf = node.leaf;
    Node keep;
    keep.leaf = node.leaf;
    for (int i = 0; i < m; ++i) {
      // The seeds are placed by index, not by distance, so neither side ends up empty even when
      // all entries coincide. Ties go to a.
      const bool toB = i == b || (i != a && cfDistance(o_.distance, node.cf[i], node.cf[b]) <
                                                cfDistance(o_.distance, node.cf[i], node.cf[a]));
      Node& to = toB ? *other : keep;
      // Summaries are copied because later rounds still measure against the seeds in node.cf; the
      // children are not read again here and can be moved.
      to.cf.push_back(node.cf[i]);
      if (!node.leaf) to.child.push_back(std::move(node.child[i]));
    }
    // The node keeps its address, since its parent already owns it, and only its contents are
    // replaced.
    node.cf = std::move(keep.cf);
    node.child = std::move(keep.child);
    return other;
  }
  static void collect(const Node& node, std::vector<Cf>& out) {
    if (node.leaf) {
      out.insert(out.end(), node.cf.begin(), node.cf.end());
      return;
    }
    for (const auto& c : node.child) collect(*c, out);
  }

  const BirchOptions& o_;
  std::unique_ptr<Node> root_;
  // Counts entries, not leaves. Splits merely move entries, so only the insertion of a new one
  // changes it.
  int leafEntries_ = 0;
};

// A larger threshold for a rebuild: at least twice the old one and the mean
// distance of each entry to its nearest other entry.
double grownThreshold(const std::vector<Cf>& entries, double old) {
  double sum = 0;
  int count = 0;
  // At most 2000 entries are sampled, each against all the others, which bounds the quadratic
  // work.
  for (size_t i = 0; i < entries.size() && i < 2000; ++i) {
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t j = 0; j < entries.size(); ++j)
      if (j != i) nearest = std::min(nearest, cfDistance(CfDistance::D0, entries[i], entries[j]));
    if (std::isfinite(nearest)) sum += nearest, ++count;
  }
  const double mean = count ? sum / count : 0;
  // The small floor makes the threshold rise even from 0 with coinciding entries. From 0 with
  // entries at 0, 1 and 3, the nearest distances 1, 1 and 2 give 4 / 3.
  return std::max({2 * old, mean, 1e-12});
}

}  // namespace

std::vector<Cf> buildLeafEntries(const Matrix& x, BirchOptions& options) {
  auto tree = std::make_unique<Tree>(options);
  for (int r = 0; r < x.rows(); ++r) {
    if ((r & 1023) == 0) learnkit::runStep(10, 60, r, x.rows());
    tree->insert(cfOfRow(x, r));
    if (tree->leafEntries() <= options.maxLeafEntries) continue;
    // Too many entries: the same entries again in a tree of a larger threshold.
    std::vector<Cf> entries;
    tree->collect(entries);
    // The new threshold must be set before the refill, as the tree reads it through its reference.
    // The count is checked again only after the next row, which may trigger another rebuild.
    options.threshold = grownThreshold(entries, options.threshold);
    tree = std::make_unique<Tree>(options);
    for (const auto& e : entries) tree->insert(e);
  }
  std::vector<Cf> out;
  tree->collect(out);
  return out;
}

namespace {

// n D3² / 2 of an entry of n rows, linear sum with the squared norm lsq and
// square sum ss: its sum of squared pairwise distances over n - 1.
double spreadOf(double n, double ss, double lsq) { return n <= 1 ? 0 : std::max(0.0, n * ss - lsq) / (n - 1); }

}  // namespace

double mergeCost(CfDistance m, const Cf& a, const Cf& b) {
  // One row against 100 weighs about 0.99, while 100 against 100 weighs 50.
  const double weight = a.n * b.n / (a.n + b.n);
  switch (m) {
    case CfDistance::D0:
    case CfDistance::D4: return cfDistance(CfDistance::D4, a, b);
    case CfDistance::D1:
    case CfDistance::D2: {
      const double d = cfDistance(m, a, b);
      return weight * d * d;
    }
    case CfDistance::D3: {
      const double la = a.ls.squaredNorm(), lb = b.ls.squaredNorm();
      // This difference can be negative: two entries of rows 0 and 2 each give 16 / 3 - 4 - 4.
      // Costs are therefore only compared with one another, not tested against zero.
      return spreadOf(a.n + b.n, a.ss + b.ss, la + lb + 2 * a.ls.dot(b.ls)) - spreadOf(a.n, a.ss, la) -
             spreadOf(b.n, b.ss, lb);
    }
    // One minus the cosine is half the squared distance of the unit directions.
    case CfDistance::Cosine: return weight * cfDistance(m, a, b);
  }
  return 0;
}

std::vector<std::vector<int>> mergeEntries(const std::vector<Cf>& entries, int k, CfDistance m) {
  const int n = static_cast<int>(entries.size());
  std::vector<Cf> cf = entries;
  std::vector<std::vector<int>> groups(n);
  for (int i = 0; i < n; ++i) groups[i] = {i};
  std::vector<char> alive(n, 1);
  std::vector<int> nearest(n, -1);
  std::vector<double> nearestD(n, std::numeric_limits<double>::infinity());
  // Finds the cheapest live partner of i by a full scan. The first live one is taken whatever its
  // cost, so an infinite or undefined cost still leaves i with a partner.
  auto refresh = [&](int i) {
    nearest[i] = -1;
    nearestD[i] = std::numeric_limits<double>::infinity();
    for (int j = 0; j < n; ++j) {
      if (j == i || !alive[j]) continue;
      const double d = mergeCost(m, cf[i], cf[j]);
      if (d < nearestD[i] || nearest[i] < 0) nearestD[i] = d, nearest[i] = j;
    }
  };
  for (int i = 0; i < n; ++i) refresh(i);
  // A k below 1 still ends with one group, and fewer entries than k are all left separate.
  for (int left = n; left > std::max(k, 1); --left) {
    learnkit::runStep(60, 90, n - left, n - std::max(k, 1));
    int a = -1;
    for (int i = 0; i < n; ++i)
      if (alive[i] && nearest[i] >= 0 && (a < 0 || nearestD[i] < nearestD[a])) a = i;
    if (a < 0) break;
    const int b = nearest[a];
    cf[a].add(cf[b]);
    groups[a].insert(groups[a].end(), groups[b].begin(), groups[b].end());
    groups[b].clear();
    // The slot of b is only marked dead, not erased, so the indices in nearest and groups stay
    // valid.
    alive[b] = 0;
    // Cached costs involving a or b are stale now that a has grown and b is gone, so these entries
    // scan again. The rest need only the comparison with a below.
    for (int i = 0; i < n; ++i)
      if (alive[i] && (i == a || nearest[i] == a || nearest[i] == b)) refresh(i);
    // The merged entry may now be nearest to others.
    for (int i = 0; i < n; ++i) {
      if (!alive[i] || i == a) continue;
      const double d = mergeCost(m, cf[i], cf[a]);
      if (d < nearestD[i]) nearestD[i] = d, nearest[i] = a;
    }
  }
  std::vector<std::vector<int>> out;
  for (int i = 0; i < n; ++i)
    if (alive[i]) out.push_back(std::move(groups[i]));
  return out;
}

namespace {

// The group of each row: the group of its nearest leaf entry, nearness by the
// centroids in the run's measure (cosine as the Euclidean distance of the
// directions).  A k-d tree over the entries keeps this fast for many rows.
std::vector<int> rowGroups(const Matrix& x, const std::vector<Cf>& leaves, const std::vector<int>& groupOf,
                           CfDistance m) {
  const int n = static_cast<int>(x.rows()), d = static_cast<int>(x.cols());
  const bool cosine = m == CfDistance::Cosine;
  Matrix centres(static_cast<Eigen::Index>(leaves.size()), d);
  // Row e of the centres is leaf entry e, so the index found by the search can be looked up in
  // groupOf directly.
  for (size_t e = 0; e < leaves.size(); ++e) centres.row(static_cast<Eigen::Index>(e)) = leaves[e].centroid().transpose();
  auto direction = [](auto&& row) {
    const double norm = row.norm();
    // A zero vector stays as it is, because dividing by its norm would give NaN.
    if (norm > 0) row /= norm;
  };
  if (cosine)
    for (Eigen::Index e = 0; e < centres.rows(); ++e) direction(centres.row(e));
  std::vector<int> out(n, 0);
  Eigen::RowVectorXd row(d);
  auto search = [&](auto& tree) {
    for (int r = 0; r < n; ++r) {
      row = x.row(r);
      if (cosine) direction(row);
      size_t nearest = 0;
      double dist = 0;
      tree.knnSearch(row.data(), 1, &nearest, &dist);
      out[r] = groupOf[nearest];
    }
  };
  const RowSource source{centres};
  // The measure is part of the tree's type, hence two branches. D2, D3 and D4 also take the
  // Euclidean one here, as they have no distance between plain points of their own in this search.
  if (m == CfDistance::D1) {
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L1_Adaptor<double, RowSource>, RowSource, -1, size_t> tree(
        d, source, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    search(tree);
  } else {
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Adaptor<double, RowSource>, RowSource, -1, size_t> tree(
        d, source, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    search(tree);
  }
  return out;
}

}  // namespace

BirchResult birch(const Matrix& x, BirchOptions options) {
  BirchResult res;
  res.leaves = buildLeafEntries(x, options);
  // Read after the tree is built, because buildLeafEntries raises the threshold in this local copy
  // of the options.
  res.threshold = options.threshold;
  const auto groups = mergeEntries(res.leaves, options.clusters, options.distance);
  const int k = static_cast<int>(groups.size()), d = static_cast<int>(x.cols());
  res.centres.resize(k, d);
  std::vector<int> groupOf(res.leaves.size(), 0);
  for (int j = 0; j < k; ++j) {
    Cf c;
    // Turns the groups into a lookup by entry while summing them. Centres thus come from the
    // merged entries, weighted by their row counts, and are not recomputed from the row assignment
    // that follows.
    for (int e : groups[j]) c.add(res.leaves[e]), groupOf[e] = j;
    res.centres.row(j) = c.centroid().transpose();
  }
  res.cluster = rowGroups(x, res.leaves, groupOf, options.distance);
  return res;
}

}  // namespace clusterkit
