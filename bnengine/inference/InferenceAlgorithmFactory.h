#pragma once
// Creates an inference algorithm from its name: "mssm", "loopyBP",
// "SALoopyBP", "mcmc" or "hybridBP" (compared exactly, case included).
#include <memory>
#include <string>

namespace bn {

class InferenceAlgorithm;

class InferenceAlgorithmFactory {
 public:
  using Creator = std::unique_ptr<InferenceAlgorithm> (*)();

  // A new algorithm owned by the caller; std::invalid_argument for an unknown name.
  static std::unique_ptr<InferenceAlgorithm> create(const std::string& name);

  // The belief-propagation family lives in its own files and registers its
  // creators here ("loopyBP", "SALoopyBP", "hybridBP").
  static void registerCreator(const std::string& name, Creator creator);
};

}  // namespace bn
