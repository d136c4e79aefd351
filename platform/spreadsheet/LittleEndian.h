#pragma once
// Reading the little-endian integers of workbook file records (zip, compound
// file, BIFF).  The caller has checked that the bytes are there.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace spreadsheet {

// The unsigned integer of `bytes` bytes (at most 4) at `at`, lowest first.
inline uint32_t littleEndian(std::string_view s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace spreadsheet
