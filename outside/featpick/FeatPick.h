#pragma once
// Feature selection for a category target: number columns cut into their
// discretisation count of intervals (equal width, equal count, ChiMerge, or
// top-down splits by Gini impurity or by misclassified rows), a column subset
// scored by the multinomial model of the target on the subset's joint cells
// (AIC, BIC, or the leave-one-out error of the cells' majority class), and a
// forward, backward or exhaustive search within the column limit.
#include <string>
#include <vector>

namespace featpick {

enum class Disc { EqualWidth, EqualCount, ChiSquare, Gini, Misclassified };
enum class Criterion { Aic, Bic, AllenCv };
enum class Search { Forward, Backward, All };
bool discOf(const std::string& text, Disc& out);
bool criterionOf(const std::string& text, Criterion& out);
bool searchOf(const std::string& text, Search& out);

// The cut points of a number column into `bins` intervals (fewer when the
// values do not allow them); a value goes to the first interval whose cut is
// not below it.  The values are finite (a missing value has no interval).  classes: the target's class per row (0..K-1), used by the
// supervised methods.
std::vector<double> cutPoints(const std::vector<double>& values, const std::vector<int>& classes, int K, int bins,
                              Disc method);
int intervalOf(const std::vector<double>& cuts, double value);

// The candidates as codes 0..levels-1 per row, and the target.
struct Coded {
  std::vector<std::vector<int>> columns;
  std::vector<int> levels;
  std::vector<int> y;
  int K = 0;
};
// The score of a subset of the columns (smaller is better).
double score(const Coded& data, const std::vector<int>& subset, Criterion criterion);

struct Step {
  std::vector<int> columns;  // in the order of the candidates
  double score = 0;
};
struct Selection {
  std::vector<Step> steps;
  int chosen = 0;  // the step taken
};
// The search: `required` always in, `limit` the largest (Backward: the
// smallest) number of columns.  Empty steps when the exhaustive search has
// too many subsets.
Selection search(const Coded& data, const std::vector<int>& required, int limit, Search how, Criterion criterion);

}  // namespace featpick
