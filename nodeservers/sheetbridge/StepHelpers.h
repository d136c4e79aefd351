#pragma once
// Small helpers of SheetBridge's routines: a step whose failure is passed
// over, a quiet file removal and the "/" form of a path.
#include <filesystem>
#include <string>

namespace sheetbridge {

template <class F>
void passOver(F&& f) {
  try {
    f();
  } catch (...) {
  }
}

inline void removeQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Every "\" as "/".
inline std::string slashes(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

}  // namespace sheetbridge
