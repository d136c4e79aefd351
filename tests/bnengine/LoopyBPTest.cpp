// Loopy belief propagation: setup, repeat and precision runs, step limit,
// traces, progress and the collector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/ParamTable.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/inference/InferenceAlgorithmFactory.h"
#include "bnengine/inference/InferenceRun.h"
#include "bnengine/inference/ProgressBar.h"
#include "bnengine/loopybp/HybridBP.h"
#include "bnengine/loopybp/LoopyBP.h"
#include "bnengine/loopybp/SALoopyBP.h"
#include "tests/bnengine/BpTestSupport.h"
#include "tests/bnengine/InferenceTestNets.h"

using namespace bn;
using inferencetest::makeNet;

namespace {

// a -> b, a -> c, b -> d, c -> d: one undirected loop, four units.
std::unique_ptr<BayesianNet> diamond() {
  return makeNet({{"a", 2, {}, {0.3, 0.7}},
                  {"b", 2, {"a"}, {0.8, 0.2, 0.25, 0.75}},
                  {"c", 2, {"a"}, {0.1, 0.9, 0.6, 0.4}},
                  {"d", 2, {"b", "c"}, {0.95, 0.05, 0.4, 0.6, 0.3, 0.7, 0.02, 0.98}}});
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The largest |difference| between two trace rows' values.
double rowChange(const std::string& a, const std::string& b) {
  const auto va = split(",", a), vb = split(",", b);
  double m = 0.0;
  for (std::size_t i = 1; i < va.size(); ++i) m = std::max(m, std::fabs(std::stod(va[i]) - std::stod(vb[i])));
  return m;
}

struct LoopyRun {
  explicit LoopyRun(BayesianNet& net, int type, int approx, int value, double stepLimit = 0.0) {
    p.setType(type);
    p.setApprox(approx);
    p.setValue(value);
    if (stepLimit > 0) p.setStepLimit(stepLimit);
    bp.setParam(&p);
    bp.setup(&net, nullptr, &trace);
  }
  Vector belief(const NetNode* n) {
    Vector v;
    bp.collector()->belief(v, n);
    return v;
  }
  LoopyBPParam p;
  LoopyBP bp;
  std::ostringstream trace;
};

}  // namespace

TEST(LoopyBP, SetupBuildsUnitsAndLinksAndRefusesCycles) {
  auto net = diamond();
  LoopyBP bp;
  EXPECT_EQ(bp.name(), "LoopyBP");
  EXPECT_FALSE(bp.propagate());  // not set up
  HybridBP hybrid;
  EXPECT_FALSE(hybrid.propagate());
  ASSERT_TRUE(bp.setup(net.get(), nullptr, nullptr));
  EXPECT_EQ(bp.units().size(), 4u);
  EXPECT_EQ(bp.links().size(), 4u);
  EXPECT_NE(dynamic_cast<BpJointParentNode*>(bp.unitOf(net->findNode("d"))), nullptr);
  // The collector holds zero vectors until the first propagation.
  Vector v;
  bp.collector()->belief(v, net->findNode("a"));
  EXPECT_EQ(v, Vector(2));

  net->connect(net->findNode("d"), net->findNode("a"));
  EXPECT_EQ(bptest::runtimeError([&] { bp.clear(); bp.setup(net.get(), nullptr, nullptr); }),
            "[LoopyBP] network has cycle. not DAG.");
  EXPECT_TRUE(bp.units().empty());
  EXPECT_FALSE(bp.propagate());
}

TEST(LoopyBP, ParentsBeyondTheBudgetAreRefusedBeforeAnyUnitIsMade) {
  // 28 two-state parents: a table of 2^29 cells, the most a table may hold,
  // but a joint unit of 2^28 states with a selector of 2^29 cells for each
  // parent.
  BayesianNet net("wide");
  NetNode* child = net.addNode("child", 2);
  for (int i = 0; i < 28; ++i) net.connect(net.addNode("p" + std::to_string(i), 2), child);
  LoopyBP bp;
  EXPECT_EQ(bptest::runtimeError([&] { bp.setup(&net, nullptr, nullptr); }),
            "[LoopyBP] Node \"child\"'s 268435456 joint parent states are beyond the memory budget of loopy "
            "propagation.");
  EXPECT_TRUE(bp.units().empty());
  EXPECT_FALSE(bp.propagate());
  // A state more on a parent, through the engine's own interface, passes the
  // table budget itself.
  net.findNode("p0")->states().addState("third");
  EXPECT_EQ(bptest::runtimeError([&] { bp.setup(&net, nullptr, nullptr); }),
            "[LoopyBP] Node \"child\"'s CPT table would hold more than 536870912 cells, beyond the memory budget of a "
            "table.");
}

TEST(LoopyBP, RepeatOfOneStepTracesOneRow) {
  auto net = diamond();
  LoopyRun r(*net, 1, 0, 1);
  ASSERT_TRUE(r.bp.propagate());
  EXPECT_EQ(r.bp.progress(), 100);
  const auto rows = lines(r.trace.str());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "STEP,a.state0,a.state1,b.state0,b.state1,c.state0,c.state1,d.state0,d.state1");
  EXPECT_EQ(rows[1].substr(0, 6), "1,0.3,");
  // After one step b has heard a's prior only.
  EXPECT_NEAR(r.belief(net->findNode("b"))[0], 0.3 * 0.8 + 0.7 * 0.25, 1e-12);
}

