#pragma once
// A table node keeps within its work memory and a fixed allowance, whatever
// the number of rows (bench/README.md): every table line prints ours' peak
// beside that ceiling, and its program fails when the peak is above it.
#include <cstdio>
#include <string>

namespace benchrun {

// What a node may take above its work memory: its threads' blocks of rows,
// string lists, the heaps' last huge pages and the like, none of which grows
// with the rows.
constexpr double kAllowanceMb = 64;

// The ceiling of a node run at the work memory, above `baseMb` (what the
// process holds without the run's rows: 0 where the peak is measured above
// what the process held before the call); a line may hold itself to a
// smaller allowance.
inline double ceilingMb(double workMb, double baseMb = 0, double allowanceMb = kAllowanceMb) {
  return baseMb + workMb + allowanceMb;
}

// "peak P MB within a ceiling of C MB (the work memory + A MB[ over B MB])".
inline std::string peakNote(double peakMb, double workMb, double baseMb = 0, double allowanceMb = kAllowanceMb) {
  char base[64] = "";
  if (baseMb > 0) std::snprintf(base, sizeof base, " over %.0f MB", baseMb);
  const double ceiling = ceilingMb(workMb, baseMb, allowanceMb);
  char text[200];
  std::snprintf(text, sizeof text, "peak %.0f MB %s a ceiling of %.0f MB (the work memory + %.0f MB%s)", peakMb,
                peakMb <= ceiling ? "within" : "above", ceiling, allowanceMb, base);
  return text;
}

// True when the line's peak is within its ceiling; false, with a line naming
// it, when it is above.
inline bool peakWithin(const char* line, double peakMb, double workMb, double baseMb = 0,
                       double allowanceMb = kAllowanceMb) {
  if (peakMb <= ceilingMb(workMb, baseMb, allowanceMb)) return true;
  std::printf("%s is over its memory ceiling: %s\n", line, peakNote(peakMb, workMb, baseMb, allowanceMb).c_str());
  return false;
}

}  // namespace benchrun
