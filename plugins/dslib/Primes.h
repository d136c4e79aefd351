#pragma once
// Sizes of the library's open-addressing tables.
#include <cstdint>

namespace dslib {

// The next prime above n: n made odd (plus 1 when even), then n + 2, n + 4, ...
// until a candidate has no odd divisor from 3 up to a bound that starts at the
// integer square root of n and grows by 1 with each candidate.
int64_t next_prime(int64_t n);

}  // namespace dslib
