#pragma once
// Value checks of the spreadsheet and script benchmarks: a data-sheet file
// against the comma-separated text another tool wrote for the same job (no
// quoting in these tables), cell by cell; numbers compare as doubles.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/dslib/DataSheet.h"

namespace sheetcheck {

using Rows = std::vector<std::vector<std::string>>;

// The lines of a text file split at ",", line ends (CR LF or LF) dropped;
// the first line skipped when asked.
inline Rows readCsv(const std::string& path, bool skipHeader) {
  Rows rows;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (skipHeader) std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    for (size_t start = 0;;) {
      const size_t comma = line.find(',', start);
      cells.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// Empty when the data-sheet file holds the rows cell by cell (a text column
// the same texts, a number column the numbers the texts read as); else the
// first difference.
inline std::string fileDiffers(const std::string& qdt, const Rows& rows) {
  dslib::DataSheet sheet(dslib::DataSheet::budget_bytes(1000));
  if (!sheet.read_from_binary_file(qdt)) return "cannot read " + qdt;
  if (sheet.row_count() != static_cast<int>(rows.size()))
    return "rows " + std::to_string(sheet.row_count()) + " vs " + std::to_string(rows.size());
  const int columns = sheet.column_count();
  for (int r = 0; r < sheet.row_count(); ++r) {
    if (static_cast<int>(rows[r].size()) != columns)
      return "row " + std::to_string(r + 1) + " has " + std::to_string(rows[r].size()) + " cells";
    for (int c = 0; c < columns; ++c) {
      const std::string& want = rows[r][c];
      std::string got;
      bool same = false;
      if (sheet.column_type(c) == dslib::kStringColumn) {
        got = sheet.string_cell(r, c);
        same = got == want;
      } else {
        double v = 0;
        if (sheet.column_type(c) == dslib::kIntegerColumn) {
          int32_t i = 0;
          if (sheet.get_int_cell(r, c, &i)) v = i;
        } else {
          sheet.get_real_cell(r, c, &v);
        }
        char* end = nullptr;
        const double w = std::strtod(want.c_str(), &end);
        same = !want.empty() && *end == '\0' && v == w;
        got = std::to_string(v);
      }
      if (!same) return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ": " + got + " vs " + want;
    }
  }
  return "";
}

}  // namespace sheetcheck
