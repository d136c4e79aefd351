/*
 * Tallies how often each state of a column occurs under each combination of its parents' states,
 * and turns the tallies into scores. countFamily builds the FamilyCounts that familyScore and
 * dependenceGain work on. It stores only the combinations found in the data, while the penalties
 * use the number of all possible ones.
 */
#include "outside/lernix/FamilyScore.h"

#include <algorithm>
#include <cmath>

namespace lernix {

namespace {

// The maximised log-likelihood of the family's counts.
double logLikelihood(const FamilyCounts& f) {
  // Counts 3 and 1 in one configuration give 3 ln 0.75 + ln 0.25, about -2.25. Zero counts are
  // left out because their logarithm is not finite.
  double ll = 0.0;
  for (const auto& row : f.counts) {
    double n = 0.0;
    for (uint32_t c : row) n += c;
    for (uint32_t c : row)
      if (c > 0) ll += c * std::log(c / n);
  }
  return ll;
}

}  // namespace

const char* criterionName(int criterion) {
  switch (criterion) {
    case kAIC: return "aic";
    case kBIC: return "bic";
    default: return "chm";
  }
}

// Both ways of counting give the same result: seen in ascending order, with counts parallel to it.
FamilyCounts countFamily(const DataTable& data, int child, const std::vector<int>& parents) {
  FamilyCounts f;
  f.states = data.stateCount(child);
  const size_t r = static_cast<size_t>(f.states);
  f.configurations = 1;
  std::vector<uint64_t> stride(parents.size());
  for (size_t i = parents.size(); i-- > 0;) {
    stride[i] = f.configurations;
    // A column without labels counts as one state, which keeps the division on the next line from
    // being by zero.
    const uint64_t k = static_cast<uint64_t>(std::max(data.stateCount(parents[i]), 1));
    f.configurations = f.configurations > (UINT64_MAX / 2) / k ? UINT64_MAX / 2 : f.configurations * k;
  }
  const std::vector<uint16_t>& x = data.codes[static_cast<size_t>(child)];
  auto configurationOf = [&](size_t row) {
    uint64_t c = 0;
    for (size_t i = 0; i < parents.size(); ++i) c += data.codes[static_cast<size_t>(parents[i])][row] * stride[i];
    return c;
  };
  // Up to 1,048,576 cells of four bytes, 4 MiB, are held directly; beyond that, memory follows the
  // number of rows instead.
  if (f.configurations * r <= (1u << 20)) {
    // Few cells: one flat block.
    std::vector<uint32_t> cells(static_cast<size_t>(f.configurations) * r, 0);
    for (size_t row = 0; row < data.rows; ++row) ++cells[configurationOf(row) * r + x[row]];
    for (uint64_t c = 0; c < f.configurations; ++c) {
      auto first = cells.begin() + static_cast<std::ptrdiff_t>(c * r);
      if (std::all_of(first, first + static_cast<std::ptrdiff_t>(r), [](uint32_t n) { return n == 0; })) continue;
      f.seen.push_back(c);
      f.counts.emplace_back(first, first + static_cast<std::ptrdiff_t>(r));
    }
    return f;
  }
  // Many cells: the rows' configurations sorted.
  std::vector<std::pair<uint64_t, uint16_t>> keys(data.rows);
  for (size_t row = 0; row < data.rows; ++row) keys[row] = {configurationOf(row), x[row]};
  // Sorting brings equal configurations together, so comparing with the last one seen is enough to
  // detect a new one.
  std::sort(keys.begin(), keys.end());
  for (const auto& [c, s] : keys) {
    if (f.seen.empty() || f.seen.back() != c) {
      f.seen.push_back(c);
      f.counts.emplace_back(r, 0);
    }
    ++f.counts.back()[s];
  }
  return f;
}

double familyScore(const FamilyCounts& f, size_t rows, int criterion) {
  const double r = f.states;
  // Unseen configurations need no term here: each would add lgamma(r) - lgamma(r) = 0.
  if (criterion == kCHM) {
    double score = 0.0;
    for (const auto& row : f.counts) {
      double n = 0.0;
      for (uint32_t c : row) {
        score += std::lgamma(c + 1.0);
        n += c;
      }
      score += std::lgamma(r) - std::lgamma(n + r);
    }
    return score;
  }
  const double ll = logLikelihood(f);
  const double k = static_cast<double>(f.configurations) * (r - 1.0);
  if (criterion == kAIC) return ll - k;
  return ll - k / 2.0 * std::log(static_cast<double>(rows));
}

double dependenceGain(const DataTable& data, int x, int y, int infoCriterion) {
  const FamilyCounts joint = countFamily(data, y, {x});
  const FamilyCounts alone = countFamily(data, y, {});
  const double gain = logLikelihood(joint) - logLikelihood(alone);  // N I(X;Y) in nats
  const double n = static_cast<double>(data.rows);
  // Columns with 3 and 4 labels cost 2 * 3 = 6 extra parameters.
  const double df = (data.stateCount(x) - 1.0) * (data.stateCount(y) - 1.0);
  switch (infoCriterion) {
    case 0: return gain - df;
    case 1: return gain - df / 2.0 * std::log(n);
    // Two identical columns with two equally frequent labels over 100 rows gain 100 ln 2, which
    // comes out as 1 bit.
    default: return n > 0 ? gain / n / std::log(2.0) : 0.0;
  }
}

}  // namespace lernix
