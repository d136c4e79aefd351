#pragma once
// Small helpers of SheetBridge's routines: a step whose failure is passed
// over and a quiet file removal.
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

}  // namespace sheetbridge
