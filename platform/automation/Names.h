#pragma once
// Member names and ProgIDs compare without regard to (ASCII) case.
#include <cstddef>
#include <string>
#include <string_view>

namespace automation::detail {

inline char lowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowerName(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lowerChar(c);
  return r;
}

// Hash and equality of names without regard to case, usable with a
// string_view key, so that a member is found without making a string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    size_t h = 14695981039346656037ull;  // FNV-1a
    for (char c : s) h = (h ^ static_cast<unsigned char>(lowerChar(c))) * 1099511628211ull;
    return h;
  }
};

struct NameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (lowerChar(a[i]) != lowerChar(b[i])) return false;
    return true;
  }
};

}  // namespace automation::detail
