// Loopy belief propagation against exact answers: exact on a polytree (sum-
// and max-product), close on the loopy reference networks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/TextUtil.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/loopybp/LoopyBP.h"
#include "tests/bnengine/ExactCases.h"
#include "tests/bnengine/ExactInference.h"

using namespace bn;

namespace {

// Runs loopy belief propagation on stored networks and compares the result with enumeration,
// elimination, stored posteriors or a forward pass written out here. A typical case sets evidence
// on the network, computes the exact answer from it, and then hands a fresh LoopyBP and its
// parameters to run, which reports convergence, steps and any error. Beliefs are read from the
// collector afterwards. Since the evidence lives in the network, both sides see the same
// observations, and it has to be in place before either is computed.
const std::string kBnDir = KBX_SHARED_DIR "/bn";

std::unique_ptr<BayesianNet> loadNet(const std::string& name) {
  return XmlBifReader().read(XmlBifReader::kFormatXmlBif03, kBnDir + "/" + name + ".xml");
}

void setEvidence(BayesianNet& net, const std::vector<std::pair<std::string, std::string>>& evidence) {
  // One network serves several cases, so what the previous case observed must be cleared first, or
  // it would stay in force for nodes the new case doesn't mention.
  for (NetNode* n : net.nodes()) n->states().clearEvidence();
  for (const auto& [node, state] : evidence) ASSERT_TRUE(net.findNode(node)->states().setEvidence(state)) << node;
}

// The error text is filled only when the run did not converge.
struct Outcome {
  bool converged = false;
  std::size_t steps = 0;
  std::string error;
};

// A precision run; the step count comes from the trace rows.
Outcome run(BayesianNet& net, LoopyBP& bp, LoopyBPParam& p) {
  std::ostringstream trace;
  bp.setParam(&p);
  bp.setup(&net, nullptr, &trace);
  Outcome out;
  try {
    // A run that passes its step limit throws a runtime_error, which becomes an unconverged
    // Outcome here, so that callers can decide whether that is a failure.
    bp.propagate();
    out.converged = true;
  } catch (const std::runtime_error& e) {
    out.error = e.what();
  }
  const std::string t = trace.str();
  // Each trace row ends in a newline and the first row is the header, so four newlines mean three
  // steps. The row that marks a passed limit counts as a step too.
  out.steps = static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')) - 1;
  return out;
}

// The meaning of value depends on type: for Update it is a number of decimals, so 6 stops once no
// message moves by more than 1e-6; for Revision it is the number of steps in a row without a
// change of most probable state. stepLimit is multiplied by the number of units: 100 on a network
// of four nodes allows 400 steps.
LoopyBPParam precision(int type, int value, double stepLimit, double momentum = 0.0) {
  LoopyBPParam p;
  p.setType(type);
  p.setApprox(LoopyBPParam::Precision);
  p.setValue(value);
  p.setStepLimit(stepLimit);
  p.setMomentum(momentum);
  return p;
}

double maxError(BeliefCollector& c, BayesianNet& net, const exacttest::Marginals& exact) {
  double worst = 0.0;
  for (NetNode* n : net.nodes()) {
    Vector v;
    c.belief(v, n);
    const std::vector<double>& e = exact.at(n);
    // A belief of the wrong length, such as the empty one left by a failed run, counts as an error
    // of 1.0, the largest gap two probabilities can have, and so fails the tolerances used here.
    if (v.size() != e.size()) return 1.0;
    for (std::size_t s = 0; s < e.size(); ++s) worst = std::max(worst, std::fabs(v[s] - e[s]));
  }
  return worst;
}

}  // namespace

TEST(LoopyBPExact, UpdateIsExactOnThePolytree) {
  auto net = loadNet("earthquake");
  ASSERT_NE(net, nullptr);
  const char* states[] = {"True", "False"};
  for (const char* john : states)
    for (const char* mary : states) {
      setEvidence(*net, {{"JohnCalls", john}, {"MaryCalls", mary}});
      const exacttest::Marginals exact = exacttest::enumerate(*net);
      // Damping changes the path of the messages but not the point where they settle, so both
      // momentum values are held to the same exact answer.
      for (double momentum : {0.0, 0.5}) {
        // The run stops at 1e-9 while the beliefs are checked to 1e-6: a small last step doesn't
        // mean that the remaining distance is as small, so the stop is kept much tighter.
        LoopyBPParam p = precision(LoopyBPParam::Update, 9, 100.0, momentum);
        LoopyBP bp;
        const Outcome out = run(*net, bp, p);
        ASSERT_TRUE(out.converged) << out.error;
        EXPECT_LE(maxError(*bp.collector(), *net, exact), 1e-6) << john << " " << mary << " momentum " << momentum;
      }
    }
  // The same against the stored exact posteriors of the leaves case.
  const auto ex = exactcases::load(kBnDir, "earthquake");
  for (const auto& c : ex.cases) {
    setEvidence(*net, c.evidence);
    LoopyBPParam p = precision(LoopyBPParam::Update, 9, 100.0);
    LoopyBP bp;
    ASSERT_TRUE(run(*net, bp, p).converged);
    const double err = exactcases::maxError(c, [&](const std::string& name) {
      Vector v;
      bp.collector()->belief(v, net->findNode(name));
      return std::vector<double>(v.begin(), v.end());
    });
    EXPECT_LE(err, 1e-6) << c.name;
  }
}

