// Message units and links of loopy belief propagation.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/loopybp/BpNode.h"
#include "tests/bnengine/InferenceTestNets.h"

using namespace bn;
using inferencetest::makeNet;

namespace {

void expectVector(const Vector& got, const std::vector<double>& want, double tol = 1e-12) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
}

void expectMatrix(const Matrix& got, const std::vector<std::vector<double>>& want) {
  ASSERT_EQ(got.rows(), want.size());
  for (std::size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(got.columns(), want[r].size());
    for (std::size_t c = 0; c < want[r].size(); ++c) EXPECT_DOUBLE_EQ(got(r, c), want[r][c]) << r << "," << c;
  }
}

// Units and links over a network, wired as the loopy algorithm wires them.
struct Wiring {
  std::vector<std::unique_ptr<BpNode>> units;
  std::vector<std::unique_ptr<BpLink>> links;

  Wiring(BayesianNet& net, double momentum, int type = 1) {
    std::map<const Vertex*, BpNode*> unitOf;
    for (NetNode* n : net.nodes()) {
      units.push_back(makeBpNode(n, momentum, type));
      unitOf[n] = units.back().get();
    }
    for (Edge* e : net.links()) {
      links.push_back(std::make_unique<BpLink>(unitOf[e->from()], unitOf[e->to()], type));
      unitOf[e->from()]->addLink(links.back().get());
      unitOf[e->to()]->addLink(links.back().get());
    }
  }
  void init() {
    for (auto& u : units) u->init();
  }
  void step() {
    for (auto& u : units) u->sendMessages();
    for (auto& u : units) u->commit();
  }
};

// a -> b -> c, two states each.
std::unique_ptr<BayesianNet> chain() {
  return makeNet({{"a", 2, {}, {0.2, 0.8}},
                  {"b", 2, {"a"}, {0.9, 0.1, 0.3, 0.7}},
                  {"c", 2, {"b"}, {0.6, 0.4, 0.1, 0.9}}});
}

// u -> x <- v, x -> y.
std::unique_ptr<BayesianNet> collider() {
  return makeNet({{"u", 2, {}, {0.3, 0.7}},
                  {"v", 2, {}, {0.6, 0.4}},
                  {"x", 2, {"u", "v"}, {0.9, 0.1, 0.5, 0.5, 0.4, 0.6, 0.05, 0.95}},
                  {"y", 2, {"x"}, {0.7, 0.3, 0.2, 0.8}}});
}

}  // namespace

TEST(BpNode, InitGivesPriorsUniformBeliefsAndEvidence) {
  auto net = chain();
  net->findNode("c")->states().setLikelihoods({2.0, 6.0});
  Wiring w(*net, 0.0);
  w.init();
  expectVector(w.units[0]->belief(), {0.2, 0.8});
  expectVector(w.units[1]->belief(), {0.5, 0.5});
  expectVector(w.units[2]->belief(), {0.25, 0.75});
  // An observed unit keeps only its local term: no link entries.
  EXPECT_EQ(w.units[2]->currentMessage(w.links[1].get()), nullptr);
  EXPECT_NE(w.units[1]->currentMessage(w.links[1].get()), nullptr);
  EXPECT_EQ(w.units[1]->currentMessage(nullptr), nullptr);  // no local term for a non-root
  EXPECT_TRUE(w.units[2]->isObserved());
}

TEST(BpNode, ObservedUnitsNeitherReceiveNorChange) {
  auto net = chain();
  net->findNode("b")->states().setEvidence("state1");
  Wiring w(*net, 0.0);
  w.init();
  for (int i = 0; i < 4; ++i) w.step();
  expectVector(w.units[1]->belief(), {0.0, 1.0});
  // c hears b's evidence through its table: P(c | b = 1).
  expectVector(w.units[2]->belief(), {0.1, 0.9});
  // a hears the likelihood of b = 1 under each of its states: 0.1 and 0.7.
  expectVector(w.units[0]->belief(), {0.2 * 0.1 / (0.02 + 0.56), 0.8 * 0.7 / (0.02 + 0.56)});
}

