#pragma once
// The statistics a numeric column's rule takes of its cells, in passes over
// the column: each(visit) calls visit(values, count) for every block of the
// column's cells in row order and is false when they cannot be read.  The
// work holds a few numbers (a median's selection a table of 65,536 counts)
// whatever the number of rows, and gives the values of detect and complete
// to the bit: every sum runs over the same cells in the same order.
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "outside/importkit/ColumnRules.h"

namespace importkit {

// Which cells of a numeric column the detection marks: those its type
// cannot hold (missing, written as NaN), those farther from the mean than
// the limit, those equal to the user's value.
struct NumberMarks {
  int32_t type = 3;
  bool byDistance = false, byValue = false;
  double mean = 0, limit = 0, value = 0;
  bool missing(double v) const {
    return !fitsType(type, v) || (byDistance && std::fabs(v - mean) > limit) || (byValue && v == value);
  }
};

template <typename Each>
bool numberMarks(const ColumnRule& rule, Each&& each, NumberMarks& out) {
  out = NumberMarks{};
  out.type = rule.type;
  // A criterion that cannot be read marks nothing more.
  double k = 0;
  if (!parseNumber(rule.criterion, k)) return true;
  if (rule.detection == Detection::User) {
    out.byValue = true;
    out.value = k;
    return true;
  }
  if (rule.detection != Detection::StdDev && rule.detection != Detection::MeanDev) return true;
  double sum = 0;
  size_t m = 0;
  const bool read = each([&](const double* v, int n) {
    for (int i = 0; i < n; ++i)
      if (fitsType(rule.type, v[i])) sum += v[i], ++m;
  });
  if (!read) return false;
  if (m == 0) return true;
  const double mean = sum / static_cast<double>(m);
  double spread = 0;
  const bool square = rule.detection == Detection::StdDev;
  const bool again = each([&](const double* v, int n) {
    for (int i = 0; i < n; ++i) {
      if (!fitsType(rule.type, v[i])) continue;
      const double d = v[i] - mean;
      spread += square ? d * d : std::fabs(d);
    }
  });
  if (!again) return false;
  spread /= static_cast<double>(m);
  if (square) spread = std::sqrt(spread);
  out.mean = mean;
  out.limit = k * spread;
  out.byDistance = true;
  return true;
}

// A double as a key whose unsigned order is the numbers' order (-0 as 0),
// and back.
inline uint64_t orderKey(double v) {
  const uint64_t b = std::bit_cast<uint64_t>(v + 0.0);
  return b >> 63 ? ~b : b | (uint64_t{1} << 63);
}
inline double keyValue(uint64_t key) {
  return std::bit_cast<double>(key >> 63 ? key & ~(uint64_t{1} << 63) : ~key);
}

// The k-th smallest (from 0) of the unmarked cells, k below their count:
// four passes, each fixing 16 more bits of its key.
template <typename Each>
bool kthKept(const NumberMarks& marks, Each&& each, uint64_t k, double& out) {
  std::vector<uint64_t> counts(size_t{1} << 16);
  uint64_t prefix = 0;
  for (int shift = 48; shift >= 0; shift -= 16) {
    std::fill(counts.begin(), counts.end(), 0);
    const uint64_t high = shift == 48 ? 0 : ~uint64_t{0} << (shift + 16);
    const bool read = each([&](const double* v, int n) {
      for (int i = 0; i < n; ++i) {
        if (marks.missing(v[i])) continue;
        const uint64_t key = orderKey(v[i]);
        if ((key & high) == prefix) ++counts[(key >> shift) & 0xFFFF];
      }
    });
    if (!read) return false;
    size_t bucket = 0;
    while (bucket + 1 < counts.size() && k >= counts[bucket]) k -= counts[bucket++];
    prefix |= static_cast<uint64_t>(bucket) << shift;
  }
  out = keyValue(prefix);
  return true;
}

// The completion's value of the unmarked cells as the column holds it: the
// mean, median, largest or smallest (the first met among equals), the user
// value; 0 when no cell is unmarked.
template <typename Each>
bool numberFill(const ColumnRule& rule, const NumberMarks& marks, Each&& each, double& fill) {
  fill = 0;
  const Completion how = rule.completion;
  if (how == Completion::User) {
    fill = userNumber(rule);
    return true;
  }
  if (how != Completion::Mean && how != Completion::Median && how != Completion::Max && how != Completion::Min)
    return true;
  double sum = 0, best = 0;
  uint64_t kept = 0;
  const bool read = each([&](const double* v, int n) {
    for (int i = 0; i < n; ++i) {
      if (marks.missing(v[i])) continue;
      if (kept++ == 0) best = v[i];
      else if (how == Completion::Max ? best < v[i] : v[i] < best) best = v[i];
      sum += v[i];
    }
  });
  if (!read) return false;
  if (kept == 0) return true;
  if (how == Completion::Mean) {
    fill = sum / static_cast<double>(kept);
  } else if (how == Completion::Median) {
    // The middle cell; of an even count, the mean of the two middle ones.
    const uint64_t h = kept / 2;
    if (!kthKept(marks, each, h, fill)) return false;
    double lower = 0;
    if (kept % 2 == 0 && !kthKept(marks, each, h - 1, lower)) return false;
    if (kept % 2 == 0) fill = (fill + lower) / 2;
  } else {
    fill = best;
  }
  fill = typedNumber(rule.type, fill);
  return true;
}

}  // namespace importkit
