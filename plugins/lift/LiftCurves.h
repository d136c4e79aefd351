#pragma once
// The lift, cumulative gain and ROC curves of one class over rows ordered by
// the class's score, best first.  Rows of equal score form one group along
// which the curves run straight.
#include <vector>

namespace lift {

struct Curves {
  // R + 1 points each: the point after the best k rows; point 0 is 0.
  std::vector<double> gain;  // percent of the positives found
  std::vector<double> lift;
  std::vector<double> truePositive;   // rate
  std::vector<double> falsePositive;  // rate
};

// scores: the rows' scores in descending order; positive: whether each row's
// actual class is the class; positives: P, the number of such rows.  A class
// without positives gets gain, lift and true-positive rate 0 and the
// false-positive rate k/R; one held by every row the false-positive rate 0.
Curves class_curves(const std::vector<double>& scores, const std::vector<char>& positive, int positives);

// All points 0: a class that no row can hold.
Curves zero_curves(int rows);

}  // namespace lift
