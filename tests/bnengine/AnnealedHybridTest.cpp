// Annealed loopy propagation, the node pick-up strategies and the hybrid of
// loopy propagation and Markov-chain sampling.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/ParamTable.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/inference/InferenceAlgorithmFactory.h"
#include "bnengine/inference/InferenceRun.h"
#include "bnengine/inference/MCMC.h"
#include "bnengine/loopybp/HybridBP.h"
#include "bnengine/loopybp/LoopyBP.h"
#include "bnengine/loopybp/NodePickUp.h"
#include "bnengine/loopybp/SALoopyBP.h"
#include "platform/CRand.h"
#include "tests/bnengine/BpTestSupport.h"
#include "tests/bnengine/InferenceTestNets.h"

using namespace bn;
using inferencetest::makeNet;

namespace {

// The name is that of a network file in the test data folder, without its extension.
std::unique_ptr<BayesianNet> loadNet(const std::string& name) {
  return XmlBifReader().read(XmlBifReader::kFormatXmlBif03, KBX_TEST_DATA_DIR "/bn/" + name + ".xml");
}

// Beliefs of every node after one propagation of the algorithm.
std::vector<Vector> beliefs(BayesianNet& net, InferenceAlgorithm& algorithm) {
  // The result follows the order of net.nodes(), which lets expectClose compare two runs over the
  // same network node by node.
  algorithm.setup(&net, nullptr, nullptr);
  algorithm.propagate();
  std::vector<Vector> out;
  for (NetNode* n : net.nodes()) {
    Vector v;
    algorithm.collector()->belief(v, n);
    out.push_back(v);
  }
  return out;
}

// A tolerance of 0.0 demands identical numbers. A failed ASSERT leaves only this helper; the
// calling test goes on.
void expectClose(const std::vector<Vector>& a, const std::vector<Vector>& b, double tol) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].size(), b[i].size()) << "node " << i;
    for (std::size_t s = 0; s < a[i].size(); ++s) EXPECT_NEAR(a[i][s], b[i][s], tol) << "node " << i;
  }
}

// Also used for the annealing set and for the loopy part of the hybrid set. The step limit is a
// factor on the number of units: 100 with the eight nodes of asia allows 800 steps, so that these
// runs end by their approximation rule and not by the limit.
void setLoopy(LoopyBPParam& p, int approx, int value) {
  p.setType(LoopyBPParam::Update);
  p.setApprox(approx);
  p.setValue(value);
  p.setStepLimit(100.0);
}

// The plain run against which the annealed and hybrid results are measured.
std::vector<Vector> loopyBeliefs(BayesianNet& net, int approx, int value) {
  LoopyBPParam p;
  setLoopy(p, approx, value);
  LoopyBP bp;
  bp.setParam(&p);
  return beliefs(net, bp);
}

// The result is sorted by name, so comparisons do not depend on the order inside the NodeSet.
std::set<std::string> names(const NodeSet& set) {
  std::set<std::string> out;
  for (const NetNode* n : set) out.insert(n->name());
  return out;
}

// Ten nodes n0 ... n9 in two disjoint undirected cycles (n0-n1-n2 and n5-n6-n7-n8)
// plus loose ones; n3 has a deterministic table.
std::unique_ptr<BayesianNet> tenNodes() {
  // Each table has one row per parent configuration, the first parent changing slowest, and each
  // row sums to 1. In n2 the row 0.6, 0.4 therefore belongs to n0 in state 0 and n1 in state 1.
  return makeNet({{"n0", 2, {}, {0.5, 0.5}},
                  {"n1", 2, {"n0"}, {0.7, 0.3, 0.2, 0.8}},
                  {"n2", 2, {"n0", "n1"}, {0.9, 0.1, 0.6, 0.4, 0.3, 0.7, 0.1, 0.9}},
                  {"n3", 2, {"n2"}, {1.0, 0.0, 0.0, 1.0}},
                  {"n4", 2, {}, {0.4, 0.6}},
                  {"n5", 2, {}, {0.5, 0.5}},
                  {"n6", 2, {"n5"}, {0.6, 0.4, 0.4, 0.6}},
                  {"n7", 2, {"n5"}, {0.3, 0.7, 0.8, 0.2}},
                  {"n8", 2, {"n6", "n7"}, {0.5, 0.5, 0.1, 0.9, 0.9, 0.1, 0.5, 0.5}},
                  {"n9", 2, {"n4"}, {0.5, 0.5, 0.5, 0.5}}});
}

}  // namespace

