// Markov-chain sampling: samplers, tempering, the algorithm and its settings.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <stdexcept>

#include "bnengine/core/ParamTable.h"
#include "bnengine/inference/MCMC.h"
#include "bnengine/inference/Samplers.h"
#include "platform/CRand.h"
#include "tests/bnengine/InferenceTestNets.h"

using namespace bn;
using inferencetest::makeNet;

namespace {

// Bundles a net with its own parameter set and algorithm. The net is only referenced, so it must
// outlive the run. The fixed seed makes each run repeatable, and the defaults give a single Gibbs
// chain.
struct McmcRun {
  explicit McmcRun(BayesianNet& n, int sampler = 0, int ensemble = 0) : net(n) {
    param.setSampler(sampler);
    param.setEnsemble(ensemble);
    param.setSeed(1234);
    // The algorithm gets the address of the set, so the value that run() stores later still
    // reaches it. param is declared before alg and is therefore destroyed after it.
    alg.setParam(&param);
  }
  void run(uint32_t steps) {
    param.setValue(steps);
    alg.setup(&net, nullptr, trace);
    alg.propagate();
  }
  Vector belief(const std::string& name) {
    Vector v;
    alg.collector()->belief(v, net.findNode(name));
    return v;
  }
  // The cast is unchecked: it relies on the collector of an MCMC run being an McmcBeliefCollector.
  uint64_t samples() { return static_cast<McmcBeliefCollector*>(alg.collector())->sampleCount(); }

  BayesianNet& net;
  MCMCParam param;
  MCMC alg;
  // Set this before run(), which hands it to setup(); null means no trace.
  std::ostream* trace = nullptr;
};

TEST(Samplers, MakeSamplerAndChainTemperatures) {
  auto small = makeNet({{"a", 2, {}, {0.5, 0.5}}, {"b", 2, {}, {0.5, 0.5}}, {"c", 2, {}, {0.5, 0.5}}});
  auto nodes = small->nodes();
  EXPECT_NE(dynamic_cast<GibbsSampler*>(makeSampler(0, 0, nodes).get()), nullptr);
  EXPECT_NE(dynamic_cast<MetropolisSampler*>(makeSampler(1, 0, nodes).get()), nullptr);
  auto pt = makeSampler(1, 1, nodes);
  auto* tempering = dynamic_cast<ParallelTempering*>(pt.get());
  ASSERT_NE(tempering, nullptr);
  EXPECT_EQ(tempering->chainCount(), 2);  // sqrt(3) = 1, raised to 2
  // The sampler kind passed to makeSampler also decides the kind of the chains inside the
  // ensemble.
  EXPECT_NE(dynamic_cast<MetropolisSampler*>(&tempering->chain(1)), nullptr);

  std::vector<inferencetest::NodeDef> defs;
  // Sixteen nodes give sqrt(16) = 4 chains, enough to see the whole temperature ladder.
  for (int i = 0; i < 16; ++i) defs.push_back({"n" + std::to_string(i), 2, {}, {0.8, 0.2}});
  auto big = makeNet(defs);
  ParallelTempering four(big->nodes(), 0);
  ASSERT_EQ(four.chainCount(), 4);
  // Chain i of n has temperature 1 - i/n, so chain 0 is left untempered and the last chain, at
  // 1/4, is the flattest.
  const double expected[] = {1.0, 0.75, 0.5, 0.25};
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(four.temperature(i), expected[i]);
  // t = 0.5 squares the entries: (0.8, 0.2) becomes (0.64, 0.04) / 0.68.
  const auto& cells = four.chain(2).tableCells(big->findNode("n3"));
  EXPECT_DOUBLE_EQ(cells[0], 0.64 / 0.68);
  EXPECT_DOUBLE_EQ(cells[1], 0.04 / 0.68);
  EXPECT_EQ(four.chain(0).tableCells(big->findNode("n3")), (std::vector<double>{0.8, 0.2}));
  // The network's own tables are untouched.
  EXPECT_EQ(big->findNode("n3")->table().values(), (std::vector<double>{0.8, 0.2}));
}

TEST(Samplers, BlanketProbabilityAndForwardSample) {
  auto net = makeNet({{"a", 2, {}, {0.2, 0.8}}, {"b", 2, {"a"}, {0.9, 0.1, 0.3, 0.7}}});
  NetNode* a = net->findNode("a");
  NetNode* b = net->findNode("b");
  GibbsSampler s(net->nodes());
  s.setState(a, 0);
  s.setState(b, 1);
  // State -1 means the node's current state, here 0: P(a=0) * P(b=1 | a=0) = 0.2 * 0.1 = 0.02.
  EXPECT_DOUBLE_EQ(s.blanketProbability(a, -1), 0.2 * 0.1);
  // Asking for state 1 puts a there for the calculation: 0.8 * 0.7 = 0.56. The state has to be
  // restored afterwards, or a mere query would move the chain.
  EXPECT_DOUBLE_EQ(s.blanketProbability(a, 1), 0.8 * 0.7);
  EXPECT_EQ(s.state(a), 0u);  // put back
  Vector v;
  s.fullConditional(v, a);
  // The two products are normalised by their sum, 0.02 + 0.56 = 0.58.
  EXPECT_DOUBLE_EQ(v[0], 0.02 / 0.58);

  // Evidence clamps the node in the forward sample and in its blanket.
  b->states().setEvidenceState(0);
  // Repeated because the forward sample is random: without clamping, b would be 0 with probability
  // 0.42 per draw, so twenty in a row by chance is about 3e-8.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(s.init());
    EXPECT_EQ(s.state(b), 0u);
  }
  // An observed node gives exactly 1 for its evidence state and 0 for any other, whatever its
  // table says about the current a.
  EXPECT_EQ(s.blanketProbability(b, 1), 0.0);
  EXPECT_EQ(s.blanketProbability(b, 0), 1.0);
}

