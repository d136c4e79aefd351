#pragma once
// Local date and time as text, in the strftime form the caller gives.
#include <ctime>
#include <string>

namespace platform {

inline std::string localTimeText(const char* format, std::time_t t = std::time(nullptr)) {
  std::tm local{};
  localtime_r(&t, &local);
  char buf[64];
  const std::size_t n = std::strftime(buf, sizeof buf, format, &local);
  return std::string(buf, n);
}

}  // namespace platform
