/*
 * Computes one class's curves from rows already sorted by descending score. class_curves first
 * builds the cumulative true positives, then derives all four curves from them; point 0 keeps its
 * zero from zero_curves.
 */
#include "plugins/lift/LiftCurves.h"

#include <cstddef>

namespace lift {

Curves zero_curves(int rows) {
  const size_t n = static_cast<size_t>(rows < 0 ? 0 : rows) + 1;
  return Curves{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
}

Curves class_curves(const std::vector<double>& scores, const std::vector<char>& positive, int positives) {
  const int rows = static_cast<int>(scores.size());
  Curves c = zero_curves(rows);
  // True positives after k rows: within a group of equal scores the group's
  // positives are spread evenly over its rows.
  std::vector<double> tp(rows + 1, 0.0);
  double before = 0;
  for (int o = 0; o < rows;) {
    int u = o + 1;
    while (u < rows && !(scores[u] < scores[u - 1])) ++u;
    int inGroup = 0;
    for (int r = o; r < u; ++r) inGroup += positive[r] ? 1 : 0;
    // Three tied rows after the first, holding 2 positives with 1 before them, give 1.67, 2.33 and
    // 3.
    for (int k = o + 1; k <= u; ++k)
      tp[k] = before + static_cast<double>(k - o) * inGroup / static_cast<double>(u - o);
    before += inGroup;
    o = u;
  }
  const double R = rows, P = positives, negatives = R - P;
  // With 4 rows, 2 positives and tp[1] = 1, the first point has gain 50 and lift 2.
  for (int k = 1; k <= rows; ++k) {
    if (P > 0) {
      c.gain[k] = tp[k] * 100 / P;
      c.lift[k] = (tp[k] / k) * (R / P);
      c.truePositive[k] = tp[k] / P;
    }
    c.falsePositive[k] = negatives > 0 ? (k - tp[k]) / negatives : 0;
  }
  return c;
}

}  // namespace lift
