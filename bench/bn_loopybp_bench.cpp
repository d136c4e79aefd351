// Speed of loopy belief propagation on the reference networks beside the
// exact answer, over every evidence case: the time of one flooding step, the
// time to convergence at a change of 1e-6, the time of the first precision
// (10^-1, 10^-2, ...) whose beliefs are within 0.01 of exact, and the time of
// every marginal by one elimination order (a calibrated clique tree), measured
// in the same run.  The exact anchor is left out, saying so, where its largest
// clique table would not fit in memory.
//   bn_loopybp_bench [folder of NAME.xml and NAME.exact.json]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/files/XmlBifReader.h"
#include "bnengine/loopybp/LoopyBP.h"
#include "tests/bnengine/ExactCases.h"
#include "tests/bnengine/ExactInference.h"

using namespace bn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRepeatSteps = 200;
constexpr double kMinSeconds = 0.2;

// Average seconds per call of f, repeated until kMinSeconds have passed.
template <class F>
double timeOf(F f) {
  int calls = 0;
  const auto start = Clock::now();
  double seconds = 0.0;
  do {
    f();
    ++calls;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  } while (seconds < kMinSeconds);
  return seconds / calls;
}

void setEvidence(BayesianNet& net, const exactcases::Case& c) {
  for (NetNode* n : net.nodes()) n->states().clearEvidence();
  for (const auto& [node, state] : c.evidence) net.findNode(node)->states().setEvidence(state);
}

constexpr double kLargestExactTable = 1e8;  // entries: 800 MB of doubles

struct Figures {
  double perStep = 0.0;      // seconds
  double toConverge = 0.0;   // seconds
  double toTarget = 0.0;     // seconds, to max error 0.01
  bool reached = true;
  double elimination = 0.0;  // seconds
  bool exact = true;         // the anchor was run
  double maxError = 0.0;     // converged beliefs against exact
  bool converged = true;
};

double caseError(BayesianNet& net, LoopyBP& bp, const exactcases::Case& c) {
  return exactcases::maxError(c, [&](const std::string& node) {
    Vector v;
    bp.collector()->belief(v, net.findNode(node));
    return std::vector<double>(v.begin(), v.end());
  });
}

Figures measure(BayesianNet& net, const exactcases::Network& ex) {
  Figures f;
  for (const auto& c : ex.cases) {
    setEvidence(net, c);
    LoopyBPParam repeat;
    repeat.setValue(kRepeatSteps);
    LoopyBP stepper;
    stepper.setParam(&repeat);
    stepper.setup(&net, nullptr, nullptr);
    f.perStep += timeOf([&] { stepper.propagate(); }) / kRepeatSteps;

    LoopyBPParam precise;
    precise.setApprox(LoopyBPParam::Precision);
    precise.setValue(6);
    precise.setStepLimit(100.0);
    LoopyBP bp;
    bp.setParam(&precise);
    bp.setup(&net, nullptr, nullptr);
    try {
      f.toConverge += timeOf([&] { bp.propagate(); });
    } catch (const std::runtime_error&) {
      f.converged = false;
    }
    f.maxError = std::max(f.maxError, caseError(net, bp, c));

    bool caseReached = false;
    for (int value = 1; value <= 9 && !caseReached; ++value) {
      LoopyBPParam p = precise;
      p.setValue(value);
      LoopyBP run;
      run.setParam(&p);
      run.setup(&net, nullptr, nullptr);
      try {
        const double t = timeOf([&] { run.propagate(); });
        if (caseError(net, run, c) <= 0.01) {
          f.toTarget += t;
          caseReached = true;
        }
      } catch (const std::runtime_error&) {
        break;
      }
    }
    f.reached = f.reached && caseReached;

    if (exacttest::largestCliqueTable(net) > kLargestExactTable)
      f.exact = false;
    else
      f.elimination += timeOf([&] { exacttest::eliminateAll(net); });
  }
  const double n = static_cast<double>(ex.cases.size());
  f.perStep /= n;
  f.toConverge /= n;
  f.toTarget /= n;
  f.elimination /= n;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : KBX_TEST_DATA_DIR "/bn";
  const auto names = exactcases::networkNames(folder);
  if (names.empty()) {
    std::fprintf(stderr, "no networks with exact posteriors in %s\n", folder.c_str());
    return 1;
  }
  std::vector<std::pair<std::string, Figures>> all;
  std::printf("%-11s %6s %12s %14s %14s %14s %10s\n", "network", "nodes", "us/step", "us/converge", "us/to 0.01",
              "us/exact", "max error");
  for (const std::string& name : names) {
    const auto ex = exactcases::load(folder, name);
    auto net = XmlBifReader().read(XmlBifReader::kFormatXmlBif03, ex.xmlPath);
    const Figures f = measure(*net, ex);
    std::printf("%-11s %6d %12.2f %14.2f %14s %14s %10.3g%s\n", name.c_str(), net->nodeCount(), f.perStep * 1e6,
                f.toConverge * 1e6, f.reached ? std::to_string(f.toTarget * 1e6).c_str() : "not reached",
                f.exact ? std::to_string(f.elimination * 1e6).c_str() : "too large", f.maxError,
                f.converged ? "" : "  (no convergence)");
    all.emplace_back(name, f);
  }
  // Times are means over the network's evidence cases.
  for (const auto& [name, f] : all) {
    if (!f.exact) {
      std::printf("(%s: the exact anchor is left out, its clique tables exceed %.0f entries)\n", name.c_str(),
                  kLargestExactTable);
      continue;
    }
    std::printf("BENCH loopybp_step_%s %.2f us vs exact_marginals_%s %.2f us (limit: beside our own exact answer, no goal)\n", name.c_str(), f.perStep * 1e6,
                name.c_str(), f.elimination * 1e6);
    std::printf("BENCH loopybp_converge_1e-6_%s %.2f us vs exact_marginals_%s %.2f us (limit: beside our own exact answer, no goal)\n", name.c_str(),
                f.toConverge * 1e6, name.c_str(), f.elimination * 1e6);
    if (f.reached)
      std::printf("BENCH loopybp_to_0.01_%s %.2f us vs exact_marginals_%s %.2f us (limit: beside our own exact answer, no goal)\n", name.c_str(), f.toTarget * 1e6,
                  name.c_str(), f.elimination * 1e6);
    else
      std::printf("(%s: loopy propagation does not come within 0.01 of exact at any precision)\n", name.c_str());
  }
  return 0;
}
