#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "netmodule/windows/GraphLayout.h"

using namespace cvmodule::graphlayout;

namespace {

double widthOf(const LayoutGraph& g, int i) {
  return size_t(i) < g.nodeWidths.size() ? std::max(g.nodeWidth, g.nodeWidths[size_t(i)]) : g.nodeWidth;
}

// A hub with 40 leaves (too many to stand around it at one link's length),
// six nodes all linked to each other, a chain of five and four nodes
// without links; with wideName, one of the chain has a long name.
LayoutGraph crowded(bool wideName) {
  LayoutGraph g;
  g.nodeCount = 56;
  for (int leaf = 1; leaf <= 40; ++leaf) g.links.emplace_back(0, leaf);
  for (int a = 41; a < 47; ++a)
    for (int b = a + 1; b < 47; ++b) g.links.emplace_back(a, b);
  for (int k = 47; k < 51; ++k) g.links.emplace_back(k, k + 1);
  g.links.emplace_back(48, 48);  // a link to itself draws nothing and moves nothing
  if (wideName) {
    g.nodeWidths.assign(56, 0);
    g.nodeWidths[49] = 260;
  }
  return g;
}

}  // namespace

TEST(SpringLayout, ShapesApartInsideTheDiagramLinkedNodesCloserTheSameEachTime) {
  for (const bool wideName : {false, true}) {
    SCOPED_TRACE(wideName ? "a long name" : "short names");
    const LayoutGraph g = crowded(wideName);
    const std::vector<Point> at = springLayout(g, 1000);
    ASSERT_EQ(at.size(), size_t(g.nodeCount));
    for (int i = 0; i < g.nodeCount; ++i) {
      EXPECT_GE(at[size_t(i)].x - widthOf(g, i) / 2, -1e-9) << i;
      EXPECT_GE(at[size_t(i)].y - g.nodeHeight / 2, -1e-9) << i;
      for (int j = i + 1; j < g.nodeCount; ++j) {
        const bool meet = std::abs(at[size_t(i)].x - at[size_t(j)].x) < (widthOf(g, i) + widthOf(g, j)) / 2 &&
                          std::abs(at[size_t(i)].y - at[size_t(j)].y) < g.nodeHeight;
        EXPECT_FALSE(meet) << i << " and " << j;
      }
    }
    // Within the star, the hub is nearer its leaves than they are to each
    // other on average; the clique stays closer together than the leaves.
    auto dist = [&](int a, int b) {
      return std::hypot(at[size_t(a)].x - at[size_t(b)].x, at[size_t(a)].y - at[size_t(b)].y);
    };
    double hub = 0, leaves = 0;
    int pairs = 0;
    for (int a = 1; a <= 40; ++a) {
      hub += dist(0, a) / 40;
      for (int b = a + 1; b <= 40; ++b) leaves += dist(a, b), ++pairs;
    }
    EXPECT_LT(hub, leaves / pairs);
    double clique = 0;
    for (int a = 41; a < 47; ++a)
      for (int b = a + 1; b < 47; ++b) clique = std::max(clique, dist(a, b));
    EXPECT_LT(clique, leaves / pairs);

    const std::vector<Point> again = springLayout(g, 1000);
    for (size_t i = 0; i < at.size(); ++i) {
      EXPECT_EQ(again[i].x, at[i].x) << i;
      EXPECT_EQ(again[i].y, at[i].y) << i;
    }
  }
}

TEST(SpringLayout, EmptyAndSingleNode) {
  LayoutGraph g;
  EXPECT_TRUE(springLayout(g, 10).empty());
  g.nodeCount = 1;
  const std::vector<Point> one = springLayout(g, 0);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_DOUBLE_EQ(one[0].x, g.nodeWidth / 2);
  EXPECT_DOUBLE_EQ(one[0].y, g.nodeHeight / 2);
}
