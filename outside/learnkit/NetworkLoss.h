#pragma once
// The loss of a network over its training rows and its gradient, taken block
// by block of rows (the blocks shared among threads, their parts added in
// block order, so that every run gives the same sums).  Within a block the
// values are kept column by column, so that the inner loops run along rows;
// each thread works in room of its own used again block after block.  With
// `keep`, the rows' inputs are laid out once for all evaluations (a
// minimiser's hundreds); a training set too large to be held twice is laid
// out afresh, a block at a time, at every evaluation instead.
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "outside/learnkit/Network.h"

namespace learnkit {

inline double logistic(double a) { return 1.0 / (1.0 + std::exp(-a)); }
inline bool softmaxOut(Objective o) { return o == Objective::SoftmaxBinomial || o == Objective::SoftmaxMultinomial; }
inline bool sigmoidOut(Objective o) { return o == Objective::SigmoidSSE || o == Objective::SigmoidBinomial; }

class NetworkLoss {
 public:
  // One block of rows: its inputs column by column (columns ld apart) and
  // weights.
  struct Block {
    int from = 0, n = 0;
    size_t ld = 0;
    std::vector<double> xs, om;
  };

  NetworkLoss(const Network& net, const Dataset& data, const std::vector<double>& targets, bool keep);
  ~NetworkLoss();
  NetworkLoss(const NetworkLoss&) = delete;
  NetworkLoss& operator=(const NetworkLoss&) = delete;

  // The loss at the weights and, with grad, its gradient there.
  double evaluate(const std::vector<double>& weights, std::vector<double>* grad);
  // Whether the rows were laid out once (else at every evaluation).
  bool keepsRows() const { return keep_; }

 private:
  // The decay's part of the loss and of the gradient, added to both.
  void addDecay(const std::vector<double>& weights, double* total, std::vector<double>* grad) const;

  const Network& net_;
  const Dataset& data_;
  const std::vector<double>& targets_;
  bool keep_ = false;
  int blockRows_ = 0, blockCount_ = 0;
  std::vector<Block> blocks_;
  // The work room of the threads running blocks, one a thread at a time,
  // freed with the loss.
  struct Rooms;
  std::unique_ptr<Rooms> rooms_;
};

}  // namespace learnkit