TEST(LoopyBPExact, PrecisionRunsUntilNoMessageMoves) {
  // With either observed, asia's loop is cut and propagation is exact.  A
  // message crossing the inner unit of dysp (two parents) moves no belief in
  // the step it is sent: judged by beliefs alone, the run stopped after 5
  // steps with dysp at (0.415, 0.585).
  auto net = loadNet("asia");
  ASSERT_NE(net, nullptr);
  setEvidence(*net, {{"either", "no"}});
  const exacttest::Marginals exact = exacttest::eliminate(*net);
  LoopyBPParam p = precision(LoopyBPParam::Update, 6, 100.0);
  LoopyBP bp;
  const Outcome out = run(*net, bp, p);
  ASSERT_TRUE(out.converged) << out.error;
  EXPECT_GT(out.steps, 5u);
  EXPECT_LE(maxError(*bp.collector(), *net, exact), 1e-6);
  Vector dysp;
  bp.collector()->belief(dysp, net->findNode("dysp"));
  // maxError has covered dysp already; this check shows its value by name when it fails.
  EXPECT_NEAR(dysp[0], exact.at(net->findNode("dysp"))[0], 1e-6);
}

TEST(LoopyBPExact, DampingNeedsMoreStepsForTheSameAnswer) {
  auto net = loadNet("earthquake");
  setEvidence(*net, {{"JohnCalls", "True"}, {"MaryCalls", "True"}});
  // The two parameter sets differ in momentum alone, so a difference in steps comes from the
  // damping. Only the steps are compared here; the polytree test checks the beliefs of damped
  // runs.
  LoopyBPParam plain = precision(LoopyBPParam::Update, 9, 100.0, 0.0);
  LoopyBPParam damped = precision(LoopyBPParam::Update, 9, 100.0, 0.5);
  LoopyBP a, b;
  const Outcome pa = run(*net, a, plain), pb = run(*net, b, damped);
  ASSERT_TRUE(pa.converged && pb.converged);
  EXPECT_GT(pb.steps, pa.steps);
}

TEST(LoopyBPExact, RevisionGivesTheMostProbableExplanation) {
  auto net = loadNet("earthquake");
  const std::vector<std::vector<std::pair<std::string, std::string>>> evidenceSets = {
      {},
      {{"JohnCalls", "True"}, {"MaryCalls", "True"}},
      {{"JohnCalls", "True"}, {"MaryCalls", "False"}},
      {{"MaryCalls", "True"}},
      {{"Alarm", "True"}},
  };
  for (const auto& evidence : evidenceSets) {
    setEvidence(*net, evidence);
    // The reference is the single best joint configuration, while the collector picks the best
    // state node by node. On a polytree the two agree as long as the best configuration is unique;
    // evidence that leaves a tie could make this comparison fail.
    const auto mpe = exacttest::mostProbableConfiguration(*net);
    LoopyBPParam p = precision(LoopyBPParam::Revision, 5, 100.0);
    LoopyBP bp;
    ASSERT_TRUE(run(*net, bp, p).converged);
    for (NetNode* n : net->nodes())
      EXPECT_EQ(bp.collector()->mostProbableState(n), mpe.at(n)) << n->name() << " with " << evidence.size();
  }
}

TEST(LoopyBPExact, ReferenceNetworksTable) {
  const auto names = exactcases::networkNames(kBnDir);
  // Without a lower bound, an empty or misplaced data directory would pass, as the loop below
  // would have nothing to check.
  ASSERT_GE(names.size(), 7u);
  std::printf("%-11s %-6s %6s %10s  %s\n", "network", "case", "steps", "max error", "");
  for (const std::string& name : names) {
    const auto ex = exactcases::load(kBnDir, name);
    auto net = loadNet(name);
    ASSERT_NE(net, nullptr) << name;
    for (const auto& c : ex.cases) {
      setEvidence(*net, c.evidence);
      LoopyBPParam p = precision(LoopyBPParam::Update, 6, 100.0);
      LoopyBP bp;
      Outcome out = run(*net, bp, p);
      if (!out.converged) {
        // Report the error of as many plain steps as the limit allowed.
        p.setApprox(LoopyBPParam::Repeat);
        p.setValue(static_cast<int>(out.steps));
        bp.propagate();
      }
      const double err = exactcases::maxError(c, [&](const std::string& node) {
        Vector v;
        bp.collector()->belief(v, net->findNode(node));
        return std::vector<double>(v.begin(), v.end());
      });
      std::printf("%-11s %-6s %6zu %10.3g  %s\n", name.c_str(), c.name.c_str(), out.steps, err,
                  out.converged ? "converged" : "no convergence");
      // Only these two networks are required to converge; for the others the outcome is just
      // printed, since loopy propagation gives no guarantee on a graph with loops.
      if (name == "asia" || name == "alarm") {
        EXPECT_TRUE(out.converged) << name << " " << c.name;
      }
      // Alarm stays above 0.01 (EXPCO2 by 0.239 without evidence): its parents
      // ARTCO2 and VENTLUNG are tightly coupled through VENTALV, which loopy
      // propagation treats as independent; the next test shows that this is
      // the fixed point loopy propagation must reach.
      if (name == "asia" && out.converged) {
        EXPECT_LE(err, 0.01) << name << " " << c.name;
      }
    }
  }
}

