#pragma once
// Creates an inference algorithm from its name: "mssm", "loopyBP",
// "SALoopyBP", "mcmc" or "hybridBP" (compared exactly, case included).
#include <memory>
#include <string>

namespace bn {

class InferenceAlgorithm;

class InferenceAlgorithmFactory {
 public:
  // A new algorithm owned by the caller; std::invalid_argument for an unknown
  // name.
  static std::unique_ptr<InferenceAlgorithm> create(const std::string& name);
};

}  // namespace bn
