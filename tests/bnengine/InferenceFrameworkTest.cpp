// The shared inference machinery: progress bar, drivers, collectors' writers,
// the run object and the factory.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "bnengine/core/ParamTable.h"
#include "bnengine/inference/BeliefCollector.h"
#include "bnengine/inference/InferenceAlgorithm.h"
#include "bnengine/inference/InferenceAlgorithmFactory.h"
#include "bnengine/inference/InferenceRun.h"
#include "bnengine/inference/MCMC.h"
#include "bnengine/inference/MSSM.h"
#include "bnengine/inference/ProgressBar.h"
#include "tests/bnengine/InferenceTestNets.h"

using namespace bn;

namespace {

// A progress bar writing into memory with a clock the test moves.
struct BarFixture {
  BarFixture() : out(open_memstream(&buf, &len)), bar("##########", out, [this] { return now; }) {}
  ~BarFixture() {
    std::fclose(out);
    std::free(buf);
  }
  std::string text() {
    std::fflush(out);
    return std::string(buf, len);
  }
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* out;
  std::time_t now = 1000;
  ProgressBar bar;
};

TEST(ProgressBar, DrawsOncePerWholePercentAndEndsWithLineFeed) {
  BarFixture f;
  f.bar.start("zr3(MCMC)", 1000);
  f.bar.update(5);  // below 1 percent: nothing
  EXPECT_EQ(f.text(), "");
  f.bar.update(10);
  f.bar.update(15);  // same whole percent: drawn once
  EXPECT_EQ(f.text(), "zr3(MCMC):       1% |          | ETA:  00:00:00\r");
  f.bar.update(1000);  // count = total does not finish the bar
  EXPECT_EQ(f.text().back(), '\r');
  f.now += 3725;
  f.bar.finish();
  EXPECT_TRUE(f.text().ends_with("100% |##########| Time: 01:02:05\n"));
}

TEST(ProgressBar, AbortKeepsThePercentage) {
  BarFixture f;
  f.bar.start("a caption longer than thirteen", 100);
  f.now += 5;
  f.bar.update(37);
  EXPECT_EQ(f.text(), "a caption lon:  37% |###       | ETA:  00:00:08\r");
  f.bar.abort();
  EXPECT_TRUE(f.text().ends_with("\ra caption lon:  37% |###       | Time: 00:00:05\n"));
  EXPECT_EQ(f.bar.current(), 37u);
}

TEST(ProgressBar, EdgeTotalsAndCounts) {
  BarFixture f;
  f.bar.start("x", 0);
  f.bar.update(0);  // total 0 is 100 percent at once
  EXPECT_EQ(f.text(), "x:             100% |##########| ETA:  --:--:--\r");

  f.bar.start("x", 10);
  try {
    f.bar.update(11);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "invalid count: 11 (total: 10)");
  }
  EXPECT_EQ(f.bar.current(), 0u);

  // Counts of precision runs do not overflow the time estimate.
  f.bar.start("x", 4194304000ull);
  f.now += 100;
  f.bar.update(2097152000ull);
  EXPECT_TRUE(f.text().ends_with("50% |#####     | ETA:  00:01:40\r"));
}

// A collector whose beliefs the test sets.
class FixedCollector : public BeliefCollector {
 public:
  void clear() override {}
  void belief(Vector& out, const NetNode* node) const override {
    auto it = beliefs.find(node);
    out = it == beliefs.end() ? Vector(node->states().stateCount()) : it->second;
  }
  std::map<const NetNode*, Vector> beliefs;

 protected:
  void createRows() override {}
};

// An algorithm that counts its steps and whose beliefs move as the test says.
class CountingAlgorithm : public InferenceAlgorithm {
 public:
  void step() override {
    ++steps;
    if (moveBy != 0.0) collector_.beliefs[node] = Vector{0.5 + moveBy / steps, 0.5 - moveBy / steps};
    if (quitAfter && steps == quitAfter) quit();
  }
  void writeTraceHeader() override { *trace_ << "STEP\n"; }
  void writeTraceRow(uint64_t n) override { *trace_ << n << "\n"; }
  std::string name() const override { return "Counting"; }
  bool setup(BayesianNet* net, ProgressBar* bar, std::ostream* trace) override {
    attach(net, bar, trace);
    node = net->nodes().front();
    collector_.init(net->nodes());
    return true;
  }
  void clear() override {}
  AlgorithmParam* param() override { return nullptr; }
  void setParam(AlgorithmParam*) override {}
  bool propagate() override { return true; }
  BeliefCollector* collector() override { return &collector_; }

  FixedCollector collector_;
  NetNode* node = nullptr;
  int steps = 0;
  int quitAfter = 0;
  double moveBy = 0.0;
};

