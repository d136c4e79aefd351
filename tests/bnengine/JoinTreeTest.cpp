// Exact inference on the join tree against variable elimination on the
// reference networks, with evidence on several nodes; evidence the tables
// rule out; and the budget of clique tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/inference/JoinTree.h"
#include "tests/bnengine/ExactInference.h"

using namespace bn;

namespace {

// Checks a join tree, which works on plain variable numbers, against exact marginals of the same
// network. familiesOf numbers the nodes by their position and copies out state counts, families
// and tables; the first test puts its evidence in that numbering, propagates, and lets posterior
// sum each family's result down to one node. The other two tests write small inputs by hand:
// evidence of probability zero, and a family too large to build.
struct Tree {
  std::vector<NetNode*> nodes;
  std::vector<int> card;
  std::vector<std::vector<int>> families;
  std::vector<std::vector<double>> tables;
};

Tree familiesOf(const BayesianNet& net) {
  Tree t;
  t.nodes = net.nodes();
  std::map<const NetNode*, int> index;
  // The numbering must be complete before families are read: a parent may stand after its child in
  // nodes, and operator[] would silently give an unknown one index 0.
  for (std::size_t i = 0; i < t.nodes.size(); ++i) index[t.nodes[i]] = static_cast<int>(i);
  for (NetNode* n : t.nodes) {
    t.card.push_back(n->states().stateCount());
    std::vector<int> vars;
    for (const NetNode* p : n->parents()) vars.push_back(index[p]);
    // The node goes last, after its parents in table order, because the values run through the
    // node's own states fastest.
    vars.push_back(index[n]);
    t.families.push_back(vars);
    t.tables.push_back(n->table().values());
  }
  return t;
}

// P(node's family | evidence) marginalised to the node: the posterior.
std::vector<double> posterior(const JoinTree& tree, const Tree& t, std::size_t v) {
  std::vector<double> counts(t.tables[v].size(), 0.0);
  tree.addFamilyPosterior(static_cast<int>(v), 1.0, counts);
  std::vector<double> out(static_cast<std::size_t>(t.card[v]), 0.0);
  // The node's state is the fastest index, so the remainder picks it out: with two states, cells
  // 0, 2, 4 add to state 0 and cells 1, 3, 5 to state 1.
  for (std::size_t i = 0; i < counts.size(); ++i) out[i % out.size()] += counts[i];
  return out;
}

}  // namespace

TEST(JoinTree, PosteriorsEqualVariableElimination) {
  struct Case {
    const char* network;
    std::vector<std::pair<const char*, int>> evidence;
  } cases[] = {
      {"asia", {}},
      {"asia", {{"dysp", 0}, {"smoke", 1}}},
      {"alarm", {}},
      {"alarm", {{"HRBP", 2}, {"BP", 0}, {"VENTALV", 1}, {"HISTORY", 0}}},
      {"child", {{"LowerBodyO2", 0}, {"CO2Report", 1}, {"XrayReport", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    auto net = XmlBifReader().read(0, std::string(KBX_TEST_DATA_DIR) + "/bn/" + c.network + ".xml");
    ASSERT_NE(net, nullptr);
    Tree t = familiesOf(*net);
    JoinTree tree(t.card, t.families);
    tree.setTables(t.tables);
    // -1 marks a variable as unobserved.
    std::vector<int> evidence(t.nodes.size(), -1);
    for (const auto& [name, state] : c.evidence) {
      NetNode* n = net->findNode(name);
      ASSERT_NE(n, nullptr) << name;
      // The evidence is set twice, on the network for eliminate and by index for propagate; if
      // they differed, the two posteriors would answer different questions.
      n->states().setEvidenceState(state);
      evidence[static_cast<std::size_t>(std::find(t.nodes.begin(), t.nodes.end(), n) - t.nodes.begin())] = state;
    }
    ASSERT_TRUE(tree.propagate(evidence));
    const exacttest::Marginals exact = exacttest::eliminate(*net);
    double worst = 0.0;
    for (std::size_t v = 0; v < t.nodes.size(); ++v) {
      const std::vector<double> p = posterior(tree, t, v);
      const std::vector<double>& q = exact.at(t.nodes[v]);
      for (std::size_t s = 0; s < p.size(); ++s) worst = std::max(worst, std::fabs(p[s] - q[s]));
    }
    EXPECT_LT(worst, 1e-12);
  }
}

TEST(JoinTree, EvidenceTheTablesRuleOutIsReported) {
  // b copies a: a in state 0 with b in state 1 cannot happen.
  JoinTree tree({2, 2}, {{0}, {0, 1}});
  tree.setTables({{0.5, 0.5}, {1, 0, 0, 1}});
  EXPECT_FALSE(tree.propagate({0, 1}));
  EXPECT_TRUE(tree.propagate({0, 0}));
  // With a left open, b in state 1 forces a into state 1. This also shows that the tree can be
  // used again after evidence it rejected.
  EXPECT_TRUE(tree.propagate({-1, 1}));
  std::vector<double> counts(4, 0.0);
  tree.addFamilyPosterior(1, 2.0, counts);
  // The weight of 2.0 falls whole on the cell for a = 1, b = 1, which is 1 * 2 + 1 = 3.
  EXPECT_EQ(counts, (std::vector<double>{0, 0, 0, 2.0}));
}

TEST(JoinTree, CliquesBeyondTheBudgetAreRefused) {
  // One child of 30 binary parents: its family alone passes the budget.
  std::vector<int> card(31, 2);
  std::vector<std::vector<int>> families;
  std::vector<int> all;
  for (int i = 0; i < 30; ++i) {
    families.push_back({i});
    all.push_back(i);
  }
  // With the child added, the family spans 31 two-state variables, or 2^31 cells, which is 16 GiB
  // of doubles.
  all.push_back(30);
  families.push_back(all);
  try {
    JoinTree tree(card, families);
    ADD_FAILURE() << "a clique beyond the budget was built";
  } catch (const std::length_error& e) {
    EXPECT_NE(std::string(e.what()).find("memory budget"), std::string::npos) << e.what();
  }
}