TEST(BpNode, MomentumDampsTheReceivedMessage) {
  auto net = chain();
  for (double momentum : {0.0, 0.5}) {
    Wiring w(*net, momentum);
    w.init();
    const BpLink* ab = w.links[0].get();
    // Previous message (all ones, as after init), new one normalised first.
    w.units[1]->receive(ab, Vector{3.0, 1.0});
    const Vector& next = *w.units[1]->nextMessage(ab);
    if (momentum == 0.0)
      expectVector(next, {0.75, 0.25});
    else
      expectVector(next, {0.5 * 1.0 + 0.5 * 0.75, 0.5 * 1.0 + 0.5 * 0.25});
    // The current buffer changes only on commit.
    expectVector(*w.units[1]->currentMessage(ab), {1.0, 1.0});
    w.units[1]->commit();
    expectVector(*w.units[1]->currentMessage(ab), {next[0], next[1]});
  }
}

TEST(BpNode, OneStepSeesOnlyCommittedMessages) {
  // After one step c has heard a's prior only through b's initial
  // all-ones messages: b's pi was not yet committed when c's message was made.
  for (bool reversed : {false, true}) {
    auto net = chain();
    Wiring w(*net, 0.0);
    if (reversed) std::reverse(w.units.begin(), w.units.end());
    w.init();
    w.step();
    BpNode* c = nullptr;
    for (auto& u : w.units)
      if (u->netNode()->name() == "c") c = u.get();
    // Uniform pi from b: P(c) = (0.6 + 0.1) / 2, (0.4 + 0.9) / 2.
    expectVector(c->belief(), {0.35, 0.65});
    w.step();
    // b's belief is now P(b) = 0.2 * (0.9, 0.1) + 0.8 * (0.3, 0.7) = (0.42, 0.58).
    expectVector(c->belief(), {0.42 * 0.6 + 0.58 * 0.1, 0.42 * 0.4 + 0.58 * 0.9});
  }
}

TEST(BpNode, JointParentsRouteThroughTheDummyUnit) {
  auto net = collider();
  Wiring w(*net, 0.0);
  auto* joint = dynamic_cast<BpJointParentNode*>(w.units[2].get());
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(dynamic_cast<BpJointParentNode*>(w.units[3].get()), nullptr);
  EXPECT_EQ(joint->dummyNode()->name(), "dummy");
  EXPECT_EQ(joint->dummyNode()->states().stateCount(), 4);
  EXPECT_EQ(joint->dummyNode()->id(), -1);
  // Configurations (0,0), (0,1), (1,0), (1,1): the first parent slowest.
  expectMatrix(w.links[0]->down(), {{1, 0}, {1, 0}, {0, 1}, {0, 1}});
  expectMatrix(w.links[1]->down(), {{1, 0}, {0, 1}, {1, 0}, {0, 1}});
  expectMatrix(w.links[0]->up(), {{1, 1, 0, 0}, {0, 0, 1, 1}});
  // The links were re-pointed to the inner units.
  EXPECT_EQ(w.links[0]->child(), joint->dummyUnit());
  EXPECT_EQ(w.links[2]->parent(), joint->selfUnit());
  expectMatrix(joint->innerLink()->down(), {{0.9, 0.5, 0.4, 0.05}, {0.1, 0.5, 0.6, 0.95}});

  // Exact on this polytree: y observed in state 1.
  net->findNode("y")->states().setEvidence("state1");
  w.init();
  for (int i = 0; i < 6; ++i) w.step();
  const double pu[2] = {0.3, 0.7}, pv[2] = {0.6, 0.4};
  const double px1[4] = {0.1, 0.5, 0.6, 0.95};  // P(x = 1 | u, v)
  double joint_uv[4], sum = 0;
  for (int r = 0; r < 4; ++r) {
    const double lx = (1 - px1[r]) * 0.3 + px1[r] * 0.8;  // sum over x of P(x|u,v) P(y=1|x)
    joint_uv[r] = pu[r / 2] * pv[r % 2] * lx;
    sum += joint_uv[r];
  }
  expectVector(w.units[0]->belief(), {(joint_uv[0] + joint_uv[1]) / sum, (joint_uv[2] + joint_uv[3]) / sum});
  expectVector(w.units[1]->belief(), {(joint_uv[0] + joint_uv[2]) / sum, (joint_uv[1] + joint_uv[3]) / sum});
  double x1 = 0;
  for (int r = 0; r < 4; ++r) x1 += pu[r / 2] * pv[r % 2] * px1[r] * 0.8;
  expectVector(joint->belief(), {1 - x1 / sum, x1 / sum});
}

