/*
 * Checks nodes, links and the network that creates them, mainly how a change in one place shows up
 * in another. The tests add nodes by name, link them with connect, then read the outcome through
 * parents, children, tables, depth or printed text. Nodes and tables depend on the same links: a
 * link added or removed changes the child's parents, and its table comes back filled with -1.
 * Values therefore have to be set after the links they depend on.
 */
#include <gtest/gtest.h>

#include <set>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/TopologicalSort.h"

using namespace bn;
using Values = std::vector<double>;
using NodeSet = std::set<NetNode*>;

namespace {
// Drops order and duplicates, so a comparison through it shows membership only; repeated entries
// need a separate size check.
NodeSet asSet(const std::vector<NetNode*>& v) { return {v.begin(), v.end()}; }
}  // namespace

TEST(NetNodeTest, Basics) {
  NetNode n("X", 2, 1);
  EXPECT_EQ(n.states().labels(), (std::vector<std::string>{"state0", "state1"}));
  EXPECT_EQ(n.kindName(), "decision");
  // A node built outside a network has id -1; addNode hands out ids from 0.
  EXPECT_EQ(n.toString(), "X[-1]");
  n.setKind(7);
  EXPECT_EQ(n.kindName(), "");
  n.setKind(2);
  EXPECT_EQ(n.kindName(), "utility");
  // An empty attribute name is ignored, which is why the list is empty once "position" is removed.
  n.setAttribute("", "x");
  n.setAttribute("position", "1,2");
  EXPECT_EQ(n.attribute("position"), "1,2");
  n.removeAttribute("position");
  EXPECT_TRUE(n.attributes().empty());
  EXPECT_FALSE(n.hasEvidence());
  n.states().setEvidenceState(1);
  EXPECT_TRUE(n.hasEvidence());
}

TEST(NetNodeTest, MarkovBlanket) {
  BayesianNet net("mb");
  NetNode* a = net.addNode("A", 2);
  NetNode* b = net.addNode("B", 2);
  NetNode* c = net.addNode("C", 2);
  NetNode* d = net.addNode("D", 2);
  NetNode* e = net.addNode("E", 2);
  net.connect(a, c);
  net.connect(b, c);
  net.connect(c, d);
  net.connect(e, d);
  std::vector<NetNode*> blanket = c->markovBlanket();
  // The set comparison below would hide a node listed twice, so the count is checked first.
  EXPECT_EQ(blanket.size(), 4u);
  EXPECT_EQ(asSet(blanket), (NodeSet{a, b, d, e}));
  // B is in A's blanket only as the other parent of C; D, a grandchild, stays out.
  EXPECT_EQ(asSet(a->markovBlanket()), (NodeSet{c, b}));
  EXPECT_EQ(asSet(e->markovBlanket()), (NodeSet{d, c}));
  // Parents come back in the order they were connected, which also fixes the layout of the child's
  // table.
  EXPECT_EQ(c->parents(), (std::vector<NetNode*>{a, b}));
  EXPECT_EQ(c->children(), (std::vector<NetNode*>{d}));
}

