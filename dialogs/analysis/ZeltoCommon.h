#pragma once
// Process-wide values shared around the optimisation edition: the place of
// the next data-sheet window (twips).
namespace ZeltoCommon {

namespace detail {
inline float nextDataSheetLeft = 0;
inline float nextDataSheetTop = 0;
}  // namespace detail

inline void getNextDataSheetPosition(float& left, float& top) {
  left = detail::nextDataSheetLeft;
  top = detail::nextDataSheetTop;
}

inline void setNextDataSheetPosition(float left, float top) {
  detail::nextDataSheetLeft = left;
  detail::nextDataSheetTop = top;
}

}  // namespace ZeltoCommon
