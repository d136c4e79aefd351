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

// A program's path as the Basic expression of Shell's command line.  Shell
// splits its command line at blanks and takes a part in double or single
// quotes whole, with no escape inside: the path stands in the quote it does
// not hold, Chr(34) & "a b" & Chr(34) or Chr(39) & "a ""b""" & Chr(39).
// Empty for a path holding both quotes, which no command line of Shell holds.
inline std::string basicShellPath(std::string_view path) {
  const bool doubleQuote = path.find('"') != std::string_view::npos;
  if (doubleQuote && path.find('\'') != std::string_view::npos) return "";
  const std::string quote = doubleQuote ? "Chr(39)" : "Chr(34)";
  return quote + " & " + basicText(path) + " & " + quote;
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