TEST(Samplers, MetropolisNeverTakesAStateOfProbabilityZero) {
  // b copies a; with b observed in state 0, a must be 0.  The forward sample
  // can put a in 1 (probability 0): the chain leaves it and never returns.
  auto net = makeNet({{"a", 2, {}, {0.5, 0.5}}, {"b", 2, {"a"}, {1, 0, 0, 1}}});
  net->findNode("b")->states().setEvidenceState(0);
  for (int sampler : {0, 1}) {
    McmcRun r(*net, sampler);
    r.run(2000);
    // Not exactly 1, because steps count from the start and a bad starting state may be among
    // them. The bound allows fewer than 20 of the 2000 steps in state 1.
    EXPECT_GT(r.belief("a")[0], 0.99) << sampler;
    MetropolisSampler m(net->nodes());
    // The states are set by hand instead of by init(), which could start a in the impossible
    // state. From a valid start no draw at all may leave state 0.
    m.setState(net->findNode("a"), 0);
    m.setState(net->findNode("b"), 0);
    for (int i = 0; i < 200; ++i) {
      m.sampleNode(net->findNode("a"));
      ASSERT_EQ(m.state(net->findNode("a")), 0u);
    }
  }
}

TEST(Samplers, ParallelTemperingTriesASwapEveryNodeCountCalls) {
  // Five nodes, two chains: each Gibbs update draws one number per chain; a
  // swap attempt draws two more (the pair and the acceptance).
  std::vector<inferencetest::NodeDef> defs;
  for (int i = 0; i < 5; ++i) defs.push_back({"n" + std::to_string(i), 2, {}, {0.6, 0.4}});
  auto net = makeNet(defs);
  ParallelTempering pt(net->nodes(), 0);
  ASSERT_EQ(pt.chainCount(), 2);
  ASSERT_TRUE(pt.init());
  for (int calls = 1; calls <= 10; ++calls) {
    // Reseeding before each call makes the number of draws measurable: the next number from the
    // generator shows how many the call consumed. It also hides whatever init() drew.
    platform::crtSrand(99);
    pt.sampleNode(net->findNode("n0"));
    const int next = platform::crtRand();
    platform::CRand reference(99);
    // Calls 5 and 10 use four numbers, the others two. The reference generator skips as many, and
    // its next number must then match.
    const int used = 2 + (calls % 5 == 0 ? 2 : 0);
    for (int i = 0; i < used; ++i) reference.next();
    EXPECT_EQ(next, reference.next()) << calls;
  }
}

