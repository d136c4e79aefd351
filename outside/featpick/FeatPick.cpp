/*
 * Cuts number columns into intervals, scores column subsets against a class target and searches
 * for the subset with the lowest score. cutPoints yields ascending cuts and intervalOf turns a
 * value into its interval number; the caller puts those codes into a Coded, which search passes to
 * score for each subset it tries. The supervised cutting methods work on groupsOf, which reduces
 * the rows to class counts per distinct value. No state is kept between calls, and the class and
 * column indices in a Coded are used unchecked.
 */
#include "outside/featpick/FeatPick.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace featpick {

namespace {

template <class T>
bool lookup(const std::string& text, const std::vector<std::pair<const char*, T>>& names, T& out) {
  // Only an exact match counts; on false, out is left as it was.
  for (const auto& [name, v] : names)
    if (text == name) return out = v, true;
  return false;
}

// The sorted distinct values with the class counts of each, at most 256
// groups (equal-count groups of the distinct values beyond that).
struct Groups {
  std::vector<double> upper;             // the largest value of each group
  std::vector<std::vector<double>> counts;  // per group, per class
};

Groups groupsOf(const std::vector<double>& values, const std::vector<int>& classes, int K) {
  std::vector<size_t> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
  Groups g;
  for (size_t i : order) {
    // The rows come in ascending order, so equal values are neighbours and a change of value opens
    // a new group. NaN would break the ordering the sort relies on.
    if (g.upper.empty() || values[i] != g.upper.back()) {
      g.upper.push_back(values[i]);
      g.counts.emplace_back(K, 0.0);
    }
    // A row whose class is out of range still opens a group for its value but is not counted.
    if (classes[i] >= 0 && classes[i] < K) g.counts.back()[classes[i]] += 1;
  }
  const size_t kMax = 256;
  if (g.upper.size() <= kMax) return g;
  Groups merged;
  const size_t n = g.upper.size();
  for (size_t k = 0; k < kMax; ++k) {
    // Splits n groups into 256 runs that leave no gap and, as n is above 256, are never empty.
    // With n = 300, run 0 takes group 0 alone and run 5 takes groups 5 and 6.
    const size_t from = k * n / kMax, to = (k + 1) * n / kMax;
    std::vector<double> c(K, 0.0);
    for (size_t i = from; i < to; ++i)
      for (int j = 0; j < K; ++j) c[j] += g.counts[i][j];
    merged.upper.push_back(g.upper[to - 1]);
    merged.counts.push_back(std::move(c));
  }
  return merged;
}

// Compares the class mix of two neighbouring intervals: {1,1} and {2,2} give 0, while {2,0} and
// {0,2} expect 1 everywhere and give 4. Each interval needs at least one counted row, since the
// expected counts are divisors.
double chiSquare(const std::vector<double>& a, const std::vector<double>& b) {
  const double ra = std::accumulate(a.begin(), a.end(), 0.0), rb = std::accumulate(b.begin(), b.end(), 0.0);
  const double n = ra + rb;
  double chi = 0;
  for (size_t j = 0; j < a.size(); ++j) {
    const double c = a[j] + b[j];
    // A class absent from both intervals has expected counts of 0 and would divide by zero.
    if (c == 0) continue;
    const double ea = ra * c / n, eb = rb * c / n;
    chi += (a[j] - ea) * (a[j] - ea) / ea + (b[j] - eb) * (b[j] - eb) / eb;
  }
  return chi;
}

// The impurity of an interval's class counts, in rows.
double impurity(const std::vector<double>& c, Disc m) {
  // Both measures grow with the number of rows, so the values of two parts can be added and
  // compared with the whole. For counts {3,1}, Misclassified gives 4 - 3 = 1 and Gini gives 4 * (1
  // - 10/16) = 1.5.
  const double n = std::accumulate(c.begin(), c.end(), 0.0);
  if (n == 0) return 0;
  if (m == Disc::Misclassified) return n - *std::max_element(c.begin(), c.end());
  double sq = 0;
  for (double v : c) sq += v * v;
  return n * (1 - sq / (n * n));
}

std::vector<double> sumOf(const Groups& g, size_t from, size_t to) {
  std::vector<double> c(g.counts.empty() ? 0 : g.counts[0].size(), 0.0);
  for (size_t i = from; i < to; ++i)
    for (size_t j = 0; j < c.size(); ++j) c[j] += g.counts[i][j];
  return c;
}

}  // namespace