TEST(InferenceAlgorithm, CountDriver) {
  auto net = inferencetest::twoNodeNet();
  CountingAlgorithm alg;
  std::ostringstream trace;
  alg.setup(net.get(), nullptr, &trace);
  alg.reset();
  alg.runCount(0);
  EXPECT_EQ(alg.steps, 0);
  EXPECT_EQ(alg.progress(), 0);
  EXPECT_EQ(trace.str(), "STEP\n");

  alg.runCount(4);
  EXPECT_EQ(alg.steps, 4);
  EXPECT_EQ(alg.progress(), 100);
  EXPECT_EQ(trace.str(), "STEP\n1\n2\n3\n4\n");

  // A quit request stops the driver before its next step.
  alg.steps = 0;
  alg.quitAfter = 2;
  alg.runCount(10);
  EXPECT_EQ(alg.steps, 2);
  EXPECT_EQ(alg.progress(), 20);
  EXPECT_TRUE(alg.quitRequested());
  alg.reset();
  EXPECT_FALSE(alg.quitRequested());
  EXPECT_EQ(alg.progress(), 0);
}

TEST(InferenceAlgorithm, PrecisionDriver) {
  auto net = inferencetest::twoNodeNet();
  CountingAlgorithm alg;
  alg.setup(net.get(), nullptr, nullptr);

  // A value of 0 or less converges before any step.
  alg.runPrecision(0, {10, 20});
  alg.runPrecision(-2, {10, 20});
  EXPECT_EQ(alg.steps, 0);

  // Beliefs that do not move converge after the first block.
  alg.runPrecision(5, {10, 20});
  EXPECT_EQ(alg.steps, 10);
  EXPECT_EQ(alg.progress(), 100);

  // Beliefs at 0.5 + 0.1/steps: after 10, 30, 70 and 150 steps the changes
  // are 0.51 (from nothing), 0.0067, 0.0019 and 0.00076, the first one within 10^-3.
  alg.steps = 0;
  alg.moveBy = 0.1;
  std::ostringstream trace;
  alg.attach(net.get(), nullptr, &trace);
  alg.runPrecision(3, {10, 20, 40, 80, 160});
  EXPECT_EQ(alg.steps, 150);
  EXPECT_EQ(trace.str(), "1\n2\n3\n4\n");
  alg.attach(net.get(), nullptr, nullptr);

  // Out of blocks: the quit flag is set and the error names the last block.
  alg.steps = 0;
  try {
    alg.runPrecision(9, {10, 20});
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "[Counting] iteration steps over 20, Counting algorithm not converge.");
  }
  EXPECT_TRUE(alg.quitRequested());
  EXPECT_EQ(alg.steps, 30);
}

TEST(InferenceAlgorithm, PercentOfAndDistance) {
  struct Case {
    double x, start, end;
    int expected;
  } cases[] = {{5, 0, 10, 50}, {-3, 0, 10, 0}, {11, 0, 10, 100}, {-1.5, 0, -3, 50},
               {1e300, 0, 1e-300, 100}, {-1.0e300, 0.0, 1e-300, 0}, {0.999, 0, 10, 9}};
  for (const Case& c : cases)
    EXPECT_EQ(InferenceAlgorithm::percentOf(c.x, c.start, c.end), c.expected) << c.x << " " << c.end;

  auto net = inferencetest::twoNodeNet();
  NetNode* a = net->findNode("a");
  NetNode* b = net->findNode("b");
  CountingAlgorithm alg;
  BeliefSnapshot s1{{a, Vector{0.5, 0.5}}, {b, Vector{0.1, 0.9}}};
  BeliefSnapshot s2{{a, Vector{0.4, 0.6}}, {b, Vector{0.3, 0.7}}};
  EXPECT_NEAR(alg.snapshotDistance(s1, s2), 0.1 + 0.2, 1e-15);
  EXPECT_EQ(alg.snapshotDistance(s1, s1), 0.0);
}

TEST(BeliefCollector, WritersAndMostProbableState) {
  auto net = inferencetest::makeNet({{"x", 3, {}, {0.2, 0.3, 0.5}}, {"y", 2, {}, {0.5, 0.5}},
                                     {"z", 2, {}, {0.5, 0.5}}});
  NetNode* x = net->findNode("x");
  NetNode* y = net->findNode("y");
  NetNode* z = net->findNode("z");
  x->states().renameState(0, "lo");
  FixedCollector c;
  c.init(net->nodes());
  c.beliefs[x] = Vector{0.25, 0.5, 0.25};
  c.beliefs[y] = Vector{0.5, 0.5};  // a tie goes to the lower state
  c.beliefs[z] = Vector{0.0, 0.0};  // nothing above 0: no state
  EXPECT_EQ(c.mostProbableState(x), 1);
  EXPECT_EQ(c.mostProbableState(y), 0);
  EXPECT_EQ(c.mostProbableState(z), -1);

  c.setOutputNodes({z, x, y});
  std::ostringstream names, states, mps, beliefs;
  c.writeNodeNames(names);
  c.writeStateNames(states);
  c.writeMostProbableStates(mps);
  c.writeBeliefs(beliefs);
  EXPECT_EQ(names.str(), "z,x,y");
  EXPECT_EQ(states.str(), "z.state0,z.state1,x.lo,x.state1,x.state2,y.state0,y.state1");
  EXPECT_EQ(mps.str(), ",state1,state0");
  EXPECT_EQ(beliefs.str(), "0,0,0.25,0.5,0.25,0.5,0.5");

  BeliefSnapshot snap;
  c.snapshot(snap);
  EXPECT_EQ(snap.size(), 3u);
  EXPECT_EQ(snap[x], (Vector{0.25, 0.5, 0.25}));
}

