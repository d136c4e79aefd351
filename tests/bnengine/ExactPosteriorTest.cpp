// Stratified sampling and the Markov chains against the exact posteriors of
// the reference networks (tests/data/bn), with their evidence cases.
#include <gtest/gtest.h>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/ParamTable.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/inference/InferenceRun.h"
#include "bnengine/inference/MCMC.h"
#include "tests/bnengine/ExactCases.h"
#include "tests/bnengine/InferenceAccuracy.h"

using namespace bn;
using inferencetest::Method;

namespace {

const std::string kBnDir = KBX_TEST_DATA_DIR "/bn";

std::unique_ptr<BayesianNet> load(const exactcases::Network& ex) {
  auto net = XmlBifReader().read(XmlBifReader::kFormatXmlBif03, ex.xmlPath);
  EXPECT_NE(net, nullptr) << ex.xmlPath;
  return net;
}

TEST(ExactPosteriors, StratifiedSamplingOnEveryNetwork) {
  const auto names = exactcases::networkNames(kBnDir);
  ASSERT_GE(names.size(), 7u) << kBnDir;
  for (const std::string& name : names) {
    const auto ex = exactcases::load(kBnDir, name);
    auto net = load(ex);
    ASSERT_NE(net, nullptr);
    for (const auto& c : ex.cases) {
      const auto out = inferencetest::runCase(*net, c, Method::Mssm, 100000);
      EXPECT_LE(out.maxError, 0.01) << name << " " << c.name;
    }
  }
}

struct ChainCase {
  const char* network;
  Method method;
  uint32_t steps;
  double tolerance;
};

// Networks on which single-site chains mix.  cancer, earthquake and survey
// reach the bounds with 200,000 steps.  child (DuctFlow has a deterministic
// row, other rows up to 0.95) and sachs (rows of Mek, PIP2 and Jnk up to
// 0.99999) couple their nodes so strongly that 200,000 steps leave errors of
// up to 0.014 and 0.016 depending on the seed; 1,000,000 steps bring every
// chain within the bounds.  Parallel tempering sharpens its extra chains'
// tables (power K/(K - i)), so on sachs those chains mix even more slowly
// than chain 0 and leave errors of up to 0.022 after 1,000,000 steps.
const ChainCase kMixing[] = {
    {"cancer", Method::Gibbs, 200000, 0.01},        {"cancer", Method::Metropolis, 200000, 0.015},
    {"cancer", Method::Tempering, 200000, 0.015},   {"earthquake", Method::Gibbs, 200000, 0.01},
    {"earthquake", Method::Metropolis, 200000, 0.015}, {"earthquake", Method::Tempering, 200000, 0.015},
    {"survey", Method::Gibbs, 200000, 0.01},        {"survey", Method::Metropolis, 200000, 0.015},
    {"survey", Method::Tempering, 200000, 0.015},   {"child", Method::Gibbs, 1000000, 0.01},
    {"child", Method::Metropolis, 1000000, 0.015},  {"child", Method::Tempering, 1000000, 0.015},
    {"sachs", Method::Gibbs, 1000000, 0.01},        {"sachs", Method::Metropolis, 1000000, 0.015},
};

class ChainsOnMixingNetworks : public testing::TestWithParam<ChainCase> {};

TEST_P(ChainsOnMixingNetworks, EveryPosteriorWithinTheBound) {
  const ChainCase& cc = GetParam();
  const auto ex = exactcases::load(kBnDir, cc.network);
  auto net = load(ex);
  ASSERT_NE(net, nullptr);
  for (const auto& c : ex.cases) {
    const auto out = inferencetest::runCase(*net, c, cc.method, cc.steps);
    EXPECT_LE(out.maxError, cc.tolerance) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(ReferenceNetworks, ChainsOnMixingNetworks, testing::ValuesIn(kMixing),
                         [](const testing::TestParamInfo<ChainCase>& info) {
                           return std::string(info.param.network) + "_" + inferencetest::methodName(info.param.method);
                         });

// asia: either = lung OR tub, a deterministic table.  A single-site update
// can never change either (its state is fixed by lung and tub), nor move lung
// or tub in a way that would contradict it: with either = no both stay no.
// The Gibbs and Metropolis chains are reducible and keep the either state of
// their forward sample, so their belief of either is 0 or 1 where the exact
// prior is 0.0648.  (Parallel tempering moves between the two sides only when
// two of its chains happen to start on different sides.)
TEST(ExactPosteriors, ChainsCannotLeaveTheirSideOfADeterministicTable) {
  const auto ex = exactcases::load(kBnDir, "asia");
  auto net = load(ex);
  ASSERT_NE(net, nullptr);
  NetNode* either = net->findNode("either");
  ASSERT_NE(either, nullptr);
  for (int sampler : {0, 1}) {
    for (int seed : {1, 2, 3, 4}) {
      MCMC alg;
      auto* param = static_cast<MCMCParam*>(alg.param());
      param->setSampler(sampler);
      param->setSeed(seed);
      param->setValue(20000);
      InferenceRun run(net.get(), &alg, nullptr, nullptr);
      BeliefCollector* c = run.propagate(nullptr);
      Vector v;
      c->belief(v, either);
      EXPECT_TRUE(v[0] == 0.0 || v[0] == 1.0) << sampler << " " << seed << " " << v[0];
    }
  }
}

// alarm: PVSAT is deterministic in two of its eight rows (given FIO2 and
// VENTALV), and long paths of rows up to 0.97 to 0.99 couple the nodes:
// Gibbs still errs by 0.016 to 0.06 after 800,000 steps.  The chains are left
// to the benchmark, which prints their error at a fixed budget.
TEST(ExactPosteriors, AlarmHasDeterministicRows) {
  const auto ex = exactcases::load(kBnDir, "alarm");
  auto net = load(ex);
  ASSERT_NE(net, nullptr);
  NetNode* pvsat = net->findNode("PVSAT");
  ASSERT_NE(pvsat, nullptr);
  const std::vector<double> cells = pvsat->table().values();
  const int states = pvsat->states().stateCount();
  int deterministic = 0;
  for (size_t row = 0; row * states < cells.size(); ++row)
    for (int s = 0; s < states; ++s)
      if (cells[row * states + s] == 1.0) ++deterministic;
  EXPECT_EQ(deterministic, 2);
}

}  // namespace