TEST(MCMC, CountsEveryStepFromTheStart) {
  auto net = inferencetest::twoNodeNet();
  McmcRun one(*net);
  one.run(1);
  EXPECT_EQ(one.samples(), 1u);
  for (const char* name : {"a", "b"}) {
    // A single counted step puts all the weight on one state, so the belief is one of the two unit
    // vectors.
    const Vector v = one.belief(name);
    EXPECT_TRUE((v == Vector{1.0, 0.0}) || (v == Vector{0.0, 1.0}));
  }

  // A value of 0 set on the parameter set runs no step.
  McmcRun none(*net);
  none.run(0);
  // With nothing counted the belief is all zeros, not the result of a division by zero.
  EXPECT_EQ(none.belief("a"), (Vector{0.0, 0.0}));

  // Every node observed: each step counts the clamped configuration.
  net->findNode("a")->states().setEvidenceState(1);
  net->findNode("b")->states().setEvidenceState(0);
  McmcRun clamped(*net);
  clamped.run(50);
  EXPECT_TRUE(clamped.alg.freeNodes().empty());
  EXPECT_EQ(clamped.samples(), 50u);
  EXPECT_EQ(clamped.belief("a"), (Vector{0.0, 1.0}));
}

TEST(MCMC, ConstructionSeedsFromTheClock) {
  const std::time_t before = std::time(nullptr);
  MCMC first;
  const int r1 = platform::crtRand();
  MCMC second;
  const int r2 = platform::crtRand();
  // Both constructors must have read the same second as `before`; otherwise their seeds may differ
  // and the comparisons below would mean nothing.
  if (std::time(nullptr) != before) GTEST_SKIP() << "a second boundary passed";
  EXPECT_EQ(r1, r2);
  // The seed is the clock reduced modulo 32767, so it lies in 0..32766; a clock of 100000 would
  // give 1699.
  EXPECT_EQ(r1, platform::CRand(static_cast<uint32_t>(before % 32767)).next());
}

TEST(MCMC, SameSeedSameBeliefs) {
  auto net = inferencetest::twoNodeNet();
  net->findNode("b")->states().setEvidenceState(0);
  for (int ensemble : {0, 1}) {
    McmcRun r(*net, 1, ensemble);
    r.run(3000);
    const Vector first = r.belief("a");
    // A second propagation without a new setup() seeds again and starts its counts afresh, so it
    // repeats the result instead of refining it.
    r.alg.propagate();
    EXPECT_EQ(r.belief("a"), first);
    McmcRun other(*net, 1, ensemble);
    other.run(3000);
    EXPECT_EQ(other.belief("a"), first);
    // P(a=0 | b=0) = 0.2 * 0.9 / (0.2 * 0.9 + 0.8 * 0.3), about 0.429.
    EXPECT_NEAR(first[0], 0.18 / 0.42, 0.05);
  }
}

TEST(MCMC, SaysWhenAChainMayNotMix) {
  // b copies a: a Gibbs chain never leaves the side it starts on.
  auto stuck = makeNet({{"a", 2, {}, {0.5, 0.5}}, {"b", 2, {"a"}, {1, 0, 0, 1}}});
  std::ostringstream trace;
  McmcRun r(*stuck);
  r.trace = &trace;
  r.run(100);
  EXPECT_EQ(r.alg.notice(),
            "[MCMC] the table of b has cells of probability 0 or nearly 0: the chain may not mix, and its beliefs may be wrong.");
  // In the trace the notice is a line of its own marked with "#", which keeps it apart from the
  // data rows.
  EXPECT_NE(trace.str().find("\n# [MCMC] the table of b has cells"), std::string::npos);
  EXPECT_EQ(r.samples(), 100u);  // the result is still given

  auto fine = inferencetest::twoNodeNet();
  McmcRun ok(*fine);
  ok.run(100);
  EXPECT_EQ(ok.alg.notice(), "");
}