TEST(NodePickUp, ByEntropy) {
  auto net = tenNodes();
  // Both rows of n3 put all probability on one state and have entropy 0; every other table has
  // some spread and lies above the limit.
  EXPECT_EQ(names(pickNodesByEntropy(net->nodes(), 0.0, true)), (std::set<std::string>{"n3"}));
  net->findNode("n3")->states().setEvidence("state0");
  // The last argument decides whether observed nodes may be picked. n3 is the only candidate at
  // this limit, so observing it leaves nothing.
  EXPECT_TRUE(pickNodesByEntropy(net->nodes(), 0.0, false).empty());
  // Every binary table is at most 1 bit.
  EXPECT_EQ(pickNodesByEntropy(net->nodes(), 1.0, false).size(), 9u);
}

TEST(NodePickUp, RandomIsBoundedByTheNodes) {
  auto net = tenNodes();
  // The draw uses the program's C random generator, so a test that needs a fixed draw seeds it
  // first.
  platform::crtSrand(7);
  // The value is a share of the nodes: 0.5 of ten gives five different ones.
  EXPECT_EQ(pickNodesRandom(net->nodes(), 0.5, true).size(), 5u);
  // More than all, or none at all, still ends.
  EXPECT_EQ(pickNodesRandom(net->nodes(), 2.5, true).size(), 10u);
  EXPECT_TRUE(pickNodesRandom(net->nodes(), -1.0, true).empty());
  EXPECT_TRUE(pickNodesRandom({}, 0.5, true).empty());
  // Observed nodes are dropped after drawing, so fewer may remain.
  for (const char* n : {"n0", "n1", "n2", "n3", "n4"}) net->findNode(n)->states().setEvidence("state0");
  // The same seed before both calls gives the same draw, so the second set must be the first one
  // without its observed nodes.
  platform::crtSrand(7);
  const NodeSet all = pickNodesRandom(net->nodes(), 0.5, true);
  platform::crtSrand(7);
  const NodeSet unobserved = pickNodesRandom(net->nodes(), 0.5, false);
  std::size_t kept = 0;
  // Counts the drawn nodes among n5 to n9, the ones without evidence. The number depends on the
  // draw and is therefore computed here instead of being written down.
  for (const NetNode* n : all) kept += n->hasEvidence() ? 0 : 1;
  EXPECT_EQ(unobserved.size(), kept);
  for (const NetNode* n : unobserved) EXPECT_FALSE(n->hasEvidence());
}

TEST(NodePickUp, OnLoopsTakesOneNodeOfEachLoop) {
  auto net = tenNodes();
  for (int seed = 1; seed <= 5; ++seed) {
    // Several seeds are tried, as which node of a loop is taken depends on the draw, while one per
    // loop must hold for each of them.
    platform::crtSrand(static_cast<uint32_t>(seed));
    const std::set<std::string> picked = names(pickNodesOnLoops(*net, true));
    ASSERT_EQ(picked.size(), 2u);
    const std::set<std::string> first = {"n0", "n1", "n2"}, second = {"n5", "n6", "n7", "n8"};
    // The names are sorted and those of the first loop come before those of the second, so the
    // first element must belong to one loop and the last to the other. n3, n4 and n9 lie on no
    // loop and may not appear.
    EXPECT_TRUE(first.count(*picked.begin()));
    EXPECT_TRUE(second.count(*picked.rbegin()));
  }
  // The links of earthquake form no loop even when their directions are ignored, so there is
  // nothing to pick.
  EXPECT_TRUE(pickNodesOnLoops(*loadNet("earthquake"), true).empty());
  // An observed candidate is skipped unless asked for.
  for (NetNode* n : net->nodes()) n->states().setEvidence("state0");
  EXPECT_TRUE(pickNodesOnLoops(*net, false).empty());
}

