/*
 * Flags exactly k of n positions, drawing only the smaller group so that at most half of them need
 * a random number.
 */
#include "plugins/dslib/RandomChoice.h"

#include "platform/CRand.h"

namespace dslib {

std::vector<uint8_t> choose_positions(int64_t n, int64_t k, double spread) {
  if (n <= 0) return {};
  if (k >= n) return std::vector<uint8_t>(n, 1);
  if (k < 0) k = 0;
  const int64_t m = n - k;
  // Draw the smaller side; `drawn` is the flag that drawing sets.
  const bool drawChosen = k < m;
  const int64_t j = drawChosen ? k : m;
  const uint8_t drawn = drawChosen ? 1 : 0;
  std::vector<uint8_t> flags(n, drawChosen ? 0 : 1);
  for (int64_t i = n - j; i < n; ++i) {
    const double x = static_cast<double>(platform::crtRand()) * spread / platform::kCRandMax;
    const int64_t r = static_cast<int64_t>(x) % (i + 1);
    // Earlier steps reached only positions below i, so i is still free when r was already taken.
    if (flags[r] == drawn) flags[i] = drawn;
    else flags[r] = drawn;
  }
  return flags;
}

}  // namespace dslib
