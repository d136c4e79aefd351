#pragma once
// The loss of a network over its training rows and its gradient, taken block
// by block of rows (the blocks shared among threads, their parts added in
// block order, so that every run gives the same sums).  Within a block the
// values are kept column by column, so that the inner loops run along rows.
//
// A minimiser asks for the loss at many points and for the gradient at most
// of them.  With `keep`, the rows are laid out once for all evaluations and
// each block keeps what its gradient needs (hidden outputs and output errors)
// from the last loss, so a gradient asked for afterwards costs no second pass
// forward; a training set too large to be held twice is laid out afresh at
// every evaluation instead, its gradient taken with its loss.
#include <cmath>
#include <cstddef>
#include <vector>

#include "outside/learnkit/Network.h"

namespace learnkit {

inline double logistic(double a) { return 1.0 / (1.0 + std::exp(-a)); }
inline bool softmaxOut(Objective o) { return o == Objective::SoftmaxBinomial || o == Objective::SoftmaxMultinomial; }
inline bool sigmoidOut(Objective o) { return o == Objective::SigmoidSSE || o == Objective::SigmoidBinomial; }

class NetworkLoss {
 public:
  // One block of rows: its inputs column by column (columns ld apart) and
  // weights, and the hidden outputs and output errors of the last evaluation.
  struct Block {
    int from = 0, n = 0;
    size_t ld = 0;
    std::vector<double> xs, om, hs, ds;
  };

  NetworkLoss(const Network& net, const Dataset& data, const std::vector<double>& targets, bool keep);
  NetworkLoss(const NetworkLoss&) = delete;
  NetworkLoss& operator=(const NetworkLoss&) = delete;

  // The loss at the weights and, with grad, its gradient there.
  double evaluate(const std::vector<double>& weights, std::vector<double>* grad);
  // Whether the blocks are kept, so that gradientOfLast can be used.
  bool keepsBlocks() const { return keep_; }
  // The gradient at the weights of the last evaluate (kept blocks only).
  void gradientOfLast(std::vector<double>& grad);

 private:
  // The decay's part of the loss and of the gradient, added to both.
  void addDecay(const std::vector<double>& weights, double* total, std::vector<double>* grad) const;

  const Network& net_;
  const Dataset& data_;
  const std::vector<double>& targets_;
  bool keep_ = false;
  int blockRows_ = 0, blockCount_ = 0;
  std::vector<Block> blocks_;
  std::vector<double> last_;  // the weights of the last evaluate
};

}  // namespace learnkit
