#pragma once
// Figures of repeated timings: the best run and the median beside it.
#include <algorithm>
#include <vector>

namespace benchrun {

// The middle of the samples (the upper middle of an even count).
inline double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples.empty() ? 0 : samples[samples.size() / 2];
}

inline double best(const std::vector<double>& samples) {
  return samples.empty() ? 0 : *std::min_element(samples.begin(), samples.end());
}

}  // namespace benchrun
