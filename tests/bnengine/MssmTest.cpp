// Stratified sampling on small networks whose results are known exactly.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "bnengine/core/ParamTable.h"
#include "bnengine/inference/InferenceRun.h"
#include "bnengine/inference/MSSM.h"
#include "bnengine/inference/ProgressBar.h"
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

  // Evidence of probability 0 under every path: no weight at all.
  auto never = makeNet({{"a", 2, {}, {0.5, 0.5}}, {"b", 2, {"a"}, {1, 0, 1, 0}}});
  never->findNode("b")->states().setEvidenceState(1);
  alg = countRun(*never, 100);
  EXPECT_EQ(beliefOf(*alg, *never, "a"), (Vector{0.0, 0.0}));
  EXPECT_EQ(static_cast<MssmBeliefCollector*>(alg->collector())->total(), 0.0);

  // A value of 0 set on the parameter set samples nothing.
  alg = countRun(*net, 0);
  EXPECT_EQ(beliefOf(*alg, *net, "a"), (Vector{0.0, 0.0}));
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
            "16000,0.3333125,0.6666875\n");
  EXPECT_EQ(alg.progress(), 100);

  // With beliefs that do not change at all the second pass ends the run.
  auto half = makeNet({{"a", 2, {}, {0.5, 0.5}}});
  std::ostringstream trace2;
  alg.setup(half.get(), nullptr, &trace2);
  param->setValue(3);
  alg.propagate();
  EXPECT_EQ(trace2.str(), "N,a.state0,a.state1\n1000,0.5,0.5\n2000,0.5,0.5\n");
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
  while (std::getline(lines, line)) ++rows, last = line;
  EXPECT_EQ(rows, 23);
  EXPECT_TRUE(last.starts_with("4194304000,")) << last;
  EXPECT_EQ(static_cast<MssmBeliefCollector*>(alg.collector())->total(), 4194304000.0);
  EXPECT_DOUBLE_EQ(beliefOf(alg, *net, "a")[0], 1398101333.0 / 4194304000.0);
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
