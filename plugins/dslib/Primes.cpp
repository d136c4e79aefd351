/*
 * Finds a prime by trial division over odd candidates: 24 becomes 25, then 27 fails on 3 and 29 is
 * returned.
 */
#include "plugins/dslib/Primes.h"

#include <cmath>

namespace dslib {

int64_t next_prime(int64_t n) {
  if (n % 2 == 0) ++n;
  int64_t bound = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  for (;;) {
    n += 2;
    ++bound;
    bool prime = true;
    for (int64_t d = 3; d <= bound && d < n; d += 2) {
      if (n % d == 0) {
        prime = false;
        break;
      }
    }
    if (prime) return n;
  }
}

}  // namespace dslib
