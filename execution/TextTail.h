#pragma once
// The last characters of a UTF-8 text, as the Basic Left/Right count them
// (file extensions cut off or replaced by character count).
#include <string>

namespace execution {

// Byte offset where the last n characters of s begin (0 when s is shorter).
inline size_t lastCharsStart(const std::string& s, int n) {
  size_t at = s.size();
  while (n > 0 && at > 0) {
    --at;
    if ((static_cast<unsigned char>(s[at]) & 0xC0) != 0x80) --n;
  }
  return at;
}

}  // namespace execution
