#pragma once
// Counts and scores of one family (a column given its parent columns) over a
// data table.  Scores are larger-is-better:
//   AIC: log-likelihood - k
//   BIC: log-likelihood - (k / 2) ln N
//   CHM: the log Cooper-Herskovits likelihood (one pseudo-count per cell)
// with k = q (r - 1) free parameters (q parent configurations, r states).
#include <cstdint>
#include <vector>

#include "outside/lernix/DataTable.h"

namespace lernix {

enum Criterion { kAIC = 0, kBIC = 1, kCHM = 2 };

// "aic", "bic", "chm".
const char* criterionName(int criterion);

struct FamilyCounts {
  int states = 0;                     // r
  uint64_t configurations = 0;        // q: every parent configuration
  // The configurations the data reach, each with its state counts; a
  // configuration's number has the last parent varying fastest.
  std::vector<uint64_t> seen;
  std::vector<std::vector<uint32_t>> counts;
};

FamilyCounts countFamily(const DataTable& data, int child, const std::vector<int>& parents);
double familyScore(const FamilyCounts& counts, size_t rows, int criterion);
inline double familyScore(const DataTable& data, int child, const std::vector<int>& parents, int criterion) {
  return familyScore(countFamily(data, child, parents), data.rows, criterion);
}

// The gain of the pair's dependence by the information criterion (AIC 0,
// BIC 1, MIC 2): the log-likelihood gain N I(X;Y) less the penalty of the
// extra parameters (AIC: (rx-1)(ry-1), BIC: that times ln(N)/2); MIC: the
// mutual information I(X;Y) in bits.
double dependenceGain(const DataTable& data, int x, int y, int infoCriterion);

}  // namespace lernix