TEST(NodePickUp, ManualByName) {
  auto net = tenNodes();
  // Blanks after the comma do not belong to the name.
  EXPECT_EQ(names(pickNodesManual(net->nodes(), "n1, n4", true)), (std::set<std::string>{"n1", "n4"}));
  // A name that is not in the network is passed over without an error.
  EXPECT_EQ(names(pickNodesManual(net->nodes(), "n1,X", true)), (std::set<std::string>{"n1"}));
  // Upper and lower case are told apart.
  EXPECT_TRUE(pickNodesManual(net->nodes(), "N1", true).empty());
  net->findNode("n1")->states().setEvidence("state0");
  EXPECT_TRUE(pickNodesManual(net->nodes(), "n1", false).empty());
  // Only the number at the start of the text is read and the rest is ignored; a text that starts
  // with no number gives 0.
  EXPECT_EQ(leadingNumber("0.25abc"), 0.25);
  EXPECT_EQ(leadingNumber("abc"), 0.0);
}

TEST(SALoopyBP, AlphaOneEqualsPlainLoopyPropagation) {
  auto net = loadNet("asia");
  net->findNode("dysp")->states().setEvidence("yes");
  const std::vector<Vector> plain = loopyBeliefs(*net, LoopyBPParam::Precision, 8);
  // At alpha 1 both kinds leave a table as it is. With two states the linear form gives (x - 0.5)
  // * 1 + 0.5 = x, and the exponential form raises x to the power 1 / alpha = 1. The linear form
  // can still round in the last digit, hence the tiny tolerance below instead of 0.
  for (int annealing : {SALoopyBPParam::Linear, SALoopyBPParam::Exponential}) {
    SALoopyBPParam p;
    setLoopy(p, LoopyBPParam::Precision, 8);
    p.setAnnealingType(annealing);
    p.setAlphaVal(1.0);
    SALoopyBP sa;
    sa.setParam(&p);
    // The algorithm keeps the caller's set itself and not a copy, so p has to live as long as sa
    // uses it.
    EXPECT_EQ(sa.param(), &p);
    expectClose(beliefs(*net, sa), plain, 1e-15);
    EXPECT_EQ(sa.selectedNodes().size(), 1u);  // asia has one undirected loop
  }
}

TEST(SALoopyBP, NoSelectionLeavesEveryLinkAlone) {
  auto net = loadNet("earthquake");
  net->findNode("JohnCalls")->states().setEvidence("True");
  SALoopyBPParam p;
  setLoopy(p, LoopyBPParam::Repeat, 10);
  p.setAlphaVal(0.3);  // would change every belief if any node were annealed
  SALoopyBP sa;
  sa.setParam(&p);
  // Without an annealed node both runs go through the same arithmetic, so the beliefs must agree
  // exactly.
  expectClose(beliefs(*net, sa), loopyBeliefs(*net, LoopyBPParam::Repeat, 10), 0.0);
  EXPECT_TRUE(sa.selectedNodes().empty());
}

