#pragma once
// A pool of whole numbers lower..upper, handed out lowest first and taken
// back.  A flow window numbers its input-number labels from one pool of
// 1..10000.
#include <cstdint>
#include <vector>

class IntegerResource {
 public:
  // Makes lower..upper free; upper < lower is reported and leaves the pool.
  void init(int32_t lower, int32_t upper);
  // The lowest free number, now in use; when none is free isOK is false and
  // the lower bound is answered.
  int32_t alloc(bool& isOK);
  // Gives a number back; one outside the bounds or already free is reported.
  void free(int32_t number);

  int32_t lower() const { return m_lower; }
  int32_t upper() const { return m_upper; }

 private:
  int32_t m_lower = 0;
  int32_t m_upper = -1;
  std::vector<bool> m_used;  // index number - lower
};