TEST(MCMC, RefusesACycle) {
  auto net = makeNet({{"a", 2, {"b"}, {0.5, 0.5, 0.5, 0.5}}, {"b", 2, {"a"}, {0.5, 0.5, 0.5, 0.5}}});
  McmcRun r(*net);
  try {
    r.run(10);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "[MCMC] network has cycle. not DAG.");
  }
}

// A trace stream that asks the algorithm to stop after a number of lines.
class QuittingBuffer : public std::stringbuf {
 public:
  QuittingBuffer(InferenceAlgorithm& alg, int lines) : alg_(alg), lines_(lines) {}
  // Runs when the stream is flushed, so the count is one of lines only as long as the algorithm
  // flushes after each line.
  int sync() override {
    // The counter equals 0 just once and then goes negative, so quit() is requested a single time.
    if (--lines_ == 0) alg_.quit();
    return 0;
  }

 private:
  InferenceAlgorithm& alg_;
  int lines_;
};

TEST(MCMC, TraceRowsAndQuitKeepsTheCounts) {
  auto net = inferencetest::twoNodeNet();
  McmcRun r(*net);
  QuittingBuffer buffer(r.alg, 1 + 7);  // the header, then seven rows
  std::ostream trace(&buffer);
  r.trace = &trace;
  r.run(1000);
  // The request arrives while row 7 is being written; that step is counted and no eighth begins.
  EXPECT_EQ(r.samples(), 7u);
  const std::string text = buffer.str();
  EXPECT_TRUE(text.starts_with("STEP,a.state0,a.state1,b.state0,b.state1\n1,")) << text;
  EXPECT_NE(text.find("\n7,"), std::string::npos);
  EXPECT_EQ(text.find("\n8,"), std::string::npos);
  const Vector a = r.belief("a");
  EXPECT_DOUBLE_EQ(a[0] + a[1], 1.0);
}

TEST(MCMC, PrecisionModeRunsBlocksUntilTheBeliefsSettle) {
  const auto blocks = MCMC::precisionBlocks();
  ASSERT_EQ(blocks.size(), 24u);
  // The blocks double: 100 * 2^23 = 838860800 is the 24th.
  EXPECT_EQ(blocks.front(), 100u);
  EXPECT_EQ(blocks.back(), 838860800u);

  auto net = inferencetest::twoNodeNet();
  McmcRun r(*net);
  // In this mode the 2 passed to run() is no number of steps; the blocks decide how many are
  // taken.
  r.param.setApprox(1);
  std::ostringstream trace;
  r.trace = &trace;
  r.run(2);
  // Rows are numbered by block; the counted steps are 100 + 200 + ...
  uint64_t expected = 0;
  int rows = 0;
  // Finds the prefix sum (100, 300, 700, 1500, ...) that equals the sample count. If none does,
  // the loop ends with the sum of all blocks and the check below fails.
  for (uint64_t b : blocks) {
    expected += b;
    ++rows;
    if (expected == r.samples()) break;
  }
  EXPECT_EQ(expected, r.samples());
  EXPECT_NE(trace.str().find("\n" + std::to_string(rows) + ","), std::string::npos);
  // P(b=0) summed over a: 0.18 + 0.24 = 0.42.
  EXPECT_NEAR(r.belief("b")[0], 0.2 * 0.9 + 0.8 * 0.3, 0.05);
}