TEST(SALoopyBP, ManualLinearAlphaZeroMakesTheParentsMessageUniform) {
  auto net = makeNet({{"a", 2, {}, {0.2, 0.8}},
                      {"b", 2, {"a"}, {0.9, 0.1, 0.3, 0.7}},
                      {"c", 2, {"b"}, {0.6, 0.4, 0.1, 0.9}}});
  SALoopyBPParam p;
  setLoopy(p, LoopyBPParam::Repeat, 5);
  p.setAnnealingType(SALoopyBPParam::Linear);
  p.setAlphaVal(0.0);
  p.setNodeSelectType(SALoopyBPParam::SelectManual);
  // The list holds an inner node, a root and an unknown name. The root counts as selected although
  // annealing leaves it unchanged, and X is dropped.
  p.setNodeSelectValue("b, a, X");
  SALoopyBP sa;
  sa.setParam(&p);
  const std::vector<Vector> b = beliefs(*net, sa);
  EXPECT_EQ(names(sa.selectedNodes()), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(b[0], (Vector{0.2, 0.8}));  // a root is never annealed
  // At alpha 0 each entry of b's table becomes 0.5, so b no longer depends on what a sends.
  EXPECT_EQ(b[1], (Vector{0.5, 0.5}));
  // c keeps its own table and receives an even message from b: 0.5 * 0.6 + 0.5 * 0.1 = 0.35.
  EXPECT_NEAR(b[2][0], 0.35, 1e-12);
  // The annealing is rebuilt from the unchanged tables at each propagation.
  EXPECT_EQ(net->findNode("b")->table().values(), (std::vector<double>{0.9, 0.1, 0.3, 0.7}));
}

TEST(SALoopyBP, ErrorsCarryItsName) {
  auto net = makeNet({{"a", 2, {}, {0.5, 0.5}}, {"b", 2, {"a"}, {0.5, 0.5, 0.5, 0.5}}});
  // Closes the directed cycle a -> b -> a, which setup has to refuse. The message must carry the
  // name of the annealing class and not that of plain loopy propagation.
  net->connect(net->findNode("b"), net->findNode("a"));
  SALoopyBP sa;
  EXPECT_EQ(bptest::runtimeError([&] { sa.setup(net.get(), nullptr, nullptr); }),
            "[SALoopyBP] network has cycle. not DAG.");
  LoopyBPParam plain;
  sa.setParam(&plain);  // not an annealing set: ignored
  EXPECT_NE(sa.param(), &plain);
}

namespace {

// Two levels of settings: approx, value and the limit of 5 steer the outer hybrid steps, while the
// loopy set steers the propagation inside such a step and mcmcSteps is the number of samples drawn
// in it. The fixed seed makes the sampling repeatable.
HybridBPParam hybridParam(int approx, int value, int mcmcSteps) {
  HybridBPParam h;
  h.setApprox(approx);
  h.setValue(value);
  h.setStepLimit(5.0);
  setLoopy(*h.loopyParam(), LoopyBPParam::Precision, 8);
  h.mcmcParam()->setValue(static_cast<uint32_t>(mcmcSteps));
  h.mcmcParam()->setSeed(11);
  return h;
}

}  // namespace

TEST(HybridBP, WithoutPickedNodesItIsPlainLoopyPropagation) {
  auto net = loadNet("earthquake");
  net->findNode("MaryCalls")->states().setEvidence("True");
  // The outer value 2 differs from the inner 8, so the check below shows which of the two reaches
  // the loopy part.
  HybridBPParam h = hybridParam(LoopyBPParam::Repeat, 2, 10);
  HybridBP hybrid;
  hybrid.setParam(&h);
  EXPECT_EQ(hybrid.loopy().loopyParam()->value(), 8);  // copied into the inner set
  const std::vector<Vector> got = beliefs(*net, hybrid);
  EXPECT_TRUE(hybrid.pickedNodes().empty());
  // With nothing to sample the outer steps add no evidence, so the result must be identical to a
  // single plain run with the inner settings.
  expectClose(got, loopyBeliefs(*net, LoopyBPParam::Precision, 8), 0.0);
  // Callers read the hybrid's beliefs straight from its loopy part.
  EXPECT_EQ(hybrid.collector(), hybrid.loopy().collector());
}

TEST(HybridBP, RepeatSamplesThePickedNodesAndCleansUp) {
  auto net = loadNet("asia");
  // One hard and one soft observation: both must keep their nodes from being sampled, and both
  // must still be there afterwards.
  net->findNode("xray")->states().setEvidence("yes");
  net->findNode("dysp")->states().setLikelihoods({0.8, 0.2});
  HybridBPParam h = hybridParam(LoopyBPParam::Repeat, 3, 100);
  h.setNodePickUpType(HybridBPParam::PickManual);
  h.setNodePickUpValue("either, lung, xray, dysp");
  HybridBP hybrid;
  hybrid.setParam(&h);
  std::ostringstream trace;
  // The third argument receives the trace that is read back at the end of the test.
  hybrid.setup(net.get(), nullptr, &trace);
  ASSERT_TRUE(hybrid.propagate());
  // Observed nodes are never picked.
  EXPECT_EQ(names(hybrid.pickedNodes()), (std::set<std::string>{"either", "lung"}));
  // Three hybrid steps of 100 counted samples each, the counts kept between them.
  EXPECT_EQ(static_cast<McmcBeliefCollector*>(hybrid.sampler().collector())->sampleCount(), 300u);
  // No sampled distribution stays behind; the caller's evidence does.
  EXPECT_FALSE(net->findNode("either")->hasEvidence());
  EXPECT_FALSE(net->findNode("lung")->hasEvidence());
  // The caller's evidence keeps its form and its values; only what the hybrid itself put on the
  // sampled nodes is taken away.
  EXPECT_EQ(net->findNode("xray")->states().evidenceMode(), StateSet::HardEvidence);
  EXPECT_EQ(net->findNode("dysp")->states().evidence(), (std::vector<double>{0.8, 0.2}));
  // Beliefs come from the loopy run; the sampled nodes hold near their posterior.
  Vector v;
  hybrid.collector()->belief(v, net->findNode("xray"));
  // A node with hard evidence has all its belief on the observed state, whatever the samples were.
  EXPECT_EQ(v, (Vector{1.0, 0.0}));
  std::istringstream rows(trace.str());
  std::string line;
  std::getline(rows, line);
  // The header names a column for each state of each node, written as node.state, after the step
  // number.
  EXPECT_EQ(line.substr(0, 30), "STEP,asia.yes,asia.no,tub.yes,");
  int count = 0;
  while (std::getline(rows, line)) ++count;
  // One row for each hybrid step, not for each sample or inner loopy step.
  EXPECT_EQ(count, 3);
}

TEST(HybridBP, FailedStepLeavesNoSoftEvidence) {
  auto net = loadNet("asia");
  HybridBPParam h = hybridParam(LoopyBPParam::Precision, 3, 20);
  h.setNodePickUpType(HybridBPParam::PickManual);
  h.setNodePickUpValue("either");
  // The inner loopy run cannot converge within its limit: 8 units x 0.3 = 2 steps.
  h.loopyParam()->setType(LoopyBPParam::Revision);
  h.loopyParam()->setValue(50);
  // 8 * 0.3 = 2.4 is cut to 2, the number that appears in the message.
  h.loopyParam()->setStepLimit(0.3);
  HybridBP hybrid;
  hybrid.setParam(&h);
  hybrid.setup(net.get(), nullptr, nullptr);
  // The exception of the inner run passes through the hybrid unchanged, which is why it carries
  // the name LoopyBP.
  EXPECT_EQ(bptest::runtimeError([&] { hybrid.propagate(); }),
            "[LoopyBP] iteration steps over 2, LoopyBP algorithm didn't converge.");
  // The clean-up must also happen when propagate is left by an exception; otherwise a sampled
  // distribution would act as evidence in the next run.
  EXPECT_FALSE(net->findNode("either")->hasEvidence());
}

TEST(HybridBP, PrecisionRuns) {
  auto net = loadNet("asia");
  HybridBPParam h = hybridParam(LoopyBPParam::Precision, 2, 200);
  h.setNodePickUpType(HybridBPParam::PickManual);
  h.setNodePickUpValue("either");
  HybridBP hybrid;
  hybrid.setParam(&h);
  hybrid.setup(net.get(), nullptr, nullptr);
  EXPECT_TRUE(hybrid.propagate());
  EXPECT_FALSE(net->findNode("either")->hasEvidence());
  // A limit never given (the constructor's -1) runs with the default limit.
  h.setStepLimit(-1.0);
  EXPECT_TRUE(hybrid.propagate());
  // A limit below one step: no block to run, non-convergence at once.
  h.setStepLimit(0.01);
  EXPECT_EQ(bptest::runtimeError([&] { hybrid.propagate(); }),
            "[HybridBP] iteration steps over 0, HybridBP algorithm not converge.");
}

TEST(HybridBP, CyclicNetworkFailsInTheLoopySetup) {
  auto net = makeNet({{"a", 2, {}, {0.5, 0.5}}, {"b", 2, {"a"}, {0.5, 0.5, 0.5, 0.5}}});
  net->connect(net->findNode("b"), net->findNode("a"));
  HybridBP hybrid;
  // The hybrid leaves the cycle check to its loopy part, so the message has that part's name.
  EXPECT_EQ(bptest::runtimeError([&] { hybrid.setup(net.get(), nullptr, nullptr); }),
            "[LoopyBP] network has cycle. not DAG.");
}

TEST(HybridBP, ByNameThroughTheFactoryAndARun) {
  auto net = loadNet("asia");
  ParamTable t;
  // One table serves both algorithms of the loop below. The loopyBP and mcmc entries belong to the
  // two parts that the hybrid combines. A random share of 0.25 means two of asia's eight nodes,
  // before observed ones are dropped.
  for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
           {"algorithm/SALoopyBP/type", "UPDATE"}, {"algorithm/SALoopyBP/approx", "PRECISION"},
           {"algorithm/SALoopyBP/value", "6"}, {"algorithm/SALoopyBP/stepLimit", "50"},
           {"algorithm/SALoopyBP/alphaVal", "0.9"}, {"algorithm/SALoopyBP/nodeSelectType", "Entropy"},
           {"algorithm/SALoopyBP/nodeSelectValue", "0.5"},
           {"algorithm/hybridBP/approx", "REPEAT"}, {"algorithm/hybridBP/value", "2"},
           {"algorithm/hybridBP/nodePickUpType", "Random"}, {"algorithm/hybridBP/nodePickUpValue", "0.25"},
           {"algorithm/loopyBP/type", "UPDATE"}, {"algorithm/loopyBP/approx", "REPEAT"},
           {"algorithm/loopyBP/value", "20"}, {"algorithm/mcmc/sampler", "GIBBS"},
           {"algorithm/mcmc/approx", "SAMPLE"}, {"algorithm/mcmc/value", "100"}})
    t.append(k, v);
  // The evidence of the run: the column is the node and the value its observed state.
  ParamTable row;
  row.append("xray", "yes");
  for (const char* name : {"SALoopyBP", "hybridBP"}) {
    auto algorithm = InferenceAlgorithmFactory::create(name);
    // The settings are read before the run is built around the algorithm.
    algorithm->param()->parse(t);
    InferenceRun run(net.get(), algorithm.get(), nullptr, nullptr);
    BeliefCollector* c = run.propagate(&row);
    ASSERT_NE(c, nullptr) << name;
    Vector v;
    c->belief(v, net->findNode("lung"));
    ASSERT_EQ(v.size(), 2u) << name;
    // Annealing and sampling give approximate beliefs, so only the size and the sum are checked,
    // not the single values.
    EXPECT_NEAR(v[0] + v[1], 1.0, 1e-12) << name;
  }
  // Only the run's own evidence is left on the network.
  for (NetNode* n : net->nodes()) EXPECT_EQ(n->hasEvidence(), n->name() == "xray") << n->name();
}