TEST(BayesianNetTest, NodesAndLinks) {
  BayesianNet net("N");
  EXPECT_EQ(net.toString(), "BayesianNet: N\n");
  NetNode* a = net.addNode("A", 2);
  NetNode* b = net.addNode("B", 2);
  // The name alone decides a clash, whatever the state count, and case matters: "a" is accepted
  // beside "A".
  EXPECT_EQ(net.addNode("A", 3), nullptr);
  EXPECT_NE(net.addNode("a", 2), nullptr);
  EXPECT_EQ(net.nodeCount(), 3);
  EXPECT_EQ(a->toString(), "A[0]");
  EXPECT_EQ(net.findNode("B"), b);
  EXPECT_EQ(net.findNode("b"), nullptr);

  EXPECT_TRUE(net.connect(a, b));
  EXPECT_FALSE(net.connect(a, b));
  // Only the same link in the same direction is refused. The reverse link is accepted even though
  // it closes a cycle, so acyclicity has to be asked of the graph separately.
  EXPECT_TRUE(net.connect(b, a));
  EXPECT_TRUE(net.isLinked(a, b));
  EXPECT_TRUE(net.isLinked(b, a));
  EXPECT_EQ(net.links().size(), 2u);
  EXPECT_FALSE(net.graph().isAcyclic());
  net.disconnect(b, a);
  EXPECT_TRUE(net.graph().isAcyclic());
  net.disconnect(b, a);  // absent: nothing happens
  EXPECT_EQ(net.links().size(), 1u);

  // Linking and unlinking reset the child's table but not the parent's.
  a->table().setValues(Values{0.4, 0.6});
  // One parent with two states gives two configurations of two cells each, hence four values.
  b->table().setValues(Values{0.1, 0.9, 0.2, 0.8});
  net.disconnect(a, b);
  EXPECT_EQ(a->table().values(), (Values{0.4, 0.6}));
  EXPECT_FALSE(net.isLinked(a, b));
  // Without parents a single configuration remains, so two unset cells replace the four values.
  EXPECT_EQ(b->table().values(), (Values{-1, -1}));
  b->table().setValues(Values{0.5, 0.5});
  net.connect(a, b);
  EXPECT_EQ(a->table().values(), (Values{0.4, 0.6}));
  EXPECT_EQ(b->table().values(), Values(4, -1.0));

  BayesianNet other("O");
  NetNode* stranger = other.addNode("S", 2);
  // Both ends must belong to the network that makes the link.
  EXPECT_FALSE(net.connect(a, stranger));
}

TEST(BayesianNetTest, RemovingANodeRelaysItsChildsTable) {
  BayesianNet net("N");
  NetNode* p = net.addNode("P", 2);
  NetNode* q = net.addNode("Q", 3);
  NetNode* c = net.addNode("C", 2);
  net.connect(p, c);
  net.connect(q, c);
  net.connect(q, p);
  // P has 2 states and Q has 3, so C has 2 * 3 = 6 configurations and 12 cells.
  ASSERT_EQ(c->table().configurationCount(), 6);
  c->table().setValues(Values(12, 0.5));
  EXPECT_TRUE(net.removeNode("P"));
  EXPECT_FALSE(net.removeNode("P"));
  EXPECT_EQ(net.findNode("P"), nullptr);
  EXPECT_EQ(net.nodeCount(), 2);
  EXPECT_EQ(c->parents(), std::vector<NetNode*>{q});
  EXPECT_EQ(c->table().configurationCount(), 3);
  // Q alone leaves 3 configurations of 2 cells; the old 0.5 values are not carried over.
  EXPECT_EQ(c->table().values(), Values(6, -1.0));
  // Removing P took both P to C and Q to P with it, leaving Q to C.
  EXPECT_EQ(net.links().size(), 1u);
  EXPECT_TRUE(q->children() == std::vector<NetNode*>{c});
  // The parent's states are gone: adding a state to Q still relays C.
  q->states().addState("");
  EXPECT_EQ(c->table().configurationCount(), 4);
}

TEST(BayesianNetTest, DestroyingANodeWithChildrenIsSafe) {
  // The network ends with tables still observing their parents' states, in
  // either order of destruction.
  for (int order = 0; order < 2; ++order) {
    BayesianNet net("N");
    NetNode* first = net.addNode("A", 2);
    NetNode* second = net.addNode("B", 2);
    // On the second pass the parent is the node added last, so parent and child swap their places
    // in creation order.
    if (order) std::swap(first, second);
    net.connect(first, second);
    // Asking for the count makes the table exist before the network is destroyed at the end of the
    // pass.
    EXPECT_EQ(second->table().configurationCount(), 2);
    NetNode* self = net.addNode("S", 2);
    EXPECT_TRUE(net.connect(self, self));
    // A self-link is accepted as a link, yet the node does not become its own parent.
    EXPECT_TRUE(self->parents().empty());
  }
  BayesianNet net("N");
  NetNode* self = net.addNode("S", 2);
  net.connect(self, self);
  EXPECT_TRUE(net.removeNode("S"));
  EXPECT_TRUE(net.links().empty());
}

