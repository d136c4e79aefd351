#pragma once
// Texts written into scripts of the script engine's language by the
// programs that make scripts: a text stands in double quotes with every
// double quote inside doubled, the language's only quoting (a backslash is
// an ordinary character).  A text cannot span lines, so a text holding a
// line end cannot be written so; its maker hands it over another way (a
// file the script reads) or refuses it.
#include <string>
#include <string_view>

namespace platform {

// True when the text can stand in a script as scriptText writes it.
inline bool fitsScriptText(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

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

// The script that reads the table `from` (with the column spec `spec` when
// it is not empty), runs `between` on it as `a`, and writes it to `to`;
// empty when a text cannot stand in a script (a line end).
inline std::string tableCopyScript(const std::string& from, const std::string& spec, const std::string& to,
                                   const std::string& between = "") {
  if (!fitsScriptText(from) || !fitsScriptText(spec) || !fitsScriptText(to)) return "";
  return "a=read_file(" + scriptText(from) + (spec.empty() ? "" : "," + scriptText(spec)) + ");" + between +
         "dump_to_file(a," + scriptText(to) + ");";
}

// The refusal of a path no script text can hold.
inline std::string unscriptablePathText(const std::string& path) {
  return "ファイル名に使えない文字(改行)が含まれています: " + path;
}

}  // namespace platform
