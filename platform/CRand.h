#pragma once
// The C run-time generator of the original platform, so that a seed gives the
// same sample as there: state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF.
#include <cstdint>

namespace platform {

inline constexpr int kCRandMax = 0x7FFF;

class CRand {
 public:
  explicit CRand(uint32_t seed = 1) : state_(seed) {}
  void seed(uint32_t s) { state_ = s; }
  int next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }
  uint32_t state() const { return state_; }

 private:
  uint32_t state_;
};

// The process-wide generator (srand / rand of the run-time library).
void crtSrand(uint32_t seed);
int crtRand();

}  // namespace platform
