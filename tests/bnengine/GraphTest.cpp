/*
 * Checks how a graph numbers, links, orders, searches and prints vertices and directed edges that
 * it does not own. Each test builds a small graph through the fixture, which keeps the objects
 * alive, and compares the graph's answers by pointer. Sorting runs either through an ordering
 * attached to the graph or directly on a vertex list. Cycle search also renumbers the vertices, so
 * checks on ids depend on the order of calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "bnengine/core/Graph.h"
#include "bnengine/core/TopologicalSort.h"

using namespace bn;

namespace {

// Vertices and edges that the test owns, as a network would.
struct Fixture {
  Graph g;
  // Held by pointer so that addresses given to the graph stay valid when the vector grows.
  std::vector<std::unique_ptr<Vertex>> vertices;
  std::vector<std::unique_ptr<DirectedEdge>> edges;

  Vertex* add() {
    vertices.push_back(std::make_unique<Vertex>());
    g.addVertex(vertices.back().get());
    return vertices.back().get();
  }
  // Returns the graph's verdict, but the edge stays in `edges` even when refused, so indexes there
  // count refused edges too.
  bool link(Vertex* a, Vertex* b) {
    edges.push_back(std::make_unique<DirectedEdge>(a, b));
    return g.addEdge(edges.back().get());
  }
};

// Drops order, because a cycle may be listed from any of its vertices; it also hides repeats.
std::set<Vertex*> asSet(const std::vector<Vertex*>& v) { return {v.begin(), v.end()}; }

}  // namespace

TEST(GraphTest, VerticesAndEdges) {
  Fixture f;
  Vertex* a = f.add();
  Vertex* b = f.add();
  EXPECT_EQ(a->id(), 0);
  EXPECT_EQ(b->id(), 1);
  EXPECT_FALSE(f.g.addVertex(a));
  EXPECT_EQ(a->id(), 0);

  EXPECT_TRUE(f.link(a, b));
  // A second a->b is refused, while b->a counts as a different edge.
  EXPECT_FALSE(f.link(a, b));
  EXPECT_TRUE(f.link(b, a));
  EXPECT_EQ(f.g.edges().size(), 2u);
  EXPECT_EQ(a->children(), std::vector<Vertex*>{b});
  EXPECT_EQ(a->parents(), std::vector<Vertex*>{b});
  // One entry per edge, not per vertex: b is listed for a->b and again for b->a.
  EXPECT_EQ(a->neighbours(), (std::vector<Vertex*>{b, b}));

  Vertex outsider;
  EXPECT_FALSE(f.link(a, &outsider));
  EXPECT_EQ(f.g.findVertexById(1), b);
  EXPECT_EQ(f.g.findVertexById(7), nullptr);
  EXPECT_EQ(f.g.findEdge(a, b), f.edges[0].get());

  DirectedEdge ab(a, b), ba(b, a);
  EXPECT_FALSE(ab == ba);
  EXPECT_TRUE(ab < ba);
  EXPECT_EQ(ab.other(a), b);
  EXPECT_EQ(ab.other(&outsider), nullptr);
  Edge undirected(a, b, 1);
  EXPECT_TRUE(undirected.equals(ba));
  // Two separate edge objects compare equal once their ends agree in direction.
  ab.reverse();
  EXPECT_TRUE(ab == ba);
}

TEST(GraphTest, RemoveVertexDropsItsEdgesAtTheOtherEnds) {
  Fixture f;
  Vertex* a = f.add();
  Vertex* b = f.add();
  Vertex* c = f.add();
  f.link(a, b);
  f.link(c, a);
  EXPECT_TRUE(f.g.removeVertex(a));
  EXPECT_FALSE(f.g.removeVertex(a));
  EXPECT_TRUE(b->incoming().empty());
  EXPECT_TRUE(c->outgoing().empty());
  EXPECT_TRUE(f.g.edges().empty());
  EXPECT_EQ(a->incoming().size(), 1u);  // its own lists stay
  EXPECT_EQ(f.g.vertexCount(), 2);
}

TEST(GraphTest, FindEdgeAnswersOnlyTheGraphsOwnEdges) {
  Fixture f;
  Vertex* a = f.add();
  Vertex* b = f.add();
  Vertex* c = f.add();
  f.link(a, b);
  f.link(b, c);
  f.link(c, a);
  EXPECT_EQ(f.g.findEdge(b, c), f.edges[1].get());
  EXPECT_EQ(f.g.findEdge(c, b), nullptr);
  f.g.removeVertex(a);
  // a still holds its edges, which the graph no longer lists.
  EXPECT_EQ(f.g.findEdge(a, b), nullptr);
  EXPECT_EQ(f.g.findEdge(c, a), nullptr);
  EXPECT_EQ(f.g.findEdge(b, c), f.edges[1].get());
}

TEST(GraphTest, TopologicalOrderPutsParentsFirst) {
  Fixture f;
  Vertex* a = f.add();
  Vertex* b = f.add();
  Vertex* c = f.add();
  f.link(c, a);
  f.link(b, a);
  TopologicalSort sort;
  f.g.setOrdering(&sort);
  ASSERT_TRUE(f.g.reorder());
  // Both b and c have no parents; the exact list also fixes this tie, with c first although b was
  // added earlier.
  EXPECT_EQ(f.g.vertices(), (std::vector<Vertex*>{c, b, a}));

  // A larger graph: every vertex comes after each of its parents.
  Fixture h;
  std::vector<Vertex*> v;
  for (int i = 0; i < 8; ++i) v.push_back(h.add());
  // Pairs are parent, child. Some run from a higher index to a lower one, such as 7->0, so
  // insertion order would not pass.
  const int links[][2] = {{7, 0}, {6, 7}, {0, 3}, {5, 3}, {3, 1}, {2, 1}, {4, 2}, {6, 4}};
  for (auto [x, y] : links) h.link(v[x], v[y]);
  std::vector<Vertex*> order;
  ASSERT_TRUE(sort.apply(h.g.vertices(), order));
  // Checked first because find gives end() for a missing child, which would still compare as later
  // than its parent.
  ASSERT_EQ(order.size(), 8u);
  for (auto [x, y] : links) {
    auto px = std::find(order.begin(), order.end(), v[x]);
    auto py = std::find(order.begin(), order.end(), v[y]);
    EXPECT_LT(px, py) << x << "->" << y;
  }
}

TEST(GraphTest, CyclesAreFound) {
  Fixture f;
  EXPECT_TRUE(f.g.isAcyclic());
  Vertex* a = f.add();
  Vertex* b = f.add();
  Vertex* c = f.add();
  f.link(a, b);
  f.link(b, c);
  EXPECT_TRUE(f.g.isAcyclic());
  f.link(c, a);
  EXPECT_FALSE(f.g.isAcyclic());
  TopologicalSort sort;
  f.g.setOrdering(&sort);
  // A failed reorder must leave the vertex list as it was, hence the copy.
  const auto before = f.g.vertices();
  EXPECT_FALSE(f.g.reorder());
  EXPECT_EQ(f.g.vertices(), before);
  auto components = f.g.findCycles(false);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(asSet(components[0]), (std::set<Vertex*>{a, b, c}));

  // A->B, B->A, C->A: one component holding A and B.
  Fixture g2;
  Vertex* x = g2.add();
  Vertex* y = g2.add();
  Vertex* z = g2.add();
  g2.link(x, y);
  g2.link(y, x);
  g2.link(z, x);
  // z leads into the cycle but cannot be reached from it, so it belongs to no component.
  components = g2.g.findCycles(false);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(asSet(components[0]), (std::set<Vertex*>{x, y}));
}

TEST(GraphTest, UndirectedCycles) {
  Fixture f;
  Vertex* a = f.add();
  Vertex* b = f.add();
  Vertex* c = f.add();
  f.link(a, b);
  f.link(b, c);
  f.link(a, c);
  // With true, directions are ignored: a->b, b->c, a->c closes a triangle, though no directed path
  // returns to its start.
  auto cycles = f.g.findCycles(true);
  ASSERT_EQ(cycles.size(), 1u);
  // The set comparison would miss a start vertex repeated at the end; the size does not.
  EXPECT_EQ(cycles[0].size(), 3u);
  EXPECT_EQ(asSet(cycles[0]), (std::set<Vertex*>{a, b, c}));
  EXPECT_TRUE(f.g.findCycles(false).empty());

  Fixture tree;
  Vertex* r = tree.add();
  for (int i = 0; i < 3; ++i) tree.link(r, tree.add());
  tree.link(tree.vertices[1].get(), tree.add());
  EXPECT_TRUE(tree.g.findCycles(true).empty());
}

TEST(GraphTest, FindCyclesRenumbers) {
  Fixture f;
  Vertex* a = f.add();
  Vertex* b = f.add();
  f.g.removeVertex(a);
  Vertex* c = f.add();
  // The id freed by removing a is not reused: b still has 1, so c gets 2.
  EXPECT_EQ(c->id(), 2);
  // Called only for its side effect: b goes from 1 to 0, c from 2 to 1, and the next vertex gets
  // 2.
  f.g.findCycles(false);
  EXPECT_EQ(b->id(), 0);
  EXPECT_EQ(c->id(), 1);
  EXPECT_EQ(f.add()->id(), 2);
}

TEST(GraphTest, TextForms) {
  Fixture f;
  EXPECT_EQ(f.g.toString(), "Graph has no vertices.\n");
  Vertex* a = f.add();
  Vertex* b = f.add();
  f.link(a, b);
  EXPECT_EQ(f.g.toString(), "Graph has 2 vertices.\nVertex: 0\nVertex: 1\nEdge: 0->1\n");
  EXPECT_EQ(f.edges[0]->toString(), "0->1");
  f.g.clear();
  EXPECT_EQ(f.g.toString(), "Graph has no vertices.\n");
  // Clearing also restarts the numbering at 0.
  EXPECT_EQ(f.add()->id(), 0);
}