TEST(InferenceAlgorithmFactory, CreatesByExactName) {
  EXPECT_EQ(InferenceAlgorithmFactory::create("mssm")->name(), "MSSM");
  EXPECT_EQ(InferenceAlgorithmFactory::create("mcmc")->name(), "MCMC");
  try {
    InferenceAlgorithmFactory::create("MCMC");
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "[InferenceAlgorithmFactory] unknown algorithm \"MCMC\" is specified.");
  }
  EXPECT_THROW(InferenceAlgorithmFactory::create(""), std::invalid_argument);
}

TEST(InferenceRun, EvidenceRowsReplaceTheNetworksEvidence) {
  auto net = inferencetest::twoNodeNet();
  NetNode* a = net->findNode("a");
  NetNode* b = net->findNode("b");
  auto alg = InferenceAlgorithmFactory::create("mssm");
  static_cast<MSSMParam*>(alg->param())->setValue(10000);
  InferenceRun run(net.get(), alg.get(), nullptr, nullptr);

  b->states().setEvidenceState(1);
  ParamTable row;
  row.append("nosuchnode", "state0");  // skipped
  row.append("a", "state1");
  BeliefCollector* c = run.propagate(&row);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(b->hasEvidence());
  EXPECT_EQ(a->states().evidenceState(), 1);
  Vector v;
  c->belief(v, b);
  EXPECT_NEAR(v[0], 0.3, 1e-3);

  // Without a row the network's evidence stays as it is.
  a->states().clearEvidence();
  b->states().setEvidenceState(0);
  c = run.propagate(nullptr);
  c->belief(v, a);
  EXPECT_NEAR(v[0], 0.2 * 0.9 / (0.2 * 0.9 + 0.8 * 0.3), 1e-3);

  run.quit();
  EXPECT_TRUE(alg->quitRequested());
  EXPECT_EQ(run.progress(), alg->progress());
}

// A node made without states (the engine lets one be added) gives no
// configuration to sample or message to send; every algorithm still runs
// over the rest of the network without reading outside its tables.
TEST(InferenceAlgorithmFactory, ANodeWithoutStatesBreaksNoAlgorithm) {
  auto net = inferencetest::makeNet({{"a", 2, {}, {0.2, 0.8}},
                                     {"b", 2, {"a"}, {0.9, 0.1, 0.3, 0.7}},
                                     {"c", 2, {"a"}, {0.5, 0.5, 0.4, 0.6}}});
  NetNode* z = net->addNode("z", 0);
  ASSERT_TRUE(net->connect(z, net->findNode("b")));
  ASSERT_TRUE(net->connect(net->findNode("c"), net->findNode("b")));
  for (const char* name : {"mssm", "mcmc", "loopyBP", "SALoopyBP", "hybridBP"}) {
    for (int precision = 0; precision < 2; ++precision) {
      auto alg = InferenceAlgorithmFactory::create(name);
      if (auto* p = dynamic_cast<MSSMParam*>(alg->param())) {
        p->setType(precision);
        p->setValue(precision ? 2 : 100);
      }
      if (auto* p = dynamic_cast<MCMCParam*>(alg->param())) {
        p->setApprox(precision);
        p->setValue(precision ? 1 : 100);
        p->setSeed(3);
      }
      InferenceRun run(net.get(), alg.get(), nullptr, nullptr);
      try {
        BeliefCollector* c = run.propagate(nullptr);
        ASSERT_NE(c, nullptr) << name;
        Vector v;
        c->belief(v, z);
        EXPECT_EQ(v.size(), 0u) << name;
      } catch (const std::runtime_error&) {
        // A precision run may give up; it must not read out of bounds.
      }
    }
  }
}

}  // namespace

// A table with a row not set has no beliefs to give: every algorithm refuses
// it by node and row, as propagation through the automation classes does,
// whichever sampler or mode it runs.
TEST(InferenceAlgorithmFactory, EveryAlgorithmRefusesATableWithARowNotSet) {
  auto net = inferencetest::makeNet({{"A", 2, {}, {0.5, 0.5}}, {"B", 2, {"A"}, {-1, -1, 0.3, 0.7}}});
  const std::string unset = "Node \"B\"'s CPT table has cells that are not set (row 1).";
  for (const char* name : {"mssm", "mcmc", "loopyBP", "SALoopyBP", "hybridBP"}) {
    for (int variant = 0; variant < 2; ++variant) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(variant));
      auto alg = InferenceAlgorithmFactory::create(name);
      if (auto* p = dynamic_cast<MSSMParam*>(alg->param())) p->setType(variant);  // count, precision
      if (auto* p = dynamic_cast<MCMCParam*>(alg->param())) {
        p->setSampler(variant);  // Gibbs, Metropolis
        p->setValue(100);
      }
      InferenceRun run(net.get(), alg.get(), nullptr, nullptr);
      std::string error = "no error";
      try {
        run.propagate(nullptr);
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
      EXPECT_EQ(error, unset);
    }
  }
}
