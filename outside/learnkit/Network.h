#pragma once
// A network of one logistic hidden layer (none with 0 units) and an output
// layer whose activation and loss follow the objective: linear or sigmoid
// outputs with the sum of squares, sigmoid or softmax outputs with the
// binomial deviance, softmax outputs with the multinomial deviance.  The loss
// is summed over the rows with their weights, plus decay/2 times the sum of
// squared weights other than the biases; BFGS (GSL) minimises it.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "outside/learnkit/ModelText.h"
#include "outside/learnkit/Scored.h"

namespace learnkit {

enum class Objective { LinearSSE, SigmoidSSE, SigmoidBinomial, SoftmaxBinomial, SoftmaxMultinomial };
std::optional<Objective> objectiveOf(const std::string& name);
std::string objectiveName(Objective o);

struct Network {
  int inputs = 0, hidden = 0, outputs = 1;
  Objective objective = Objective::LinearSSE;
  double decay = 0;
  // Hidden units first (bias, then one weight per input), then the outputs
  // (bias, then one weight per hidden unit, or per input without hidden units).
  std::vector<double> w;

  int weightCount() const;
  bool isBias(int index) const;
  // Output activations of one row.
  void forward(const std::vector<double>& weights, const double* x, double* out, double* hiddenOut) const;
  // The loss of the weights over the rows (targets rows x outputs) and,
  // when asked, its gradient.
  double loss(const std::vector<double>& weights, const Dataset& data, const std::vector<double>& targets,
              std::vector<double>* grad) const;
};

// Start weights uniform in [-0.7, 0.7] from the platform generator.
void initWeights(Network& net, uint32_t seed);
// BFGS from the current weights for at most maxIter iterations; the loss,
// and in `iterations` (when given) the iterations it took.
double trainNetwork(Network& net, const Dataset& data, const std::vector<double>& targets, int maxIter,
                    int* iterations = nullptr);
// Targets of the rows: one indicator per class, else the number.
std::vector<double> networkTargets(const TargetInfo& target, const Dataset& data);
void networkScore(const Network& net, const TargetInfo& target, const Dataset& data, Scores& scores);

void writeNetwork(std::ostream& out, const Network& net);
bool readNetwork(std::istream& in, Network& net);
// A readable listing of the weights.
void printNetwork(std::ostream& out, const Network& net, const std::vector<std::string>& inputNames,
                  const std::vector<std::string>& outputNames, const std::string& unitName);

// The names of the design's columns ("name" or "name=level").
std::vector<std::string> designNames(const Encoder& encoder);
std::vector<std::string> outputNames(const TargetInfo& target);

}  // namespace learnkit
