/*
 * Filters an S-PLUS object list down to the names whose second column holds a positive number.
 */
#include "execution/SObjSelection.h"

#include <cstdlib>

#include "platform/Encoding.h"

namespace sObjSelection {

std::vector<std::string> selectableNames(const modSplus::SArray& list) {
  std::vector<std::string> names;
  for (const auto& row : list) {
    if (row.size() < 2) continue;
    // A count that is no number offers nothing.
    const std::string count = platform::trimSpace(row[1]);
    char* end = nullptr;
    const double value = std::strtod(count.c_str(), &end);
    // "12" passes, "12x" stops at the x and is skipped; the negated test drops NaN too.
    if (count.empty() || *end != '\0' || !(value > 0)) continue;
    names.push_back(row[0]);
  }
  return names;
}

}  // namespace sObjSelection