// Without evidence every lambda message is uniform, so loopy propagation must
// end at the forward pass that treats each node's parents as independent.
TEST(LoopyBPExact, WithoutEvidenceItEndsAtTheIndependentParentsForwardPass) {
  for (const std::string& name : exactcases::networkNames(kBnDir)) {
    auto net = loadNet(name);
    std::map<const NetNode*, std::vector<double>> forward;
    // Sweeps over the nodes until one adds nothing. A node waits until its parents are all done,
    // so nodes may come in any order; one listed before its parent is simply taken up in a later
    // sweep.
    for (bool changed = true; changed;) {
      changed = false;
      for (NetNode* n : net->nodes()) {
        const std::vector<NetNode*> parents = n->parents();
        if (forward.count(n) || std::any_of(parents.begin(), parents.end(), [&](NetNode* q) { return !forward.count(q); }))
          continue;
        std::vector<int> sizes;
        for (NetNode* q : parents) sizes.push_back(q->states().stateCount());
        std::vector<double> out(static_cast<std::size_t>(n->states().stateCount()), 0.0);
        // A root gets one empty combination, so its weight stays 1 and its prior is copied
        // unchanged.
        const auto rows = parents.empty() ? std::vector<std::vector<int>>{{}} : enumerateCombinations(sizes);
        for (std::size_t r = 0; r < rows.size(); ++r) {
          double w = 1.0;
          // Multiplying the parents' separate marginals is what treats them as independent. For a
          // parent at (0.2, 0.8) and rows (0.9, 0.1) and (0.3, 0.7), state 0 gets 0.2 * 0.9 + 0.8
          // * 0.3 = 0.42.
          for (std::size_t i = 0; i < parents.size(); ++i) w *= forward[parents[i]][static_cast<std::size_t>(rows[r][i])];
          // The combinations must come in the order of the table's rows, since r indexes both.
          for (std::size_t s = 0; s < out.size(); ++s) out[s] += w * n->table().row(static_cast<int>(r))[s];
        }
        forward[n] = out;
        changed = true;
      }
    }
    LoopyBPParam p = precision(LoopyBPParam::Update, 10, 100.0);
    LoopyBP bp;
    ASSERT_TRUE(run(*net, bp, p).converged) << name;
    for (NetNode* n : net->nodes()) {
      Vector v;
      bp.collector()->belief(v, n);
      for (std::size_t s = 0; s < v.size(); ++s) EXPECT_NEAR(v[s], forward[n][s], 1e-6) << name << " " << n->name();
    }
  }
}

TEST(LoopyBPExact, VariableEliminationAgreesWithTheStoredPosteriors) {
  // The test support's exact answers, used by the benchmark too.
  for (const char* name : {"asia", "alarm", "child"}) {
    const auto ex = exactcases::load(kBnDir, name);
    auto net = loadNet(name);
    for (const auto& c : ex.cases) {
      setEvidence(*net, c.evidence);
      const exacttest::Marginals m = exacttest::eliminate(*net);
      const double err = exactcases::maxError(c, [&](const std::string& node) { return m.at(net->findNode(node)); });
      EXPECT_LE(err, 1e-9) << name << " " << c.name;
      // One elimination order and its clique tree give every marginal alike.
      const exacttest::Marginals all = exacttest::eliminateAll(*net);
      for (const auto& [node, v] : m)
        for (std::size_t s = 0; s < v.size(); ++s) EXPECT_NEAR(all.at(node)[s], v[s], 1e-9) << name << " " << node->name();
    }
  }
  auto net = loadNet("asia");
  setEvidence(*net, {{"xray", "yes"}});
  // Enumeration visits every joint configuration, which is practical for a network as small as
  // asia, and it checks elimination without relying on the stored files' posteriors.
  const auto byEnumeration = exacttest::enumerate(*net);
  for (const auto& [node, v] : exacttest::eliminate(*net))
    for (std::size_t s = 0; s < v.size(); ++s) EXPECT_NEAR(v[s], byEnumeration.at(node)[s], 1e-12);
}
