#pragma once
// Doubles for the round-trip tests of the text writers: the values whose
// text is hardest to get back bit for bit (subnormals, the largest and
// smallest normals, 0.1+0.2, a value past 2^53, ...) first, then random ones
// up to the count asked for: one in sixteen a subnormal, the other half of
// the even ones any bit pattern that is finite, the odd ones "everyday"
// decimals of a few digits.  The same seed gives the same list, so a failure names its value.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

struct RoundTripOptions {
  size_t count = 10000;
  bool negativeZero = true;  // false for a writer whose file holds no "-0"
  uint64_t seed = 20240128;
};

// The values every list starts with.
inline std::vector<double> hardDoubles(bool negativeZero = true) {
  using L = std::numeric_limits<double>;
  std::vector<double> v = {0.0,
                           0.1 + 0.2,
                           0.1,
                           1.0 / 3.0,
                           0.0007929,
                           L::max(),
                           -L::max(),
                           L::min(),
                           -L::min(),
                           L::denorm_min(),
                           -L::denorm_min(),
                           std::nextafter(L::min(), 0.0),  // the largest subnormal
                           std::bit_cast<double>(uint64_t{0x0000000000000123}),
                           L::epsilon(),
                           1.0 + L::epsilon(),
                           9007199254740993.0,  // rounds to 2^53
                           9007199254740994.0,
                           1e23,
                           5e-324,
                           2.2250738585072011e-308,
                           123456789012345680.0,
                           -1.5,
                           1e15,
                           1e16,
                           1e21,
                           1e22,
                           0.5,
                           100.0};
  if (negativeZero) v.push_back(-0.0);
  return v;
}

// hardDoubles, then random finite doubles up to options.count.
inline std::vector<double> roundTripDoubles(const RoundTripOptions& options = {}) {
  std::vector<double> v = hardDoubles(options.negativeZero);
  std::mt19937_64 random(options.seed);
  std::uniform_int_distribution<int> digits(1, 9), power(-12, 12);
  while (v.size() < options.count) {
    double x;
    if (v.size() % 16 == 0) {
      // A subnormal of any fraction and sign.
      x = std::bit_cast<double>(random() & 0x800FFFFFFFFFFFFFull);
      if (x == 0) continue;
    } else if (v.size() % 2 == 0) {
      x = std::bit_cast<double>(random());
      if (!std::isfinite(x)) continue;
    } else {
      // A few significant digits at some power of ten: "12.5", "0.000793".
      const int n = digits(random);
      uint64_t mantissa = random() % 1000000000;
      for (int k = n; k < 9; ++k) mantissa /= 10;
      x = static_cast<double>(mantissa) * std::pow(10.0, power(random));
      if (random() % 2) x = -x;
    }
    if (x == 0 && std::signbit(x) && !options.negativeZero) continue;
    v.push_back(x);
  }
  if (v.size() > options.count) v.resize(options.count);
  return v;
}

// The same bits (so -0 differs from 0, and a NaN equals its own copy).
inline bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The value and its bits for a failure message: "0.30000000000000004 (0x3fd3333333333334)".
inline std::string describeDouble(double x) {
  char text[80];
  std::snprintf(text, sizeof text, "%.17g (0x%016llx)", x,
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(x)));
  return text;
}

}  // namespace testsupport
