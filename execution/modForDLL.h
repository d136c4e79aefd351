#pragma once
// The grouping dialog's statistics calls of the library "BinInfo.dll": the
// numeric summary of a column, range counts and equal-count block bounds.
// Each runs through the progress window; false when the run fails or the
// library answers an error (the caller's output arrays are then untouched).
#include <cstdint>
#include <vector>

namespace execution::modForDLL {

// doubles[0..1], integers[0] and counts[0..n-1] of column `column`.
bool callNumberInfo(int32_t handle, int32_t column, std::vector<double>& doubles,
                    std::vector<int32_t>& integers, int32_t n, std::vector<int32_t>& counts);
// counts[0..r-1] of the r ranges given by bounds[0..2r-1].
bool callCounterInfo(int32_t handle, int32_t column, int32_t r, const std::vector<double>& bounds,
                     std::vector<int32_t>& counts);
// The n-1 inner boundaries of n blocks of equal count.
bool callEqualBlockInfo(int32_t handle, int32_t column, int32_t n, std::vector<double>& bounds);

}  // namespace execution::modForDLL
