// Stratified sampling (MSSM) and Gibbs sampling on the reference networks:
// MSSM's walks down the network per second, and for each method the time to
// bring the largest error over every evidence case to 0.01 beside the time of
// every marginal by one exact elimination order (a calibrated clique tree).
//   bn_inference_bench [folder of NAME.xml and NAME.exact.json]
#include <chrono>
#include <cstdio>
#include <string>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/files/XmlBifReader.h"
#include "tests/bnengine/ExactCases.h"
#include "tests/bnengine/ExactInference.h"
#include "tests/bnengine/InferenceAccuracy.h"

using inferencetest::Method;

namespace {

// Point budget of the walks-per-second pass alone; it is the same for every network, so the rates
// compare, while the search for the target error starts from kFirstBudget.
constexpr uint32_t kSpeedPoints = 100000;
constexpr uint32_t kFirstBudget = 1000;
// The caps bound a doubling that starts at 1000, so the last budgets tried are 1000 * 2^13 =
// 8,192,000 for MSSM and 1000 * 2^12 = 4,096,000 for Gibbs. Both stay far enough below 2^32 that
// the step past the cap ends the loop without wrapping.
constexpr uint32_t kMssmCap = 1u << 23;
constexpr uint32_t kChainCap = 1u << 22;
constexpr double kTarget = 0.01;

// The error is the worst of any evidence case, while seconds and descents are sums over the cases.
struct Pass {
  double maxError = 0.0;
  double seconds = 0.0;
  double descents = 0.0;
};

// Every case gets the whole budget, and a single case above the target is enough to keep the pass
// above it.
Pass runAll(bn::BayesianNet& net, const exactcases::Network& ex, Method m, uint32_t budget) {
  Pass p;
  for (const auto& c : ex.cases) {
    const auto out = inferencetest::runCase(net, c, m, budget);
    p.maxError = std::max(p.maxError, out.maxError);
    p.seconds += out.seconds;
    p.descents += static_cast<double>(out.descents);
  }
  return p;
}

// The first budget (doubling) whose error is within the target: its seconds
// over all cases, or a negative figure when the cap is passed first.
double secondsToTarget(bn::BayesianNet& net, const exactcases::Network& ex, Method m, uint32_t cap,
                       uint32_t& budgetOut) {
  for (uint32_t b = kFirstBudget; b <= cap; b *= 2) {
    const Pass p = runAll(net, ex, m, b);
    if (p.maxError <= kTarget) {
      budgetOut = b;
      // Only the pass that reached the target counts; the time spent on the smaller budgets before
      // it is left out.
      return p.seconds;
    }
  }
  budgetOut = cap;
  return -1.0;
}

// Seconds of every marginal by one elimination order over all cases.
double exactSeconds(bn::BayesianNet& net, const exactcases::Network& ex) {
  const auto start = std::chrono::steady_clock::now();
  int rounds = 0;
  double seconds = 0.0;
  // At least one round runs, and the clock is read only after a whole round, so each case weighs
  // the same in the mean. Short rounds repeat until 0.2 s have gone by: rounds of 0.03 s stop
  // after the seventh, at 0.21 s.
  do {
    for (const auto& c : ex.cases) {
      // Evidence stays on the nodes until cleared, so without this the findings of the case before
      // would mix into this one. The clearing and setting are part of the measured time.
      for (bn::NetNode* n : net.nodes()) n->states().clearEvidence();
      for (const auto& [node, state] : c.evidence) net.findNode(node)->states().setEvidence(state);
      exacttest::eliminateAll(net);
    }
    ++rounds;
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (seconds < 0.2);
  // The network goes back to the caller without the last case's evidence.
  for (bn::NetNode* n : net.nodes()) n->states().clearEvidence();
  return seconds / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : KBX_TEST_DATA_DIR "/bn";
  const auto names = exactcases::networkNames(folder);
  if (names.empty()) {
    std::fprintf(stderr, "no networks with exact posteriors in %s\n", folder.c_str());
    return 1;
  }
  std::printf("%-11s %14s %16s %16s %14s\n", "network", "MSSM walks/s", "MSSM to 0.01 ms", "Gibbs to 0.01 ms",
              "exact ms");
  // The BENCH lines are held back until every network is done, so that they do not break up the
  // table.
  std::string lines;
  for (const std::string& name : names) {
    const auto ex = exactcases::load(folder, name);
    auto net = bn::XmlBifReader().read(bn::XmlBifReader::kFormatXmlBif03, ex.xmlPath);
    if (!net) {
      std::fprintf(stderr, "cannot read %s\n", ex.xmlPath.c_str());
      return 1;
    }
    const Pass speed = runAll(*net, ex, Method::Mssm, kSpeedPoints);
    const double walks = speed.descents / speed.seconds;
    uint32_t mssmBudget = 0, gibbsBudget = 0;
    const double mssm = secondsToTarget(*net, ex, Method::Mssm, kMssmCap, mssmBudget);
    const double gibbs = secondsToTarget(*net, ex, Method::Gibbs, kChainCap, gibbsBudget);
    const double exact = exactSeconds(*net, ex);
    auto ms = [](double s) { return s < 0 ? std::string("not reached") : std::to_string(s * 1e3); };
    std::printf("%-11s %14.0f %16s %16s %14.3f\n", name.c_str(), walks, ms(mssm).c_str(), ms(gibbs).c_str(),
                exact * 1e3);
    char buf[768];
    // A run here is one round over all evidence cases: an exact time of 0.004 s prints as 250
    // runs/s.
    std::snprintf(buf, sizeof buf, "BENCH mssm-walks-%s %.0f walks/s vs exact-marginals-%s %.0f runs/s (limit: sampling beside "
                  "our own exact answer, no goal)\n",
                  name.c_str(), walks, name.c_str(), 1.0 / exact);
    lines += buf;
    const struct {
      const char* method;
      double seconds;
      uint32_t budget;
      const char* unit;
    } reached[] = {{"mssm", mssm, mssmBudget, "points"}, {"gibbs", gibbs, gibbsBudget, "steps"}};
    for (const auto& r : reached) {
      // A method that never reached the target has no time to report, so it gets a plain note in
      // parentheses instead of a BENCH line.
      if (r.seconds < 0) {
        std::snprintf(buf, sizeof buf, "(%s on %s: error above %.2f at %u %s)\n", r.method, name.c_str(), kTarget,
                      r.budget, r.unit);
      } else {
        std::snprintf(buf, sizeof buf, "BENCH %s-to-0.01-%s %.3f ms vs exact-marginals-%s %.3f ms (limit: sampling beside our "
                               "own exact answer, no goal)\n", r.method,
                      name.c_str(), r.seconds * 1e3, name.c_str(), exact * 1e3);
      }
      lines += buf;
    }
  }
  std::printf("(times summed over each network's evidence cases; budgets double from %u)\n", kFirstBudget);
  std::fputs(lines.c_str(), stdout);
  return 0;
}
