// Stratified sampling on small networks whose results are known exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "bnengine/core/ParamTable.h"
#include "bnengine/inference/InferenceRun.h"
#include "bnengine/inference/MSSM.h"
#include "bnengine/inference/ProgressBar.h"
#include "platform/CRand.h"
#include "tests/bnengine/InferenceTestNets.h"

using namespace bn;
using inferencetest::makeNet;

namespace {

Vector beliefOf(MSSM& alg, BayesianNet& net, const std::string& name) {
  Vector v;
  alg.collector()->belief(v, net.findNode(name));
  return v;
}

std::unique_ptr<MSSM> countRun(BayesianNet& net, uint32_t n) {
  auto alg = std::make_unique<MSSM>();
  static_cast<MSSMParam*>(alg->param())->setValue(n);
  alg->setup(&net, nullptr, nullptr);
  EXPECT_TRUE(alg->propagate());
  return alg;
}

TEST(MSSM, EquallySpacedPointsGiveExactFractions) {
  // Points 0.05 .. 0.25 in state 0, 0.35 .. 0.95 in state 1.
  auto net = makeNet({{"a", 2, {}, {0.3, 0.7}}});
  auto alg = countRun(*net, 10);
  EXPECT_EQ(beliefOf(*alg, *net, "a"), (Vector{0.3, 0.7}));
  EXPECT_EQ(static_cast<MssmBeliefCollector*>(alg->collector())->total(), 10.0);

  // The point 0.375 lies on the boundary and belongs to the lower state.
  auto edge = makeNet({{"a", 2, {}, {0.375, 0.625}}});
  alg = countRun(*edge, 4);
  EXPECT_EQ(beliefOf(*alg, *edge, "a"), (Vector{0.5, 0.5}));
}

TEST(MSSM, WeightsByTheLikelihoodOfTheEvidence) {
  auto net = inferencetest::twoNodeNet();
  net->findNode("b")->states().setEvidenceState(0);
  auto alg = countRun(*net, 1000);
  const Vector a = beliefOf(*alg, *net, "a");
  EXPECT_NEAR(a[0], 0.18 / 0.42, 1e-12);
  EXPECT_EQ(beliefOf(*alg, *net, "b"), (Vector{1.0, 0.0}));

  // Evidence of probability 0 under every path: no belief to give, the run fails.
  auto never = makeNet({{"a", 2, {}, {0.5, 0.5}}, {"b", 2, {"a"}, {1, 0, 1, 0}}});
  never->findNode("b")->states().setEvidenceState(1);
  MSSM zero;
  static_cast<MSSMParam*>(zero.param())->setValue(100);
  zero.setup(never.get(), nullptr, nullptr);
  try {
    zero.propagate();
    ADD_FAILURE() << "a run without weight succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "[MSSM] evidence has probability 0 in every sample.");
  }

  // A value of 0 set on the parameter set samples nothing.
  alg = countRun(*net, 0);
  EXPECT_EQ(beliefOf(*alg, *net, "a"), (Vector{0.0, 0.0}));
}

// n fair coins, then a root z that is always in its first state.
std::unique_ptr<BayesianNet> coinNet(int coins) {
  std::vector<inferencetest::NodeDef> defs;
  for (int i = 0; i < coins; ++i) defs.push_back({"c" + std::to_string(i), 2, {}, {0.5, 0.5}});
  defs.push_back({"z", 2, {}, {1.0, 0.0}});
  return makeNet(defs);
}

TEST(MSSM, DeepPathsNeverTakeAStateOfProbabilityZero) {
  // Past about 53 halvings a path's interval is narrower than double
  // precision: placed by position, z then fell into its second state.
  for (int coins : {40, 55, 80}) {
    auto net = coinNet(coins);
    auto alg = countRun(*net, 100000);
    EXPECT_EQ(beliefOf(*alg, *net, "z")[1], 0.0) << coins << " coins";
    for (int i = 0; i < coins; ++i)
      EXPECT_NEAR(beliefOf(*alg, *net, "c" + std::to_string(i))[0], 0.5, 0.01) << coins << " coins, c" << i;
  }
}

TEST(MSSM, RunsRepeatAndFollowTheirSeed) {
  auto net = coinNet(30);
  auto first = countRun(*net, 5000);
  auto second = countRun(*net, 5000);
  for (NetNode* node : net->nodes()) EXPECT_EQ(beliefOf(*first, *net, node->name()), beliefOf(*second, *net, node->name()));
  MSSM other;
  static_cast<MSSMParam*>(other.param())->setValue(5000);
  static_cast<MSSMParam*>(other.param())->setSeed(99);
  other.setup(net.get(), nullptr, nullptr);
  ASSERT_TRUE(other.propagate());
  EXPECT_NE(beliefOf(other, *net, "c29"), beliefOf(*first, *net, "c29"));
}

TEST(MSSM, PriorBeliefsOfALargeTreeAreWithinOnePercent) {
  // 500 nodes of 2 to 4 states, each below a random earlier node, random
  // tables; the exact priors come from one pass in node order (on a tree,
  // P(x) = sum over the parent's states of P(x | p) P(p)).
  platform::CRand rng(2024);
  auto uniform = [&] { return (rng.next() + 1.0) / (platform::kCRandMax + 2.0); };
  std::vector<inferencetest::NodeDef> defs;
  std::vector<std::vector<double>> exact;
  for (int i = 0; i < 500; ++i) {
    const int states = 2 + rng.next() % 3;
    inferencetest::NodeDef d{"n" + std::to_string(i), states, {}, {}};
    const int parent = i == 0 ? -1 : rng.next() % i;
    const int rows = parent < 0 ? 1 : defs[static_cast<size_t>(parent)].states;
    std::vector<double> prior(static_cast<size_t>(states), 0.0);
    for (int r = 0; r < rows; ++r) {
      std::vector<double> row(static_cast<size_t>(states));
      double sum = 0.0;
      for (double& v : row) sum += (v = uniform() * uniform());
      for (int s = 0; s < states; ++s) {
        row[static_cast<size_t>(s)] /= sum;
        d.table.push_back(row[static_cast<size_t>(s)]);
        prior[static_cast<size_t>(s)] +=
            row[static_cast<size_t>(s)] * (parent < 0 ? 1.0 : exact[static_cast<size_t>(parent)][static_cast<size_t>(r)]);
      }
    }
    if (parent >= 0) d.parents.push_back(defs[static_cast<size_t>(parent)].name);
    defs.push_back(d);
    exact.push_back(prior);
  }
  auto net = makeNet(defs);
  auto alg = countRun(*net, 100000);
  double worst = 0.0;
  for (size_t i = 0; i < defs.size(); ++i) {
    const Vector b = beliefOf(*alg, *net, defs[i].name);
    for (size_t s = 0; s < exact[i].size(); ++s) worst = std::max(worst, std::fabs(b[s] - exact[i][s]));
  }
  EXPECT_LE(worst, 0.01);
}

TEST(MSSM, RefusesACycle) {
  auto net = makeNet({{"a", 2, {"b"}, {0.5, 0.5, 0.5, 0.5}}, {"b", 2, {"a"}, {0.5, 0.5, 0.5, 0.5}}});
  MSSM alg;
  try {
    InferenceRun run(net.get(), &alg, nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "[MSSM] network has cycle. not DAG.");
  }
  // Nothing was set up: a propagation fails instead of running.
  EXPECT_FALSE(alg.propagate());
  EXPECT_EQ(alg.collector(), nullptr);
}

TEST(MSSM, PrecisionModeDoublesUntilTheChangeIsWithinTheBound) {
  // P(a = 0) = 1/3: the passes count 333/1000, 667/2000, 1333/4000,
  // 2667/8000 and 5333/16000 points in state 0; the last change is 6.25e-5.
  auto net = makeNet({{"a", 2, {}, {1.0 / 3.0, 2.0 / 3.0}}});
  MSSM alg;
  auto* param = static_cast<MSSMParam*>(alg.param());
  param->setType(1);
  param->setValue(4);
  std::ostringstream trace;
  alg.setup(net.get(), nullptr, &trace);
  alg.propagate();
  EXPECT_EQ(trace.str(),
            "N,a.state0,a.state1\n"
            "1000,0.333,0.667\n"
            "2000,0.3335,0.6665\n"
            "4000,0.33325,0.66675\n"
            "8000,0.333375,0.666625\n"
            "16000,0.3333125,0.6666875\n"
            "# effective sample size 16000 of 16000 points\n");
  EXPECT_EQ(alg.progress(), 100);

  // With beliefs that do not change at all the second pass ends the run.
  auto half = makeNet({{"a", 2, {}, {0.5, 0.5}}});
  std::ostringstream trace2;
  alg.setup(half.get(), nullptr, &trace2);
  param->setValue(3);
  alg.propagate();
  EXPECT_EQ(trace2.str(),
            "N,a.state0,a.state1\n1000,0.5,0.5\n2000,0.5,0.5\n# effective sample size 2000 of 2000 points\n"
            "# [MSSM] the effective sample size is 2000.0 of 2000 points, below 5000: beliefs may be far from exact; "
            "more points or another method are needed.\n");
}

TEST(MSSM, PrecisionModeStopsAtTheLastPassWithoutError) {
  // A bound no pass can meet: passes run up to N = 1000 * 2^22 = 4194304000
  // points (beyond 32 bits as a signed count), and that pass's beliefs stand.
  auto net = makeNet({{"a", 2, {}, {1.0 / 3.0, 2.0 / 3.0}}});
  MSSM alg;
  auto* param = static_cast<MSSMParam*>(alg.param());
  param->setType(1);
  param->setValue(20);
  std::ostringstream trace;
  alg.setup(net.get(), nullptr, &trace);
  EXPECT_TRUE(alg.propagate());
  std::istringstream lines(trace.str());
  std::string line, last;
  int rows = -1;  // the header
  while (std::getline(lines, line))
    if (!line.starts_with("#")) ++rows, last = line;
  EXPECT_EQ(rows, 23);
  EXPECT_TRUE(last.starts_with("4194304000,")) << last;
  EXPECT_EQ(static_cast<MssmBeliefCollector*>(alg.collector())->total(), 4194304000.0);
  EXPECT_DOUBLE_EQ(beliefOf(alg, *net, "a")[0], 1398101333.0 / 4194304000.0);
}

TEST(MSSM, EvidenceOnFewPointsGivesTheEffectiveSizeAndANotice) {
  // Ten fair coins, each with a child observed in a state that is a
  // millionth as likely under heads: nearly all weight lies on the 1/1024 of
  // the points where every coin shows tails.
  std::vector<inferencetest::NodeDef> defs;
  for (int i = 0; i < 10; ++i) {
    const std::string c = "c" + std::to_string(i);
    defs.push_back({c, 2, {}, {0.5, 0.5}});
    defs.push_back({"e" + std::to_string(i), 2, {c}, {1e-6, 1.0 - 1e-6, 1.0, 0.0}});
  }
  auto net = makeNet(defs);
  struct Case {
    bool evidence;
    bool notice;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    for (int i = 0; i < 10; ++i) {
      auto& states = net->findNode("e" + std::to_string(i))->states();
      if (c.evidence) states.setEvidenceState(0);
      else states.clearEvidence();
    }
    MSSM alg;
    static_cast<MSSMParam*>(alg.param())->setValue(100000);
    std::ostringstream trace;
    alg.setup(net.get(), nullptr, &trace);
    ASSERT_TRUE(alg.propagate());
    const double effective = static_cast<MssmBeliefCollector*>(alg.collector())->effectiveSize();
    if (c.evidence) EXPECT_NEAR(effective, 100000.0 / 1024.0, 5.0);
    else EXPECT_DOUBLE_EQ(effective, 100000.0);
    std::ostringstream line;
    line << "# effective sample size " << effective << " of 100000 points\n";
    EXPECT_NE(trace.str().find(line.str()), std::string::npos) << trace.str();
    EXPECT_EQ(!alg.notice().empty(), c.notice) << alg.notice();
    if (c.notice) {
      EXPECT_NE(alg.notice().find("beliefs may be far from exact"), std::string::npos) << alg.notice();
      EXPECT_NE(trace.str().find("# " + alg.notice()), std::string::npos);
      // The few points still give the right belief of a coin: tails.
      EXPECT_GT(beliefOf(alg, *net, "c3")[1], 0.99);
    }
  }
}

TEST(MSSM, QuitKeepsThePartialResult) {
  // Two uniform 10-state nodes: 100 intervals of 10 points each with N = 1000;
  // the bar redraws at every run, and its clock asks the algorithm to stop.
  std::vector<double> uniform(10, 0.1), conditional(100, 0.1);
  auto net = makeNet({{"r", 10, {}, uniform}, {"c", 10, {"r"}, conditional}});
  MSSM alg;
  int clockCalls = 0;
  std::FILE* sink = std::fopen("/dev/null", "w");
  ProgressBar bar(std::string(10, '#'), sink, [&] {
    if (++clockCalls == 6) alg.quit();
    return std::time_t(0);
  });
  static_cast<MSSMParam*>(alg.param())->setValue(1000);
  alg.setup(net.get(), &bar, nullptr);
  alg.propagate();
  std::fclose(sink);

  EXPECT_TRUE(bar.finished());
  EXPECT_EQ(bar.total(), 1000u);
  EXPECT_EQ(bar.current(), 51u);  // the first point of the last run
  const double total = static_cast<MssmBeliefCollector*>(alg.collector())->total();
  EXPECT_GT(total, 0.0);
  EXPECT_LT(total, 1000.0);
  // Every point so far lay in the first state of the root.
  EXPECT_EQ(beliefOf(alg, *net, "r")[0], 1.0);
  const Vector c = beliefOf(alg, *net, "c");
  EXPECT_DOUBLE_EQ(c[0], 10.0 / total);
}

TEST(MSSMParam, ParsesItsKeys) {
  struct Case {
    const char* type;
    const char* value;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"SAMPLE", "0x10", nullptr},
      {"PRECISION", "3", nullptr},
      {nullptr, "3", "[MSSMParam] algorithm/mssm/type= is invalid."},
      {"sample", "3", "[MSSMParam] algorithm/mssm/type=sample is invalid."},
      {"SAMPLE", nullptr, "[MSSMParam] algorithm/mssm/value=-1 is invalid."},
      {"SAMPLE", "abc", "[MSSMParam] algorithm/mssm/value=-1 is invalid."},
      {"SAMPLE", "0", "[MSSMParam] algorithm/mssm/value=0 is invalid."},
  };
  {
    ParamTable table;
    table.append("algorithm/mssm/type", "SAMPLE");
    table.append("algorithm/mssm/value", "3");
    MSSMParam param;
    param.parse(table);
    EXPECT_EQ(param.seed(), 1u);  // none given: runs repeat
    table.append("algorithm/mssm/seed", "77");
    param.parse(table);
    EXPECT_EQ(param.seed(), 77u);
    ParamTable bad;
    bad.append("algorithm/mssm/type", "SAMPLE");
    bad.append("algorithm/mssm/value", "3");
    bad.append("algorithm/mssm/seed", "-4");
    EXPECT_THROW(param.parse(bad), std::invalid_argument);
  }
  for (const Case& c : cases) {
    ParamTable table;
    if (c.type) table.append("algorithm/mssm/type", c.type);
    if (c.value) table.append("algorithm/mssm/value", c.value);
    MSSMParam param;
    if (!c.error) {
      param.parse(table);
      EXPECT_EQ(param.type(), std::string(c.type) == "PRECISION" ? 1 : 0);
      EXPECT_EQ(param.value(), std::string(c.value) == "3" ? 3u : 16u);
      continue;
    }
    try {
      param.parse(table);
      ADD_FAILURE() << "accepted " << c.error;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  MSSMParam a, b;
  a.setType(1);
  a.setValue(7);
  b = a;
  EXPECT_EQ(b.type(), 1);
  EXPECT_EQ(b.value(), 7u);
  EXPECT_EQ(a.name(), "MSSMParam");
  EXPECT_EQ(a.path(), "algorithm/mssm");
}

}  // namespace
