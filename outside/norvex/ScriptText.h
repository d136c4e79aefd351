#pragma once
// Texts written into scripts of the language by the programs that make
// scripts: a text stands in double quotes with every double quote inside
// doubled, the language's only quoting.  A text cannot span lines, so a
// text holding a line end cannot be written so; its maker hands it over
// another way (a file the script reads).
#include <string>
#include <string_view>

namespace norvex {

// True when the text can stand in a script as scriptText writes it.
inline bool fitsScriptText(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

// The text as the script language writes it: "a ""b"" c".
inline std::string scriptText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace norvex
