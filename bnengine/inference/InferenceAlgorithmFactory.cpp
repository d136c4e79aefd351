/*
 * Maps an algorithm's name to a newly built object of the matching class through a chain of exact
 * string comparisons.
 */
#include "bnengine/inference/InferenceAlgorithmFactory.h"

#include <stdexcept>

#include "bnengine/inference/MCMC.h"
#include "bnengine/inference/MSSM.h"
#include "bnengine/loopybp/HybridBP.h"
#include "bnengine/loopybp/LoopyBP.h"
#include "bnengine/loopybp/SALoopyBP.h"

namespace bn {

namespace {
constexpr const char* kMssm = "mssm";
constexpr const char* kLoopyBP = "loopyBP";
constexpr const char* kSALoopyBP = "SALoopyBP";
constexpr const char* kMcmc = "mcmc";
constexpr const char* kHybridBP = "hybridBP";
}  // namespace

// The object comes back without parameters or a network. For MCMC, setParam() has to precede
// setup(), because setup() reads the parameters to choose its sampler. An empty name matches
// nothing and throws like an unknown one.
std::unique_ptr<InferenceAlgorithm> InferenceAlgorithmFactory::create(const std::string& name) {
  if (name == kMssm) return std::make_unique<MSSM>();
  if (name == kMcmc) return std::make_unique<MCMC>();
  if (name == kLoopyBP) return std::make_unique<LoopyBP>();
  if (name == kSALoopyBP) return std::make_unique<SALoopyBP>();
  if (name == kHybridBP) return std::make_unique<HybridBP>();
  throw std::invalid_argument("[InferenceAlgorithmFactory] unknown algorithm \"" + name + "\" is specified.");
}

}  // namespace bn
