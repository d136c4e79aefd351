#pragma once
// The prediction node's options that the tree and ensemble predictors read
// from its parameter file: the missing-value rule of a tree
// ("欠損値対処方法"), the members to use ("使用モデル数") and the two-class
// threshold ("判別閾値").
#include <string>

#include "outside/learnkit/LearnData.h"

namespace predictkit {

// What a tree does with a row that no child's test takes (a missing or
// unknown value): "判定不能" answers undecided, "中間ノードでの予測" takes the
// node's own counts, "子ノードによる予測" combines the children by their counts.
enum class MissingRule { Undecided, StopAtNode, Children };

struct PredictOptions {
  MissingRule missing = MissingRule::Undecided;
  int modelsToUse = -1;  // the first m members; below 1: all
  double threshold = 0;  // two classes: share of the first class that predicts it; 0: plain vote
};

// The index of the largest value, the first of values equal to it within
// rounding (a tie goes to the class first in the model's list).
int firstLargest(const double* values, int count);

// "" or why the entries cannot be used (an unknown rule, a count that is not
// a whole number, a threshold that is not a number).
std::string readPredictOptions(const learnkit::PredictSpec& spec, PredictOptions& options);

}  // namespace predictkit
