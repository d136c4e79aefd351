/*
 * Compares texts byte by byte through tolower; the cast to unsigned char is needed because tolower
 * is undefined for negative values other than EOF.
 */
#include "shell/TextCase.h"

#include <cctype>

namespace shell {

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The length test comes first, as the subtraction would wrap round for a suffix longer than the
// text.
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace shell
