#pragma once
// Member names and ProgIDs compare without regard to (ASCII) case.
#include <string>
#include <string_view>

namespace automation::detail {

inline std::string lowerName(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace automation::detail
