/*
 * Checks a node's probability table: its layout over parent states, access to cells, and the
 * operations that rescale or reset it. Values are stored one configuration after another, with the
 * node's own states side by side in each, and -1 marks an unset cell. Changes to links or states
 * discard the layout, and a later read such as values() or configurationCount() builds it afresh,
 * so tests set values again after each such change.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bnengine/core/BayesianNet.h"

using namespace bn;
using Values = std::vector<double>;

TEST(ProbTableTest, ParentlessNode) {
  BayesianNet net("n");
  NetNode* a = net.addNode("A", 2);
  ProbTable& t = a->table();
  // Having no parents still counts as one configuration, the empty one.
  EXPECT_EQ(t.configurationCount(), 1);
  EXPECT_EQ(t.values(), (Values{-1, -1}));
  EXPECT_EQ(t.prior(0), -1.0);
  // cell returns a reference, so assigning to it writes the table, and prior reads that same cell.
  t.cell(0, {}) = 0.3;
  EXPECT_EQ(t.prior(0), 0.3);
  EXPECT_EQ(t.toString(), "A {state0(0),state1(0)}\n0.3,-1\n");
}

TEST(ProbTableTest, LayoutOverParents) {
  BayesianNet net("n");
  NetNode* p = net.addNode("P", 2);
  NetNode* c = net.addNode("C", 3);
  ASSERT_TRUE(net.connect(p, c));
  ProbTable& t = c->table();
  EXPECT_EQ(t.configurationCount(), 2);
  EXPECT_EQ(t.stateCount(), 3);
  EXPECT_EQ(t.values(), Values(6, -1.0));
  ASSERT_TRUE(t.setValues(Values{0.1, 0.2, 0.7, 0.3, 0.3, 0.4}));
  // A list of the wrong length is refused and the earlier values stay, as the reads below confirm.
  EXPECT_FALSE(t.setValues(Values{0.5, 0.5}));
  EXPECT_EQ(t.cell(2, {{p, 0}}), 0.7);
  // The arguments are state, then configuration: state 0 of configuration 1 is the fourth stored
  // value.
  EXPECT_EQ(t.cellAt(0, 1), 0.3);
  EXPECT_EQ(t.cellByNames("state1", {"state1"}), 0.3);
  EXPECT_EQ(t.cellByNames("state1", {"nope"}), -1.0);
  EXPECT_EQ(t.cell(0, {}), -1.0);  // parent missing from the map
  // A prior exists only for a node without parents; otherwise the unset value is returned.
  EXPECT_EQ(t.prior(0), -1.0);
  EXPECT_EQ(t.configurationIndex(std::vector<int>{1}), 1);
  // P has states 0 and 1, so state 2 matches no configuration.
  EXPECT_EQ(t.configurationIndex(std::vector<int>{2}), -1);

  // The unset cell swallows writes.
  t.cellAt(0, 2) = 0.7;
  // Configuration 2 does not exist here. Such an access yields a stand-alone cell that reads -1
  // again even after the write.
  EXPECT_EQ(t.cellAt(0, 2), -1.0);

  Matrix m = t.asMatrix();
  ASSERT_EQ(m.rows(), 3u);
  ASSERT_EQ(m.columns(), 2u);
  // The matrix has states as rows and configurations as columns, the opposite of the printed text.
  EXPECT_EQ(m(2, 0), 0.7);
  EXPECT_EQ(m(0, 1), 0.3);
  EXPECT_EQ(t.toString(),
            "P : C {state0(0),state1(0),state2(0)}\n"
            "state0 : 0.1,0.2,0.7\n"
            "state1 : 0.3,0.3,0.4\n");

  // Evidence and state labels leave the values alone.
  p->states().setEvidenceState(0);
  p->states().renameState(0, "low");
  EXPECT_EQ(t.cellAt(2, 0), 0.7);

  // A new parent state lays the table out afresh.
  ASSERT_TRUE(p->states().addState("mid"));
  EXPECT_EQ(t.configurationCount(), 3);
  // Three parent states times three own states give 9 cells; the later steps give 3 * 4 = 12 and 2
  // * 4 = 8.
  EXPECT_EQ(t.values(), Values(9, -1.0));
  t.setValues(Values(9, 0.5));
  // So does a new state of the node itself, and removing one of the parent's.
  c->states().addState("");
  EXPECT_EQ(t.values(), Values(12, -1.0));
  t.setValues(Values(12, 0.25));
  p->states().removeState(2);
  EXPECT_EQ(t.values(), Values(8, -1.0));
}

TEST(ProbTableTest, TwoParentsOrderFirstSlowest) {
  BayesianNet net("n");
  NetNode* a = net.addNode("A", 2);
  NetNode* b = net.addNode("B", 3);
  NetNode* c = net.addNode("C", 2);
  net.connect(a, c);
  net.connect(b, c);
  ProbTable& t = c->table();
  ASSERT_EQ(t.configurationCount(), 6);
  Values v;
  for (int i = 0; i < 12; ++i) v.push_back(i);
  t.setValues(v);
  // Configuration (a=1, b=2) is number 1*3+2 = 5.
  EXPECT_EQ(t.cell(1, {{a, 1}, {b, 2}}), 11);
  // The reverse of the numbering above: 5 / 3 = 1 gives a, and the remainder 2 gives b.
  EXPECT_EQ(t.configuration(5), (std::vector<int>{1, 2}));
  // Each row holds two cells, so row 4 starts at cell 8, and the test stores the cell number as
  // the value.
  EXPECT_EQ(t.row(4)[0], 8);

  // Partial conditionals: every row of a = 1, summed and normalised.
  Values pc = t.partialConditional({{a, 1}});
  // a = 1 covers configurations 3 to 5, that is cells 6 to 11, with state 0 in the even ones. The
  // shares are 24 / 51 and 27 / 51.
  double r0 = 6 + 8 + 10, r1 = 7 + 9 + 11;
  EXPECT_DOUBLE_EQ(pc[0], r0 / (r0 + r1));
  EXPECT_DOUBLE_EQ(pc[1], r1 / (r0 + r1));
  Values all = t.partialConditional({});
  // With nothing fixed, all six rows count: the even cells add up to 30 out of 66.
  EXPECT_DOUBLE_EQ(all[0], 30.0 / 66.0);
}

TEST(ProbTableTest, Normalize) {
  BayesianNet net("n");
  NetNode* p = net.addNode("P", 4);
  NetNode* c = net.addNode("C", 2);
  net.connect(p, c);
  ProbTable& t = c->table();
  t.setValues(Values{2, 2, -1, 3, 0, 0, -1, -1});
  t.Normalize();
  // Each pair is scaled on its own. An unset cell beside a set one counts as 0, so {-1, 3} becomes
  // {0, 1}; a pair with nothing to scale becomes uniform.
  EXPECT_EQ(t.values(), (Values{0.5, 0.5, 0, 1, 0.5, 0.5, 0.5, 0.5}));
  const double nan = std::nan("");
  t.setValues(Values{nan, 1, 1, 3, 0, 0, -1, -1});
  t.Normalize();
  // A NaN spoils only its own configuration, which becomes uniform; {1, 3} is still divided by 4.
  EXPECT_EQ(t.cellAt(0, 0), 0.5);
  EXPECT_EQ(t.cellAt(1, 1), 0.75);
}

TEST(ProbTableTest, ClampEntropyTemperClear) {
  BayesianNet net("n");
  NetNode* a = net.addNode("A", 3);
  ProbTable& t = a->table();
  t.setValues(Values{0.5, -1, 0.2});
  // The cell may take only what the others leave: 1 - (0.5 + 0.2) = 0.3, so 0.9 is cut down. A
  // negative request becomes 0.
  EXPECT_DOUBLE_EQ(t.setCellClamped(1, {}, 0.9), 0.3);
  EXPECT_EQ(t.setCellClamped(0, {}, -2), 0.0);
  t.setValues(Values{0.5, 0.5, 0.0});
  // Entropy is in bits, so two equal halves give exactly 1.
  EXPECT_DOUBLE_EQ(t.meanEntropy(), 1.0);  // 0 log 0 counts 0
  t.setValues(Values{1.0, -1, -1});
  EXPECT_DOUBLE_EQ(t.meanEntropy(), 0.0);  // unset cells skipped
  t.setValues(Values{0.2, 0.3, 0.5});
  t.temper(1.0);
  EXPECT_DOUBLE_EQ(t.cellAt(2, 0), 0.5);
  t.setValues(Values{0.2, 0.3, 0.5});
  t.temper(0.5);  // squares, then normalises
  // The exponent is 1 / 0.5 = 2: the squares 0.04, 0.09 and 0.25 add up to 0.38. A temperature of
  // 1 changes nothing.
  EXPECT_DOUBLE_EQ(t.cellAt(2, 0), 0.25 / 0.38);
  t.clearValues();
  EXPECT_EQ(t.values(), Values(3, -1.0));

  // A discarded table is not laid out by these.
  NetNode* b = net.addNode("B", 2);
  t.setValues(Values{0.2, 0.3, 0.5});
  net.connect(b, a);
  // The new link has discarded the values and nothing has rebuilt the table yet, so there are no
  // rows to average.
  EXPECT_EQ(t.meanEntropy(), 0.0);
  EXPECT_EQ(t.asMatrix().columns(), 0u);
  t.clearValues();
  // Asking for the count does lay it out, now over B's two states.
  EXPECT_EQ(t.configurationCount(), 2);
}

TEST(ProbTableTest, AttributesAndCopies) {
  BayesianNet net("n");
  NetNode* p = net.addNode("P", 2);
  NetNode* c = net.addNode("C", 2);
  net.connect(p, c);
  ProbTable& t = c->table();
  t.setAttribute("", "ignored");
  t.setAttribute("k", "v");
  t.setAttribute("k", "w");
  // The empty name is ignored and the second "k" replaces the first, leaving one entry.
  EXPECT_EQ(t.attributes().size(), 1u);
  EXPECT_EQ(t.attribute("k"), "w");
  EXPECT_EQ(t.attribute("none"), "");
  t.setValues(Values{0.1, 0.9, 0.2, 0.8});
  {
    // The copy follows the parent's states by itself. It is destroyed at the end of this block,
    // and the original must still have the new layout afterwards.
    ProbTable copy(t);
    EXPECT_EQ(copy.values(), t.values());
    EXPECT_EQ(copy.attribute("k"), "w");
    p->states().addState("");  // both the table and its copy are told
    EXPECT_EQ(copy.configurationCount(), 3);
  }
  EXPECT_EQ(t.configurationCount(), 3);
  t.removeAttribute("k");
  EXPECT_TRUE(t.attributes().empty());
}
