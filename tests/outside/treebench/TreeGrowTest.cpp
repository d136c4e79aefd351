// The tree's growth against a direct search: on rows with tied values and
// missing values, every split is the best Gini cut any number column offers
// over the rows that reach the node, every node counts exactly those rows,
// and every row is routed to the node its values lead to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "outside/treebench/TreeGrow.h"

namespace {

struct Table {
  std::vector<learnkit::RawColumn> columns;
  std::vector<int> cls;  // class index per row ("a" 0, "b" 1, "c" 2)
};

// x1 continuous, x2 in steps of 0.5 (many ties), x3 missing in about one
// row of eight; the class follows x1 + x2 with noise.
Table makeTable(int rows, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-2, 2);
  Table t;
  t.columns.resize(4);
  for (int c = 0; c < 3; ++c) {
    t.columns[c].name = "x" + std::to_string(c + 1);
    t.columns[c].type = 3;
  }
  t.columns[3].name = "cls";
  t.columns[3].type = 1;
  for (int r = 0; r < rows; ++r) {
    const double x1 = u(gen), x2 = std::round(u(gen) * 2) / 2, x3 = gen() % 8 == 0 ? NAN : u(gen);
    const double s = x1 + x2 + (std::isnan(x3) ? 0 : 0.5 * x3) + 0.6 * u(gen);
    const int k = s < -1 ? 0 : s < 1 ? 1 : 2;
    t.columns[0].numbers.push_back(x1);
    t.columns[1].numbers.push_back(x2);
    t.columns[2].numbers.push_back(x3);
    t.columns[3].texts.push_back(std::string(1, static_cast<char>('a' + k)));
    t.cls.push_back(k);
  }
  return t;
}

// n times the Gini impurity of class counts.
double giniLoss(const double* counts) {
  const double n = counts[0] + counts[1] + counts[2];
  return n > 0 ? n - (counts[0] * counts[0] + counts[1] * counts[1] + counts[2] * counts[2]) / n : 0;
}

// The largest fall of impurity any cut of a number column gives over the rows.
double bestGain(const Table& t, const std::vector<int>& rows, int minLeaf) {
  double best = 0;
  for (int c = 0; c < 3; ++c) {
    std::vector<std::pair<double, int>> v;
    for (int r : rows)
      if (!std::isnan(t.columns[c].numbers[r])) v.emplace_back(t.columns[c].numbers[r], t.cls[r]);
    std::sort(v.begin(), v.end());
    double total[3] = {}, left[3] = {};
    for (const auto& e : v) total[e.second] += 1;
    for (size_t i = 0; i + 1 < v.size(); ++i) {
      left[v[i].second] += 1;
      if (v[i].first == v[i + 1].first || i + 1 < size_t(minLeaf) || v.size() - i - 1 < size_t(minLeaf)) continue;
      const double right[3] = {total[0] - left[0], total[1] - left[1], total[2] - left[2]};
      best = std::max(best, giniLoss(total) - giniLoss(left) - giniLoss(right));
    }
  }
  return best;
}

TEST(TreeGrowth, EverySplitIsTheBestCutOverTheRowsThatReachItsNode) {
  for (const auto& [rows, depth, minLeaf] : {std::tuple{3000, 4, 20}, std::tuple{800, 6, 1}, std::tuple{5000, 3, 400}}) {
    SCOPED_TRACE("rows " + std::to_string(rows) + ", depth " + std::to_string(depth) + ", leaf " + std::to_string(minLeaf));
    const Table t = makeTable(rows, static_cast<unsigned>(rows + depth));
    treebench::Tree tree;
    treebench::Routing routing;
    ASSERT_EQ(treebench::growTree(t.columns, {"cls", {"x1", "x2", "x3"}, depth, minLeaf}, tree, routing), "");
    ASSERT_EQ(tree.target.classes, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_GT(tree.nodes.size(), 3u);

    // The rows reaching each node, walked from the root; a row whose split
    // value is missing stays where it is.
    std::vector<std::vector<int>> at(tree.nodes.size());
    for (int r = 0; r < rows; ++r) {
      int node = 0;
      at[0].push_back(r);
      for (bool moved = true; moved;) {
        moved = false;
        for (int ci : tree.nodes[node].children) {
          const treebench::Node& n = tree.nodes[ci];
          const double v = t.columns[n.column[1] - '1'].numbers[r];
          if (std::isnan(v) || !(n.test == treebench::Node::Test::AtMost ? v <= n.cut : v > n.cut)) continue;
          node = ci;
          at[ci].push_back(r);
          moved = true;
          break;
        }
      }
      EXPECT_EQ(routing.node[r], node) << "row " << r;
    }
    for (size_t i = 0; i < tree.nodes.size(); ++i) {
      const treebench::Node& n = tree.nodes[i];
      double counts[3] = {};
      for (int r : at[i]) counts[t.cls[r]] += 1;
      ASSERT_EQ(n.counts.size(), 3u);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(n.counts[k], counts[k]) << "node " << n.id;
      const double best = bestGain(t, at[i], minLeaf);
      if (n.children.empty()) {
        // A leaf: at its depth, too few rows, pure, or no cut gains anything.
        if (n.depth < depth && at[i].size() >= 2u * minLeaf && giniLoss(counts) > 1e-12) {
          EXPECT_LE(best, 1e-12) << "node " << n.id;
        }
        continue;
      }
      const auto& l = tree.nodes[n.children[0]].counts;
      const auto& rc = tree.nodes[n.children[1]].counts;
      // The cut is measured over the rows that have a value in its column:
      // those that went on to the children.
      const double both[3] = {l[0] + rc[0], l[1] + rc[1], l[2] + rc[2]};
      const double gain = giniLoss(both) - giniLoss(l.data()) - giniLoss(rc.data());
      EXPECT_NEAR(gain, best, 1e-9 * std::max(1.0, best)) << "node " << n.id;
    }
  }
}

}  // namespace
