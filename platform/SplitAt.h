#pragma once
// A text cut at every separator, as Split does: n separators give n + 1
// fields, "" gives one empty field.  No quoting (platform/CsvText.h reads
// quoted fields).
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline std::vector<std::string> splitAt(std::string_view text, char separator) {
  std::vector<std::string> out;
  for (size_t start = 0;;) {
    const size_t at = text.find(separator, start);
    out.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// The items of a separated list: as splitAt, but the empty text gives no item.
inline std::vector<std::string> splitItems(std::string_view text, char separator) {
  if (text.empty()) return {};
  return splitAt(text, separator);
}

}  // namespace platform
