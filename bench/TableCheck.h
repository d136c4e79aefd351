#pragma once
// Value checks of the table benchmarks: a data-sheet file or sheet against
// the rows another tool wrote as comma-separated text (no quoting in the
// benchmarks' tables), cell by cell; numbers compare as doubles.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/dslib/DataSheet.h"

namespace tablecheck {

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

// The output of a command (its standard output) written to a file; false
// when it failed.
inline bool commandToFile(const std::string& command, const std::string& file) {
  return std::system((command + " > '" + file + "'").c_str()) == 0;
}

// True when the sheet holds the rows cell by cell: a text column the same
// texts, a number column the numbers the texts read as.  `why` tells the
// first difference; `sum` is the sum of the sheet's number cells.
inline bool sheetMatches(dslib::DataSheet& sheet, const Rows& rows, std::string& why, double& sum) {
  sum = 0;
  if (sheet.row_count() != static_cast<int>(rows.size())) {
    why = "rows " + std::to_string(sheet.row_count()) + " vs " + std::to_string(rows.size());
    return false;
  }
  const int columns = sheet.column_count();
  for (int r = 0; r < sheet.row_count(); ++r) {
    if (static_cast<int>(rows[r].size()) != columns) {
      why = "row " + std::to_string(r + 1) + " has " + std::to_string(rows[r].size()) + " cells";
      return false;
    }
    for (int c = 0; c < columns; ++c) {
      const std::string& want = rows[r][c];
      bool same = false;
      std::string got;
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
        sum += v;
      }
      if (!same) {
        why = "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ": " + got + " vs " + want;
        return false;
      }
    }
  }
  return true;
}

// The same for a data-sheet file.
inline bool fileMatches(const std::string& qdt, const Rows& rows, std::string& why, double& sum) {
  dslib::DataSheet sheet(1000);
  if (!sheet.read_from_binary_file(qdt)) {
    why = "cannot read " + qdt;
    return false;
  }
  return sheetMatches(sheet, rows, why, sum);
}

}  // namespace tablecheck
