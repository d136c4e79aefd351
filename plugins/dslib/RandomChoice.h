#pragma once
// Choosing exactly k of n positions at random with the C run-time generator
// (platform::crtRand), the way the sampling and division plug-ins draw their
// rows and keys, so that a seed reproduces the original platform's choice.
#include <cstdint>
#include <vector>

namespace dslib {

// One flag per position, 1 = chosen.  k = n: every position.  Otherwise the
// smaller side is drawn: when k >= n - k every position is chosen and n - k
// are unchosen by drawing, else k are chosen by drawing.
//
// Drawing j positions (Floyd's method): for i = n - j .. n - 1, r = integer
// part of (rand() x spread / 32767) modulo (i + 1); when r already carries the
// drawn flag, position i takes it, else position r.  Each step draws one new
// position.  `spread` is the factor the caller scales rand() by (n for the
// division, 5 x n for the sampling).
std::vector<uint8_t> choose_positions(int64_t n, int64_t k, double spread);

}  // namespace dslib
