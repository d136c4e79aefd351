#include "platform/ColumnNames.h"

#include <algorithm>
#include <set>

namespace platform {

std::vector<std::string> uniqueColumnNames(const std::vector<std::string>& names,
                                           std::vector<std::pair<std::string, std::string>>& renamed) {
  std::set<std::string> taken(names.begin(), names.end());
  std::set<std::string> seen;
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    if (seen.insert(name).second) {
      out.push_back(name);
      continue;
    }
    int k = 2;
    std::string other = name + "_2";
    while (taken.count(other)) other = name + "_" + std::to_string(++k);
    taken.insert(other);
    seen.insert(other);
    renamed.emplace_back(name, other);
    out.push_back(other);
  }
  return out;
}

namespace {

// The name without its suffix when it reads "<name>_<n>", n from 2; "" else.
std::string suffixedBase(const std::string& name) {
  const size_t bar = name.rfind('_');
  if (bar == std::string::npos || bar == 0 || bar + 1 >= name.size() || name[bar + 1] == '0' ||
      name.find_first_not_of("0123456789", bar + 1) != std::string::npos || name.size() - bar > 10 ||
      std::stol(name.substr(bar + 1)) < 2)
    return "";
  return name.substr(0, bar);
}

// Tries the names from `at` on, each suffixed one taken back to its base or
// kept (a name of its own, such as a column named "a_2"), until the renaming
// of the names gives `unique` again.
bool takeBack(const std::vector<std::string>& unique, size_t at, std::vector<std::string>& before, int& tries) {
  if (at == unique.size()) {
    std::vector<std::pair<std::string, std::string>> renamed;
    return uniqueColumnNames(before, renamed) == unique;
  }
  const std::string base = suffixedBase(unique[at]);
  const bool met = !base.empty() && std::find(before.begin(), before.end(), base) != before.end();
  if (met && --tries >= 0) {
    before.push_back(base);
    if (takeBack(unique, at + 1, before, tries)) return true;
    before.pop_back();
  }
  before.push_back(unique[at]);
  if (tries >= 0 && takeBack(unique, at + 1, before, tries)) return true;
  before.pop_back();
  return false;
}

}  // namespace

std::vector<std::string> namesBeforeUnique(const std::vector<std::string>& unique) {
  std::vector<std::string> before;
  before.reserve(unique.size());
  // A few suffixed names at most: the search stays small.
  int tries = 64;
  return takeBack(unique, 0, before, tries) ? before : unique;
}

std::string renamedColumnText(const std::string& from, const std::string& to) {
  return "結果の列名「" + from + "」が重複するため、後の列を「" + to + "」としました。";
}

}  // namespace platform
