#pragma once
// The table the filter benchmarks share: id (integer), x and y (reals) of
// pseudo-random values, written as a binary data-sheet file and as the same
// rows in comma-separated text with a header line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/dslib/DataSheet.h"

namespace benchdata {

// The same pseudo-random values in both files.
inline double valueOf(uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return double(state >> 11) / double(1ULL << 53);
}

inline bool makeFilterTable(const std::string& qdt, const std::string& csv, int rows, int64_t budgetMb) {
  dslib::DataSheet sheet(budgetMb);
  if (!sheet.create(3, {"id", "x", "y"}, {2, 3, 3}, rows)) return false;
  std::FILE* text = std::fopen(csv.c_str(), "w");
  if (!text) return false;
  std::fprintf(text, "id,x,y\n");
  uint64_t state = 12345;
  char row[20];
  for (int r = 0; r < rows; ++r) {
    int32_t id = r;
    double x = valueOf(state), y = valueOf(state) * 1000;
    std::memcpy(row, &id, 4);
    std::memcpy(row + 4, &x, 8);
    std::memcpy(row + 12, &y, 8);
    if (!sheet.append_row(row)) return false;
    std::fprintf(text, "%d,%.17g,%.17g\n", id, x, y);
  }
  std::fclose(text);
  return sheet.finish() && sheet.write_to_binary_file(qdt);
}

}  // namespace benchdata
