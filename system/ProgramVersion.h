#pragma once
// The version of the workbench program (major, minor, revision).
namespace Module1 {
inline constexpr int kProgramMajor = 6;
inline constexpr int kProgramMinor = 6;
inline constexpr int kProgramRevision = 0;
}  // namespace Module1
