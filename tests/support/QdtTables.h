#pragma once
// Small binary data-sheet files for tests: a text column "name" and a real
// column ("x" unless named), one row per pair; `extraStrings` are texts in
// the string list that no row uses.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "plugins/dslib/DataSheet.h"

namespace testsupport {

inline bool writeNameValueQdt(const std::string& path, const std::vector<std::pair<std::string, double>>& rows,
                              const std::vector<std::string>& extraStrings = {},
                              const std::string& secondName = "x") {
  dslib::DataSheet s(100);
  s.create(2, {"name", secondName}, {dslib::kStringColumn, dslib::kRealColumn}, 0);
  s.reset_strings();
  for (const auto& t : extraStrings) s.intern_string(t.c_str(), 0);
  std::vector<char> row(s.row_width());
  for (const auto& [name, x] : rows) {
    const int32_t code = s.intern_string(name.c_str(), 0);
    std::memcpy(row.data() + s.cell_offset(0), &code, 4);
    std::memcpy(row.data() + s.cell_offset(1), &x, 8);
    s.append_row(row.data());
  }
  s.end_strings();
  s.set_row_count(static_cast<int>(rows.size()));
  s.finish();
  return s.write_to_binary_file(path);
}

// The sheet made a finished table of one real column "x", a row a value.
inline void fillRealColumn(dslib::DataSheet& s, const std::vector<double>& values) {
  s.create(1, {"x"}, {dslib::kRealColumn}, 0);
  s.reset_strings();
  std::vector<char> row(s.row_width());
  for (double x : values) {
    std::memcpy(row.data() + s.cell_offset(0), &x, 8);
    s.append_row(row.data());
  }
  s.end_strings();
  s.set_row_count(static_cast<int>(values.size()));
  s.finish();
}

// n rows "r1".."rn" with x = 1..n.
inline bool writeCountingQdt(const std::string& path, int n) {
  std::vector<std::pair<std::string, double>> rows;
  for (int i = 1; i <= n; ++i) rows.push_back({"r" + std::to_string(i), static_cast<double>(i)});
  return writeNameValueQdt(path, rows);
}

}  // namespace testsupport