TEST(LoopyBP, PrecisionRunStopsAtTheRequestedChange) {
  auto net = diamond();
  net->findNode("d")->states().setEvidence("state1");
  LoopyRun r(*net, 1, 1, 3, 100.0);
  ASSERT_TRUE(r.bp.propagate());
  const auto rows = lines(r.trace.str());
  ASSERT_GE(rows.size(), 4u);
  // The run ends at the first step that moves no message by more than 1e-3
  // (a belief can settle a step before the messages behind it do).
  const std::size_t last = rows.size() - 1;
  EXPECT_LE(rowChange(rows[last - 1], rows[last]), 1e-3);
  EXPECT_GT(rowChange(rows[0 + 1], rows[2]), 1e-3);
  EXPECT_GE(r.bp.progress(), 0);
  EXPECT_LE(r.bp.progress(), 100);
  // A second propagation starts afresh and ends the same.
  const Vector first = r.belief(net->findNode("a"));
  r.trace.str("");
  r.bp.propagate();
  EXPECT_EQ(r.belief(net->findNode("a")), first);
  EXPECT_EQ(lines(r.trace.str()).size(), rows.size());
}

TEST(LoopyBP, RevisionRunCountsStableMostProbableStates) {
  auto net = diamond();
  net->findNode("a")->states().setEvidence("state0");
  LoopyRun r(*net, 2, 1, 2, 100.0);
  ASSERT_TRUE(r.bp.propagate());
  // Observed a is not tracked; the others settle at once, so two steps of no
  // change after the first one that moved them off uniform.
  EXPECT_EQ(lines(r.trace.str()).size(), 1u + 3u);
  EXPECT_EQ(r.bp.progress(), 100);
  EXPECT_EQ(r.bp.collector()->mostProbableState(net->findNode("a")), 0);
}

TEST(LoopyBP, EveryNodeObservedStopsAfterOneStep) {
  auto net = diamond();
  for (NetNode* n : net->nodes()) n->states().setEvidence("state0");
  LoopyRun r(*net, 1, 1, 9, 100.0);
  ASSERT_TRUE(r.bp.propagate());
  EXPECT_EQ(lines(r.trace.str()).size(), 2u);
  EXPECT_EQ(r.belief(net->findNode("c")), (Vector{1.0, 0.0}));
}

TEST(LoopyBP, StepLimitStopsANonConvergingRun) {
  auto net = diamond();
  // 4 units x 2.5 = 10 steps; two hundred stable steps can never show first.
  LoopyRun r(*net, 2, 1, 200, 2.5);
  EXPECT_EQ(r.bp.precisionLimit(), 10);
  EXPECT_EQ(bptest::runtimeError([&] { r.bp.propagate(); }),
            "[LoopyBP] iteration steps over 10, LoopyBP algorithm didn't converge.");
  const auto rows = lines(r.trace.str());
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[9].substr(0, 2), "9,");
  EXPECT_EQ(rows[10].substr(0, 16), "STEP_LIMIT_OVER,");
  // Nothing of the failed run is stored.
  EXPECT_TRUE(r.belief(net->findNode("a")).size() == 0);

  // 4 x 2.4 = 9.6: the run stops after step 9, which lies below 9.6 and so
  // keeps its number in the trace.
  LoopyRun fractional(*net, 2, 1, 200, 2.4);
  EXPECT_EQ(bptest::runtimeError([&] { fractional.bp.propagate(); }),
            "[LoopyBP] iteration steps over 9, LoopyBP algorithm didn't converge.");
  const auto fractionalRows = lines(fractional.trace.str());
  ASSERT_EQ(fractionalRows.size(), 10u);
  EXPECT_EQ(fractionalRows[9].substr(0, 2), "9,");
}

TEST(LoopyBP, PrecisionRunIsBoundedWithoutAStepLimit) {
  auto net = diamond();
  // The largest double, as a REPEAT parse leaves it: no usable limit, so the
  // default of 100 steps per unit applies.
  LoopyRun r(*net, 2, 1, 100000, std::numeric_limits<double>::max());
  EXPECT_EQ(r.bp.precisionLimit(), 400);
  EXPECT_THROW(r.bp.propagate(), std::runtime_error);
  LoopyBP fresh;
  fresh.setup(net.get(), nullptr, nullptr);
  EXPECT_EQ(fresh.precisionLimit(), 400);
  // A limit that was never given (not above 0) gets the default as well.
  for (double unset : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
    r.p.setStepLimit(unset);
    EXPECT_EQ(r.bp.precisionLimit(), 400) << unset;
  }
}

// A trace stream that asks the algorithm to quit once it has flushed `rows`
// lines (the header included).
class QuittingTrace : public std::stringbuf {
 public:
  QuittingTrace(InferenceAlgorithm& a, int rows) : algorithm_(a), rows_(rows) {}
  int flushed = 0;

