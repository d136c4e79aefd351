#pragma once
// Runs one inference method on a reference network with one evidence case and
// measures the largest error against the exact posteriors.
#include <cstdint>
#include <string>

#include "tests/bnengine/ExactCases.h"

namespace bn {
class BayesianNet;
}

namespace inferencetest {

enum class Method { Mssm, Gibbs, Metropolis, Tempering };

const char* methodName(Method m);

struct Outcome {
  double maxError = 0.0;
  double seconds = 0.0;
  uint64_t samples = 0;  // points (stratified sampling) or counted steps (chains)
  uint64_t descents = 0;  // stratified sampling: walks down the network (several points may share one)
  std::string notice;     // the method's remark on its result
};

// budget: points or steps; seed: the chains' generator seed.
Outcome runCase(bn::BayesianNet& net, const exactcases::Case& c, Method m, uint32_t budget, int seed = 4711);

}  // namespace inferencetest
