#pragma once
// What the script runners share: their own folder, the run files in
// "<root>/temp" and the marker of an internal call.
#include <string>

namespace runners {

// A fourth argument equal to this text asks for a run without run-status object.
inline constexpr const char* kInternalCallMarker = "-KobixInternalCall";

struct RunFiles {
  std::string status, result, stop, pubArea;
};

// The folder of the running program, ending in "/".
std::string ownFolder();
// The run-file paths in "<root>/temp"; makes sure "<root>/temp/ds" exists and
// writes the stop file anew with one space.
RunFiles prepareRunFiles(const std::string& root);

// Prints the failed run's messages, the lines of "<script>.ans", so that the
// reason stands before the runner's failure line.
void printAnswer(const std::string& script);

}  // namespace runners