TEST(MCMC, SubsetWithBoundaryDistributionsAndKeptCounts) {
  // a -> b -> c; sampling b alone with a fixed in state 0 and c in state 1
  // by their distributions gives P(b | a = 0, c = 1).
  auto net = makeNet({{"a", 2, {}, {0.5, 0.5}},
                      {"b", 2, {"a"}, {0.6, 0.4, 0.1, 0.9}},
                      {"c", 2, {"b"}, {0.7, 0.3, 0.2, 0.8}}});
  NetNode* a = net->findNode("a");
  NetNode* b = net->findNode("b");
  NetNode* c = net->findNode("c");
  McmcRun r(*net);
  r.param.setValue(20000);
  r.alg.setup(net.get(), nullptr, nullptr);
  r.alg.setNodes({b});
  // Without this a second propagation would start over; with it the two runs of 20000 add up to
  // the 40000 checked at the end.
  r.alg.setKeepCounts(true);
  std::map<NetNode*, Vector> boundary{{a, Vector{1.0, 0.0}}, {c, Vector{0.0, 1.0}}};
  r.alg.propagateWithBoundary(boundary);
  EXPECT_EQ(r.alg.boundaryNodes(), (std::vector<NetNode*>{a, c}));
  // P(a=0) is a common factor and drops out, which leaves 0.18 / (0.18 + 0.32) = 0.36.
  const double p0 = 0.6 * 0.3 / (0.6 * 0.3 + 0.4 * 0.8);
  EXPECT_NEAR(r.belief("b")[0], p0, 0.02);
  r.alg.propagateWithBoundary(boundary);
  EXPECT_EQ(r.samples(), 40000u);
}

TEST(MCMCParam, ParsesItsKeys) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> entries;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {{{"sampler", "METROPOLIS"}, {"approx", "PRECISION"}, {"value", "3"}}, nullptr},
      {{{"sampler", "GIBBS"}, {"approx", "SAMPLE"}, {"value", "10"}, {"ensemble", "PARALLEL_TEMPERING"},
        {"seed", "42"}},
       nullptr},
      {{{"approx", "SAMPLE"}, {"value", "10"}}, "[MCMCParam] algorithm/mcmc/sampler= is invalid."},
      {{{"sampler", "gibbs"}, {"approx", "SAMPLE"}, {"value", "10"}},
       "[MCMCParam] algorithm/mcmc/sampler=gibbs is invalid."},
      {{{"sampler", "GIBBS"}, {"value", "10"}}, "[MCMCParam] algorithm/mcmc/approx= is invalid."},
      {{{"sampler", "GIBBS"}, {"approx", "SAMPLE"}, {"value", "-4"}},
       "[MCMCParam] algorithm/mcmc/value=-4 is invalid."},
      {{{"sampler", "GIBBS"}, {"approx", "SAMPLE"}}, "[MCMCParam] algorithm/mcmc/value=-1 is invalid."},
      {{{"sampler", "GIBBS"}, {"approx", "SAMPLE"}, {"value", "10"}, {"ensemble", "PT"}},
       "[MCMCParam] algorithm/mcmc/ensemble=PT is invalid."},
      {{{"sampler", "GIBBS"}, {"approx", "SAMPLE"}, {"value", "10"}, {"seed", "x"}},
       "[MCMCParam] algorithm/mcmc/seed=x is invalid."},
  };
  // Names are matched with their case. A missing name is reported as empty text, a missing value
  // as -1.
  for (const Case& c : cases) {
    ParamTable table;
    for (const auto& [k, v] : c.entries) table.append(std::string("algorithm/mcmc/") + k, v);
    MCMCParam param;
    if (c.error) {
      try {
        param.parse(table);
        ADD_FAILURE() << "accepted " << c.error;
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), c.error);
      }
    } else {
      EXPECT_NO_THROW(param.parse(table));
    }
  }
  ParamTable table;
  table.append("algorithm/mcmc/sampler", "METROPOLIS");
  table.append("algorithm/mcmc/approx", "PRECISION");
  table.append("algorithm/mcmc/value", "3");
  MCMCParam param;
  param.parse(table);
  EXPECT_EQ(param.sampler(), 1);
  EXPECT_EQ(param.approx(), 1);
  EXPECT_EQ(param.ensemble(), 0);  // missing: one chain
  EXPECT_EQ(param.value(), 3u);
  // -1 stands for a seed that was not given.
  EXPECT_EQ(param.seed(), -1);
}

}  // namespace
