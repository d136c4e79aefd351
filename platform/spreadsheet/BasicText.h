#pragma once
// Texts written into the Basic code the workbench puts into workbooks.
#include <string>
#include <string_view>

namespace spreadsheet {

// The text as a Basic expression: a literal in double quotes with every
// double quote doubled.  A literal cannot span lines, so each control
// character (a line end above all) is joined in as Chr(code):
// "a" & Chr(10) & "b".
inline std::string basicText(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x20 || code == 0x7f) {
      out += "\" & Chr(" + std::to_string(code) + ") & \"";
      continue;
    }
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// True for a name Basic takes as a routine name as it stands: ASCII letters,
// digits and "_", starting with a letter.
inline bool isBasicName(std::string_view name) {
  if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) return false;
  for (const char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace spreadsheet