 protected:
  int sync() override {
    if (++flushed == rows_) algorithm_.quit();
    return std::stringbuf::sync();
  }

 private:
  InferenceAlgorithm& algorithm_;
  int rows_;
};

TEST(LoopyBP, QuitStopsBeforeTheNextStepAndStoresNothing) {
  auto net = diamond();
  net->findNode("d")->states().setEvidence("state1");  // settles slowly
  for (int approx : {0, 1}) {
    LoopyBPParam p;
    p.setApprox(approx);
    p.setValue(approx == 0 ? 50 : 15);
    p.setStepLimit(100.0);
    LoopyBP bp;
    bp.setParam(&p);
    QuittingTrace buffer(bp, 4);
    std::ostream trace(&buffer);
    bp.setup(net.get(), nullptr, &trace);
    EXPECT_TRUE(bp.propagate());
    EXPECT_EQ(buffer.flushed, 4);  // the header and three steps
    Vector v;
    bp.collector()->belief(v, net->findNode("a"));
    EXPECT_EQ(v.size(), 0u);
  }
}

TEST(LoopyBP, EmptyNetworkHasNothingToSettle) {
  BayesianNet net("empty");
  LoopyRun r(net, 1, 1, 6, 100.0);
  EXPECT_TRUE(r.bp.propagate());
  EXPECT_EQ(r.trace.str(), "STEP,\n");
}

TEST(LoopyBP, ProgressBarCaptionAndTotals) {
  auto net = diamond();
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* out = open_memstream(&buf, &len);
  {
    ProgressBar bar("##########", out, [] { return std::time_t(0); });
    LoopyBPParam p;
    p.setValue(7);
    LoopyBP bp;
    bp.setParam(&p);
    bp.setup(net.get(), &bar, nullptr);
    bp.propagate();
    EXPECT_EQ(bar.caption(), "zr3(LoopyBP)");
    EXPECT_EQ(bar.total(), 7u);
    EXPECT_TRUE(bar.finished());
    p.setApprox(1);
    p.setValue(4);
    bp.propagate();
    EXPECT_EQ(bar.total(), 100u);
    EXPECT_TRUE(bar.finished());
  }
  std::fclose(out);
  std::free(buf);
}

TEST(LoopyBP, TheCallersParameterSetStaysTheCallers) {
  auto net = diamond();
  auto p = std::make_unique<LoopyBPParam>();
  p->setValue(3);
  LoopyBP bp;
  LoopyBPParam* own = bp.loopyParam();
  bp.setParam(p.get());
  EXPECT_EQ(bp.param(), p.get());
  HybridBPParam other;
  bp.setParam(&other);  // not a loopy set: ignored
  EXPECT_EQ(bp.param(), p.get());
  bp.setup(net.get(), nullptr, nullptr);
  bp.propagate();
  bp.clear();
  EXPECT_EQ(p->value(), 3);
  EXPECT_NE(own, p.get());
}

TEST(BpBeliefCollector, StoresOnceAndFindsTheMostProbableState) {
  auto net = diamond();
  NetNode* a = net->findNode("a");
  NetNode* b = net->findNode("b");
  BpBeliefCollector c;
  c.init(net->nodes());
  c.clear();
  c.store(a, Vector{0.2, 0.5, 0.5});
  c.store(a, Vector{0.9, 0.1});  // already present: unchanged
  c.store(b, Vector{0.0, 0.0});
  EXPECT_EQ(c.mostProbableState(a), 1);
  EXPECT_EQ(c.mostProbableState(b), -1);
  Vector v;
  c.belief(v, net->findNode("c"));
  EXPECT_EQ(v.size(), 0u);
  BeliefSnapshot s;
  c.snapshot(s);
  EXPECT_EQ(s.size(), 2u);
  c.setOutputNodes({a, b});
  std::ostringstream out;
  c.writeBeliefs(out);
  c.writeMostProbableStates(out << "|");
  EXPECT_EQ(out.str(), "0.2,0.5,0.5,0,0|state1,");
}

TEST(LoopyBP, FactoryAndRunObjectCreateTheFamily) {
  auto net = diamond();
  EXPECT_EQ(InferenceAlgorithmFactory::create("loopyBP")->name(), "LoopyBP");
  EXPECT_EQ(InferenceAlgorithmFactory::create("SALoopyBP")->name(), "SALoopyBP");
  EXPECT_EQ(InferenceAlgorithmFactory::create("hybridBP")->name(), "HybridBP");
  EXPECT_THROW(InferenceAlgorithmFactory::create("loopybp"), std::invalid_argument);

  auto algorithm = InferenceAlgorithmFactory::create("loopyBP");
  LoopyBPParam p;
  p.setValue(20);
  algorithm->setParam(&p);
  InferenceRun run(net.get(), algorithm.get(), nullptr, nullptr);
  ParamTable row;
  row.append("d", "state1");
  BeliefCollector* c = run.propagate(&row);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->mostProbableState(net->findNode("d")), 1);
}