TEST(BayesianNetTest, DepthEndsOnAnyGraph) {
  BayesianNet net("N");
  NetNode* a = net.addNode("A", 2);
  NetNode* b = net.addNode("B", 2);
  NetNode* c = net.addNode("C", 2);
  NetNode* d = net.addNode("D", 2);
  net.connect(a, b);
  net.connect(b, c);
  net.connect(a, c);
  EXPECT_EQ(net.depth(a), 0);
  EXPECT_EQ(net.depth(b), 1);
  // Depth follows the longest path from a root: A to C directly is 1 step, but through B it is 2.
  EXPECT_EQ(net.depth(c), 2);
  // A cycle through the node, and one above it that does not pass through it.
  net.connect(c, a);
  EXPECT_EQ(net.depth(a), -1);
  net.connect(c, d);
  // D is not on the cycle, but its ancestors are, so it has no finite depth either.
  EXPECT_EQ(net.depth(d), -1);
}

TEST(BayesianNetTest, OrderLoopsAndText) {
  BayesianNet net("N");
  NetNode* a = net.addNode("A", 2);
  NetNode* b = net.addNode("B", 2);
  NetNode* c = net.addNode("C", 2);
  net.connect(c, a);
  net.connect(b, a);
  TopologicalSort sort;
  net.graph().setOrdering(&sort);
  ASSERT_TRUE(net.graph().reorder());
  // Reordering changes the node list itself, and the ids follow the new positions, as the graph
  // text below shows.
  EXPECT_EQ(net.nodes(), (std::vector<NetNode*>{c, b, a}));
  EXPECT_TRUE(net.findLoops(false).empty());
  auto loops = net.findLoops(true);
  EXPECT_TRUE(loops.empty());
  // C to B joins the two parents of A. Ignoring direction, the three links now form a triangle,
  // though no directed cycle exists.
  net.connect(c, b);
  loops = net.findLoops(true);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(asSet(loops[0]), (NodeSet{a, b, c}));
  EXPECT_EQ(net.graph().toString(),
            "Graph has 3 vertices.\nVertex: C[0]\nVertex: B[1]\nVertex: A[2]\n"
            "Edge: C[0]->A[2]\nEdge: B[1]->A[2]\nEdge: C[0]->B[1]\n");

  // A was linked to C before B, so C varies slowest: the pair 0.5, 0.5 belongs to C = state0, B =
  // state1.
  a->table().setValues(Values{1, 0, 0.5, 0.5, 0.25, 0.75, 0, 1});
  b->states().setEvidenceState(1);
  EXPECT_EQ(net.toString(),
            "BayesianNet: N\n"
            "C,B : A {state0(0),state1(0)}\n"
            "state0,state0 : 1,0\nstate0,state1 : 0.5,0.5\n"
            "state1,state0 : 0.25,0.75\nstate1,state1 : 0,1\n\n"
            "C : B {state0(0),state1(1:evidence)}\nstate0 : -1,-1\nstate1 : -1,-1\n\n"
            "C {state0(0),state1(0)}\n-1,-1\n\n");
  net.setAttribute("k", "v");
  EXPECT_EQ(net.attribute("k"), "v");
  net.clear();
  EXPECT_EQ(net.nodeCount(), 0);
  EXPECT_TRUE(net.links().empty());
  // Clearing also restarts the numbering, so the next node gets id 0 again.
  EXPECT_EQ(net.addNode("Z", 2)->id(), 0);
}
