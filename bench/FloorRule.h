#pragma once
// The rule of a race at a floor, as bench/margins reads its line ("vs ANCHOR
// T s, floor NAME F s"): ours holds when it is the least margin ahead of
// the anchor or within the least margin of the floor,
// ours <= max((1 - least) x anchor, (1 + least) x floor), whichever term
// holds.  Times in seconds (a rate turned over first).
#include <string>

namespace benchrun {

constexpr double kLeastMargin = 0.10;

// The term that held, in the line's words, or empty when neither holds.
inline std::string floorTermHeld(double ours, double anchor, double floor, const std::string& anchorName,
                                 const std::string& floorName) {
  if (ours <= (1 - kLeastMargin) * anchor) return "held by the anchor: ours 10 % ahead of " + anchorName;
  if (ours <= (1 + kLeastMargin) * floor) return "held by the floor: ours within 10 % of " + floorName;
  return {};
}

// The words of the line: the term that held, or that neither did.
inline std::string floorVerdict(double ours, double anchor, double floor, const std::string& anchorName,
                                const std::string& floorName) {
  const std::string held = floorTermHeld(ours, anchor, floor, anchorName, floorName);
  return held.empty() ? "not held: ours neither 10 % ahead of " + anchorName + " nor within 10 % of " + floorName
                      : held;
}

}  // namespace benchrun