TEST(BpNode, MaxProductAndUnknownTypes) {
  auto net = chain();
  Wiring max(*net, 0.0, 2);
  max.init();
  max.step();
  max.step();
  // Under max-product b hears pi = max over a of P(a) P(b | a) = (0.24, 0.56)
  // and lambda = max over c of P(c | b) = (0.6, 0.9).
  expectVector(max.units[1]->belief(), {0.24 * 0.6 / 0.648, 0.56 * 0.9 / 0.648});
  Wiring other(*net, 0.0, 7);
  other.init();
  other.step();
  // Neither sum nor max: the all-zero message normalises to uniform.
  expectVector(other.units[1]->belief(), {0.5, 0.5});
}

TEST(BpNode, AnnealingRebuildsTheLinkIntoTheNode) {
  auto net = collider();
  Wiring w(*net, 0.0);
  const Matrix yTable = w.links[2]->down();
  const Matrix xTable = static_cast<BpJointParentNode*>(w.units[2].get())->innerLink()->down();
  // Alpha 1 leaves both kinds of table as they are.
  for (auto& u : w.units) {
    u->annealLinear(1.0);
    u->annealExponential(1.0);
  }
  expectMatrix(w.links[2]->down(), {{yTable(0, 0), yTable(0, 1)}, {yTable(1, 0), yTable(1, 1)}});
  // Linear alpha 0: every column uniform.
  w.units[3]->annealLinear(0.0);
  expectMatrix(w.links[2]->down(), {{0.5, 0.5}, {0.5, 0.5}});
  expectMatrix(w.links[2]->up(), {{0.5, 0.5}, {0.5, 0.5}});
  // Exponential alpha 0.5 squares the entries, without normalising.
  w.units[3]->annealExponential(0.5);
  expectMatrix(w.links[2]->down(), {{0.49, 0.04}, {0.09, 0.64}});
  // A node with several parents anneals its inner link.
  auto* joint = static_cast<BpJointParentNode*>(w.units[2].get());
  joint->annealLinear(0.5);
  EXPECT_DOUBLE_EQ(joint->innerLink()->down()(0, 0), (xTable(0, 0) - 0.5) * 0.5 + 0.5);
  // Roots are never annealed: their links stay selector matrices.
  w.units[0]->annealLinear(0.0);
  expectMatrix(w.links[0]->down(), {{1, 0}, {1, 0}, {0, 1}, {0, 1}});
}

TEST(BpNode, AddLinkAcceptsOnlyItsOwnLinks) {
  auto net = chain();
  Wiring w(*net, 0.0);
  EXPECT_FALSE(w.units[2]->addLink(w.links[0].get()));
  EXPECT_EQ(w.links[0]->otherEnd(w.units[0].get()), w.units[1].get());
  EXPECT_EQ(w.links[0]->otherEnd(w.units[1].get()), w.units[0].get());
  EXPECT_EQ(w.links[0]->otherEnd(w.units[2].get()), nullptr);
}