bool discOf(const std::string& text, Disc& out) {
  return lookup<Disc>(text, {{"等間隔", Disc::EqualWidth}, {"等数", Disc::EqualCount}, {"χ2乗", Disc::ChiSquare},
                             {"Gini係数", Disc::Gini}, {"誤判別数", Disc::Misclassified}}, out);
}
bool criterionOf(const std::string& text, Criterion& out) {
  return lookup<Criterion>(text, {{"AIC", Criterion::Aic}, {"BIC", Criterion::Bic}, {"AllenのCV規準", Criterion::AllenCv}},
                           out);
}
bool searchOf(const std::string& text, Search& out) {
  return lookup<Search>(text, {{"Forward", Search::Forward}, {"Backward", Search::Backward}, {"全件", Search::All}}, out);
}

int intervalOf(const std::vector<double>& cuts, double value) {
  // A value equal to a cut belongs to the interval below it. With cuts {2,5}, 2 gives 0, 3 and 5
  // give 1, and 6 gives 2. The cuts must ascend for the binary search.
  return static_cast<int>(std::lower_bound(cuts.begin(), cuts.end(), value) - cuts.begin());
}

std::vector<double> cutPoints(const std::vector<double>& values, const std::vector<int>& classes, int K, int bins,
                              Disc method) {
  std::vector<double> cuts;
  if (values.empty() || bins < 2) return cuts;
  if (method == Disc::EqualWidth) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    double w = (*hi - *lo) / bins;
    if (std::isfinite(w)) {
      // A constant column has width 0 and gets no cuts, so it forms a single interval. Values from
      // 0 to 10 in 5 bins give 2, 4, 6 and 8.
      if (w > 0)
        for (int i = 1; i < bins; ++i) cuts.push_back(*lo + i * w);
      return cuts;
    }
    // A range wider than the largest double: the width from the halves, each
    // cut from the nearer end so that no step overflows.
    w = *hi / bins - *lo / bins;
    for (int i = 1; i < bins; ++i) cuts.push_back(2 * i <= bins ? *lo + i * w : *hi - (bins - i) * w);
    return cuts;
  }
  if (method == Disc::EqualCount) {
    std::vector<double> s = values;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    for (int i = 1; i < bins; ++i) {
      // Takes the element at position ceil(i * n / bins), counted from 1. With n = 10 and bins = 3
      // these are the 4th and the 7th, for groups of 4, 3 and 3.
      const double c = s[(i * n + bins - 1) / bins - 1];
      // Ties can repeat a cut, and a cut at the maximum would leave the last interval empty; both
      // are dropped. The values {1,1,1,1,1,2} in 3 bins keep the single cut 1.
      if (c < s.back() && (cuts.empty() || c > cuts.back())) cuts.push_back(c);
    }
    return cuts;
  }
  const Groups g = groupsOf(values, classes, std::max(K, 1));
  if (method == Disc::ChiSquare) {
    // ChiMerge: the adjacent pair of least chi-square merges until `bins` remain.
    std::vector<double> upper = g.upper;
    std::vector<std::vector<double>> counts = g.counts;
    while (static_cast<int>(upper.size()) > bins) {
      size_t best = 0;
      double bestChi = std::numeric_limits<double>::infinity();
      for (size_t i = 0; i + 1 < upper.size(); ++i) {
        const double chi = chiSquare(counts[i], counts[i + 1]);
        // The strict comparison keeps the lowest pair on ties.
        if (chi < bestChi) bestChi = chi, best = i;
      }
      for (size_t j = 0; j < counts[best].size(); ++j) counts[best][j] += counts[best + 1][j];
      upper[best] = upper[best + 1];
      upper.erase(upper.begin() + static_cast<std::ptrdiff_t>(best) + 1);
      counts.erase(counts.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    // The last upper bound is the column's maximum, with nothing above it to separate, so it is no
    // cut.
    cuts.assign(upper.begin(), upper.end() - 1);
    return cuts;
  }
  // Top-down: the split that lowers the impurity most, until `bins` intervals.
  std::vector<size_t> bounds = {0, g.upper.size()};  // intervals of groups [b_i, b_i+1)
  while (static_cast<int>(bounds.size()) - 1 < bins) {
    // Real gains do not come near -1, so the value marks that no split was found. A gain of
    // exactly 0 is still taken, which lets the splitting go on towards the wanted count.
    double bestGain = -1;
    size_t bestAt = 0;
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
      const double whole = impurity(sumOf(g, bounds[k], bounds[k + 1]), method);
      for (size_t at = bounds[k] + 1; at < bounds[k + 1]; ++at) {
        const double gain = whole - impurity(sumOf(g, bounds[k], at), method) - impurity(sumOf(g, at, bounds[k + 1]), method);
        // The margin keeps rounding noise from replacing an earlier split that is equally good.
        if (gain > bestGain + 1e-12) bestGain = gain, bestAt = at;
      }
    }
    if (bestGain < 0) break;  // no interval can be split
    bounds.insert(std::upper_bound(bounds.begin(), bounds.end(), bestAt), bestAt);
  }
  // Each inner bound is the first group of the interval on its right, so the cut is the upper
  // value of the group before it. Uppers {1,2,3,4} with bounds {0,2,4} give the cut 2.
  for (size_t k = 1; k + 1 < bounds.size(); ++k) cuts.push_back(g.upper[bounds[k] - 1]);
  return cuts;
}

