#pragma once
// Every row of a data sheet as its cells' texts joined by "|": texts as they
// stand, integers in decimal, reals as "%g".
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plugins/dslib/DataSheet.h"

namespace testsupport {

inline std::vector<std::string> sheetRows(dslib::DataSheet& s) {
  std::vector<std::string> out;
  for (int r = 0; r < s.row_count(); ++r) {
    std::string line;
    for (int c = 0; c < s.column_count(); ++c) {
      if (c) line += "|";
      if (s.column_type(c) == dslib::kStringColumn) {
        line += s.string_cell(r, c);
      } else if (s.column_type(c) == dslib::kIntegerColumn) {
        int32_t v = 0;
        s.get_int_cell(r, c, &v);
        line += std::to_string(v);
      } else {
        double v = 0;
        s.get_real_cell(r, c, &v);
        char b[32];
        std::snprintf(b, sizeof b, "%g", v);
        line += b;
      }
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace testsupport
