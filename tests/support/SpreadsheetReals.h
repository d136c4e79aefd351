#pragma once
// Reals for the spreadsheet roads: the ones whose 16th and 17th digits a
// 15-digit road loses, and the edges of the doubles, then the random
// round-trip doubles; and the values Calc's .xls files cannot keep.
#include <cmath>
#include <vector>

#include "platform/spreadsheet/XlsNumbers.h"
#include "tests/support/RoundTripDoubles.h"

namespace testsupport {

inline std::vector<double> spreadsheetReals(size_t randomCount = 10000) {
  std::vector<double> v = {0.3333333333333333,     9007199254740992.0,     2.2250738585072014e-308,
                           3.141592653589793,      0.7000000000000001,     0.1 + 0.2,
                           2.718281828459045,      1.0 / 7.0,              123456789.12345679,
                           1.7976931348623157e308, 4.9e-324,               -2.5e-310,
                           1e23,                   9007199254740993.0,     0.1,
                           1e-7,                   -1234.5678901234567,    6.02214076e23,
                           1.0000000000000002,     0.9999999999999999,     -0.0,
                           1e21,                   5e-5,                   12345678901234567890.0};
  RoundTripOptions options;
  options.count = randomCount;
  const std::vector<double> random = roundTripDoubles(options);
  v.insert(v.end(), random.begin(), random.end());
  return v;
}

// The values Calc's .xls files give back otherwise (see XlsNumbers.h): the
// file format of the workbook loses those, not the road to it.
inline bool xlsRoundsIt(double v) { return spreadsheet::xlsChangesValue(v); }

}  // namespace testsupport
