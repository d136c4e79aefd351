#pragma once
// A user's table of reals written with more digits than a double needs, as
// common tools write them: numpy.savetxt's default "%.18e" (three columns,
// as a 50 x 3 array), C's "%.17g" and "%.20g", R's 15 significant digits,
// and decimals a user typed ("123456789.123456789").  Every reader reads
// such a text as the double nearest to it (strtod), so every import must
// give these columns as reals with exactly those doubles.  Beside them two
// columns whose first cell is a whole number a number column would not give
// back as written ("9007199254740993", "00042"): those stay texts, told.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "plugins/dslib/DataSheet.h"

namespace testsupport {

struct LongRealTable {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;  // the cells as written
  size_t reals = 0;                            // the first columns are reals
};

inline std::string printed(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// 50 rows: the values hardest to read back first, then random ones of every
// size from 1e-8 to 1e12.  All are below 2^53, where a double that is no
// small whole number has a fraction: a double beyond it is a whole number,
// which "%.20g" and a database's NUMERIC write without a point, and such a
// text is kept as text by the import's rule.
inline LongRealTable longRealTable(int rows = 50) {
  LongRealTable t;
  t.names = {"a", "b", "c", "g17", "g20", "r15", "typed", "id", "code"};
  t.reals = 7;
  const std::vector<double> hard = {0.1 + 0.2,
                                    1.0 / 3.0,
                                    0.3455841920647860221,
                                    123456789.123456789,
                                    DBL_MIN,
                                    std::nextafter(DBL_MIN, 0.0),  // the largest subnormal
                                    DBL_TRUE_MIN,
                                    4503599627370495.5,  // 2^52 - 0.5
                                    -1e-300 / 3.0,
                                    9007199254740993.0 / 3.0};
  const std::vector<std::string> typed = {"123456789.123456789", "-0.000123456789123456789",
                                          "98765.4321098765432109", "3.14159265358979323846264338327950288",
                                          "1.00000000000000000001", "9007199254740993.0",
                                          "12345678901234567890.1234567891", "2.5e-7"};
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> power(-8, 12);
  const auto next = [&] { return unit(random) * std::pow(10.0, power(random)); };
  for (int r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    for (const char* format : {"%.18e", "%.18e", "%.18e", "%.17g", "%.20g", "%.15g"}) {
      const size_t k = static_cast<size_t>(r) * 6 + row.size();
      row.push_back(printed(format, k < hard.size() ? hard[k] : next()));
    }
    row.push_back(typed[static_cast<size_t>(r) % typed.size()]);
    row.push_back(r == 0 ? "9007199254740993" : std::to_string(r + 1));
    row.push_back(r == 0 ? "00042" : std::to_string(41 + r));
    t.rows.push_back(std::move(row));
  }
  return t;
}

// The table as a comma-separated file with a title row, lines ended as
// numpy ends them.
inline std::string longRealCsv(const LongRealTable& t) {
  std::string out;
  for (size_t c = 0; c < t.names.size(); ++c) out += (c ? "," : "") + t.names[c];
  out += "\n";
  for (const auto& row : t.rows) {
    for (size_t c = 0; c < row.size(); ++c) out += (c ? "," : "") + row[c];
    out += "\n";
  }
  return out;
}

// The notes an import gives of the table (after its source's place "…の").
inline std::vector<std::string> longRealNotes() {
  const std::string kept = "2行目：数として正確に保てない値があるため、列全体を文字列として取り込みました。";
  return {kept + "（列「id」、1個、例：「9007199254740993」）", kept + "（列「code」、1個、例：「00042」）"};
}

// "" when the sheet holds the table: the real columns as reals whose every
// double is strtod's of the text to the bit, the others as the texts; else
// the faults (the first few).
inline std::string longRealFaults(dslib::DataSheet& s, const LongRealTable& t) {
  std::string faults;
  int shown = 0;
  const auto fault = [&](const std::string& what) {
    if (shown++ < 8) faults += what + "\n";
  };
  if (s.column_names() != t.names) return "the columns are not the table's";
  if (s.row_count() != static_cast<int>(t.rows.size()))
    return "rows: " + std::to_string(s.row_count()) + " of " + std::to_string(t.rows.size());
  for (size_t c = 0; c < t.names.size(); ++c) {
    const int column = static_cast<int>(c);
    const bool real = c < t.reals;
    if (s.column_type(column) != (real ? dslib::kRealColumn : dslib::kStringColumn)) {
      fault("column " + t.names[c] + " has type " + std::to_string(s.column_type(column)));
      continue;
    }
    for (size_t r = 0; r < t.rows.size(); ++r) {
      const std::string& text = t.rows[r][c];
      if (!real) {
        if (s.string_cell(static_cast<int>(r), column) != text)
          fault("row " + std::to_string(r + 1) + " " + t.names[c] + ": " + s.string_cell(static_cast<int>(r), column));
        continue;
      }
      double v = 0;
      const double expected = std::strtod(text.c_str(), nullptr);
      if (!s.get_real_cell(static_cast<int>(r), column, &v) ||
          std::bit_cast<uint64_t>(v) != std::bit_cast<uint64_t>(expected))
        fault("row " + std::to_string(r + 1) + " " + t.names[c] + ": " + text + " read as " + printed("%a", v) +
              ", strtod " + printed("%a", expected));
    }
  }
  return faults;
}

}  // namespace testsupport