double score(const Coded& data, const std::vector<int>& subset, Criterion criterion) {
  const size_t n = data.y.size();
  const int K = data.K;
  // Joint cells, numbered densely column by column.
  std::vector<int64_t> cell(n, 0);
  int64_t cells = 1;
  for (int c : subset) {
    std::unordered_map<int64_t, int64_t> dense;
    for (size_t i = 0; i < n; ++i) {
      // The key is unique per pair of old cell and code because codes stay below levels: cell 2, 3
      // levels and code 1 give 7. Renumbering after each column keeps at most n cells, so the keys
      // do not multiply up with the number of columns. An empty subset leaves all rows in cell 0.
      const int64_t key = cell[i] * data.levels[c] + data.columns[c][i];
      cell[i] = dense.emplace(key, static_cast<int64_t>(dense.size())).first->second;
    }
    cells = static_cast<int64_t>(dense.size());
  }
  std::vector<double> counts(static_cast<size_t>(cells) * K, 0.0), totals(cells, 0.0), classTotals(K, 0.0);
  for (size_t i = 0; i < n; ++i) {
    counts[static_cast<size_t>(cell[i]) * K + data.y[i]] += 1;
    totals[cell[i]] += 1;
    classTotals[data.y[i]] += 1;
  }
  if (criterion == Criterion::AllenCv) {
    // Leave one out: the row's cell without it predicts its majority class
    // (the first on ties); an empty cell predicts the majority of all rows.
    double errors = 0;
    for (int64_t c = 0; c < cells; ++c)
      for (int j = 0; j < K; ++j) {
        // All m rows of one cell and class get the same prediction, so it is worked out once and
        // counted m times. In a cell {2,1}, a class 0 row leaves {1,1} and is predicted right,
        // while the class 1 row leaves {2,0} and is an error.
        const double m = counts[static_cast<size_t>(c) * K + j];
        if (m == 0) continue;
        const bool alone = totals[c] == 1;
        int best = -1;
        double bestCount = -1;
        for (int l = 0; l < K; ++l) {
          double v = alone ? classTotals[l] : counts[static_cast<size_t>(c) * K + l];
          if (l == j) v -= 1;
          if (v > bestCount) bestCount = v, best = l;
        }
        if (best != j) errors += m;
      }
    return n ? errors / static_cast<double>(n) : 0;
  }
  double ll = 0;
  for (int64_t c = 0; c < cells; ++c)
    for (int j = 0; j < K; ++j) {
      const double m = counts[static_cast<size_t>(c) * K + j];
      if (m > 0) ll += m * std::log(m / totals[c]);
    }
  // Only occupied cells are charged, each with K - 1 free class probabilities. Two cells and K = 3
  // give k = 4, so AIC adds 8 and BIC adds 4 ln n.
  const double k = static_cast<double>(cells) * (K - 1);
  return -2 * ll + (criterion == Criterion::Aic ? 2 * k : k * std::log(static_cast<double>(n)));
}

