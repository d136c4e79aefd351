#pragma once
// A table text file for the data-sheet tests: header "h1,h2,...", then rows
// whose cell (r, c) holds r * 10 + c, CR LF line ends.
#include <string>

namespace testsupport {

inline std::string makeTable(int rows, int cols) {
  std::string t;
  for (int c = 1; c <= cols; ++c) t += (c > 1 ? "," : "") + std::string("h") + std::to_string(c);
  t += "\r\n";
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) t += (c > 1 ? "," : "") + std::to_string(r * 10 + c);
    t += "\r\n";
  }
  return t;
}

}  // namespace testsupport
