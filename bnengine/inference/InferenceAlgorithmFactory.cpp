#include "bnengine/inference/InferenceAlgorithmFactory.h"

#include <stdexcept>

#include "bnengine/inference/MCMC.h"
#include "bnengine/inference/MSSM.h"

namespace bn {

namespace {
constexpr const char* kMssm = "mssm";
constexpr const char* kLoopyBP = "loopyBP";
constexpr const char* kSALoopyBP = "SALoopyBP";
constexpr const char* kMcmc = "mcmc";
constexpr const char* kHybridBP = "hybridBP";
}  // namespace

std::unique_ptr<InferenceAlgorithm> InferenceAlgorithmFactory::create(const std::string& name) {
  if (name == kMssm) return std::make_unique<MSSM>();
  if (name == kMcmc) return std::make_unique<MCMC>();
  if (name == kLoopyBP || name == kSALoopyBP || name == kHybridBP)
    throw std::runtime_error("[InferenceAlgorithmFactory] algorithm \"" + name + "\" is not available.");
  throw std::invalid_argument("[InferenceAlgorithmFactory] unknown algorithm \"" + name + "\" is specified.");
}

}  // namespace bn