namespace {

std::vector<int> sorted(std::vector<int> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

Selection search(const Coded& data, const std::vector<int>& required, int limit, Search how, Criterion criterion) {
  const int m = static_cast<int>(data.columns.size());
  std::vector<char> isRequired(m, 0);
  for (int r : required) isRequired[r] = 1;
  Selection sel;
  auto record = [&](const std::vector<int>& cols) {
    sel.steps.push_back({sorted(cols), score(data, sorted(cols), criterion)});
    return sel.steps.back().score;
  };
  if (how == Search::All) {
    std::vector<int> free;
    for (int c = 0; c < m; ++c)
      if (!isRequired[c]) free.push_back(c);
    // The cap holds the loop below to about 4.2 million subsets and keeps the mask within 32 bits.
    if (free.size() > 22) return sel;
    const int room = std::max(0, limit - static_cast<int>(required.size()));
    // The best subset of each size, smallest first.
    std::vector<Step> best(std::min<size_t>(room, free.size()) + 1);
    std::vector<char> seen(best.size(), 0);
    for (uint32_t mask = 0; mask < (1u << free.size()); ++mask) {
      const int size = __builtin_popcount(mask);
      if (size >= static_cast<int>(best.size())) continue;
      std::vector<int> cols = required;
      for (size_t b = 0; b < free.size(); ++b)
        if (mask & (1u << b)) cols.push_back(free[b]);
      const double s = score(data, sorted(cols), criterion);
      // seen is needed because a fresh Step already carries a score of 0, which a real score might
      // not beat.
      if (!seen[size] || s < best[size].score) best[size] = {sorted(cols), s}, seen[size] = 1;
    }
    for (size_t k = 0; k < best.size(); ++k) {
      sel.steps.push_back(best[k]);
      // Strictly smaller, so equal scores keep the subset with fewer columns.
      if (best[k].score < sel.steps[sel.chosen].score) sel.chosen = static_cast<int>(k);
    }
    return sel;
  }
  std::vector<int> current = required;
  if (how == Search::Backward)
    for (int c = 0; c < m; ++c)
      if (!isRequired[c]) current.push_back(c);
  double now = record(current);
  for (;;) {
    const int size = static_cast<int>(current.size());
    // Forward starts from the required columns and grows; Backward starts from all columns and
    // shrinks. A start already at or past the limit leaves only the first step.
    if (how == Search::Forward ? size >= limit : size <= limit) break;
    double bestScore = std::numeric_limits<double>::infinity();
    std::vector<int> bestCols;
    bool found = false;
    for (int c = 0; c < m; ++c) {
      const bool in = std::find(current.begin(), current.end(), c) != current.end();
      // Forward tries the columns outside the current set, Backward those inside it; required
      // columns are never moved.
      if (isRequired[c] || in != (how == Search::Backward)) continue;
      std::vector<int> cols = current;
      if (in) cols.erase(std::find(cols.begin(), cols.end(), c));
      else cols.push_back(c);
      const double s = score(data, sorted(cols), criterion);
      if (!found || s < bestScore) bestScore = s, bestCols = cols, found = true;
    }
    // Stops unless the best move lowers the score, so Backward may end with more than limit
    // columns. It also makes the last recorded step the best one.
    if (!found || !(bestScore < now)) break;
    current = bestCols;
    now = record(current);
  }
  sel.chosen = static_cast<int>(sel.steps.size()) - 1;
  return sel;
}

}  // namespace featpick
