/*
 * Turns an evidence case into a parameter row, sets up the chosen algorithm with its budget, and
 * times one propagation. The resulting beliefs are then compared with the case's exact posteriors,
 * looked up by node name.
 */
#include "tests/bnengine/InferenceAccuracy.h"

#include <chrono>

#include "bnengine/core/BayesianNet.h"
#include "bnengine/core/NetNode.h"
#include "bnengine/core/ParamTable.h"
#include "bnengine/inference/InferenceRun.h"
#include "bnengine/inference/MCMC.h"
#include "bnengine/inference/MSSM.h"

namespace inferencetest {

const char* methodName(Method m) {
  switch (m) {
    case Method::Mssm: return "mssm";
    case Method::Gibbs: return "gibbs";
    case Method::Metropolis: return "metropolis";
    case Method::Tempering: return "tempering";
  }
  return "";
}

// The seed reaches only the chain methods; stratified sampling takes just the budget.
Outcome runCase(bn::BayesianNet& net, const exactcases::Case& c, Method m, uint32_t budget, int seed) {
  bn::ParamTable row;
  for (const auto& [node, state] : c.evidence) row.append(node, state);

  std::unique_ptr<bn::InferenceAlgorithm> alg;
  if (m == Method::Mssm) {
    auto mssm = std::make_unique<bn::MSSM>();
    static_cast<bn::MSSMParam*>(mssm->param())->setValue(budget);
    alg = std::move(mssm);
  } else {
    auto mcmc = std::make_unique<bn::MCMC>();
    auto* p = static_cast<bn::MCMCParam*>(mcmc->param());
    // Tempering shares sampler 1 with Metropolis and differs only in the ensemble setting below.
    p->setSampler(m == Method::Gibbs ? 0 : 1);
    p->setEnsemble(m == Method::Tempering ? 1 : 0);
    p->setValue(budget);
    p->setSeed(seed);
    alg = std::move(mcmc);
  }
  bn::InferenceRun run(&net, alg.get(), nullptr, nullptr);
  // The clock starts after setup objects are built, so seconds cover propagate alone.
  const auto start = std::chrono::steady_clock::now();
  bn::BeliefCollector* collector = run.propagate(&row);
  Outcome out;
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  out.samples = budget;
  // Stays 0 for the chains, where the cast gives null.
  if (auto* mssm = dynamic_cast<bn::MSSM*>(alg.get())) out.descents = mssm->descents();
  out.notice = alg->notice();
  out.maxError = exactcases::maxError(c, [&](const std::string& name) {
    bn::Vector v;
    collector->belief(v, net.findNode(name));
    return std::vector<double>(v.begin(), v.end());
  });
  // Callers pass the same network for one case after another, so this case's evidence is removed
  // once its beliefs are read.
  run.clearEvidence();
  return out;
}

}  // namespace inferencetest
