#pragma once
// Small helpers of SheetBridge's routines: a quiet file removal.  (A step
// whose failure is passed over runs through platform::attempt, which logs it.)
#include <filesystem>
#include <string>

namespace sheetbridge {

inline void removeQuietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace sheetbridge
