#pragma once
// The scored table a learner leaves in slot 0: the target, "予測値" and, for
// classes, "確信度" and one score column per class; for a number target the
// target, "予測値" and "残差".
#include <cstdint>
#include <vector>

#include "outside/learnkit/LearnData.h"

namespace learnkit {

struct Scores {
  std::vector<int> predicted;      // class index per row (classes)
  std::vector<double> confidence;  // per row (classes)
  std::vector<double> perClass;    // rows x classes (classes)
  std::vector<double> value;       // predicted number per row (number target)
};

// A new finished sheet; the target cells come from `targetColumn` (empty texts
// or zeros when the scored data has no target).  Null when it cannot be made.
dslib::DataSheet* makeScoredSheet(const TargetInfo& target, const RawColumn* targetColumn, const Scores& scores,
                                  int rows, int64_t memoryMB);

}  // namespace learnkit
