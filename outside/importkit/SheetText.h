#pragma once
// Texts as a data-sheet cell keeps them: the sheet file holds a column's
// texts as lines of comma-separated items, so a comma in a text becomes the
// full-width comma and line ends are dropped, as the script engine's import
// does it.
#include <string>

namespace importkit {

inline std::string storableText(const std::string& cell) {
  std::string out;
  for (char c : cell) {
    if (c == ',') out += "，";
    else if (c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace importkit
