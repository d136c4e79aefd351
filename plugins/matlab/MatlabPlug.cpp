// MatlabPlug: data sheets to and from the numerical system MATLAB through
// files.  matLabMakeImportMFile writes an M-file building one structure of a
// sheet's names, texts and numbers; matLabMakeExportMFile turns
// comma-separated files written from MATLAB into binary data-sheet files
// through two-line scripts.  A variable name MATLAB would not take is
// refused: it would stand in the M-file as statements of its own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/dslib/CellRead.h"
#include "plugins/dslib/DataSheet.h"
#include "platform/RealText.h"
#include "plugins/matlab/RunScriptFile.h"

using dslib::DataSheet;

#define MATLAB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// A MATLAB text: quotes inside a literal are doubled.  A literal cannot span
// lines, so a text holding a line end or another control character is the
// concatenation of its pieces and char(code): ['a' char(10) 'b'].
std::string quoted(const std::string& text) {
  std::string pieces = "'";
  bool joined = false;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      pieces += "' char(" + std::to_string(static_cast<unsigned char>(c)) + ") '";
      joined = true;
      continue;
    }
    if (c == '\'') pieces += '\'';
    pieces += c;
  }
  pieces += "'";
  return joined ? "[" + pieces + "]" : pieces;
}

// True for a name MATLAB takes as a variable's: an ASCII letter, then letters,
// digits and "_", at most 63 characters (namelengthmax), and no keyword.  A
// variable's name has no quoting in MATLAB: any other name would stand in
// the M-file as statements of its own.
bool isMatlabVariableName(std::string_view name) {
  static constexpr std::string_view kKeywords[] = {
      "break", "case", "catch", "classdef", "continue", "else", "elseif", "end", "for", "function",
      "global", "if", "otherwise", "parfor", "persistent", "return", "spmd", "switch", "try", "while"};
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.empty() || name.size() > 63 || !letter(name[0])) return false;
  for (const char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  for (const std::string_view keyword : kKeywords)
    if (name == keyword) return false;
  return true;
}

// One part of the structure: "<V>.<field>=<open>\n", the rows, each ended by
// ";\n" and the last by "\n<close>;\n"; a sheet without rows gets "<V>.<field>=<open><close>;\n".
// `cell` writes one cell, false when it cannot be read; the part then ends
// there, with that row and column in `failedRow` and `failedColumn`.
bool writePart(FILE* f, const std::string& var, const char* field, const char* open,
               const char* close, DataSheet& sheet, const std::vector<int>& columns,
               const std::function<bool(FILE*, int, int)>& cell, int& failedRow, int& failedColumn) {
  const int rows = sheet.row_count();
  if (rows == 0) {
    std::fprintf(f, "%s.%s=%s%s;\n", var.c_str(), field, open, close);
    return true;
  }
  std::fprintf(f, "%s.%s=%s\n", var.c_str(), field, open);
  for (int r = 0; r < rows; ++r) {
    for (size_t k = 0; k < columns.size(); ++k) {
      if (k > 0) std::fputc(',', f);
      if (!cell(f, r, columns[k])) {
        failedRow = r;
        failedColumn = columns[k];
        return false;
      }
    }
    if (r + 1 < rows) std::fprintf(f, ";\n");
    else std::fprintf(f, "\n%s;\n", close);
  }
  return true;
}

}  // namespace

MATLAB_EXPORT uint8_t matLabMakeImportMFile(const char* sheetFile, const char* varName,
                                            const char* mFile, const char* rootDir, int64_t memory) {
  ::setenv("ROOTDIR", rootDir ? rootDir : "", 1);
  const std::string var = varName ? varName : "";
  if (!isMatlabVariableName(var)) {
    std::printf("変数名(%s)はMATLABの変数名に使えません.\n", var.c_str());
    return 0;
  }
  auto sheet = std::make_unique<DataSheet>(memory);
  if (!sheetFile || !mFile || !sheet->read_from_binary_file(sheetFile)) return 0;
  FILE* f = std::fopen(mFile, "wb");
  if (!f) return 0;
  std::vector<int> strings, numbers;
  std::fprintf(f, "%s.fields={", var.c_str());
  for (int c = 0; c < sheet->column_count(); ++c) {
    std::fprintf(f, " %s", quoted(sheet->column_name(c)).c_str());
    (sheet->column_type(c) == dslib::kStringColumn ? strings : numbers).push_back(c);
  }
  std::fprintf(f, "};\n");
  int failedRow = 0, failedColumn = 0;
  bool ok = strings.empty() || writePart(f, var, "string", "{", "}", *sheet, strings, [&](FILE* out, int r, int c) {
    const std::optional<std::string> text = dslib::readTextCell(*sheet, r, c);
    if (text) std::fputs(quoted(*text).c_str(), out);
    return text.has_value();
  }, failedRow, failedColumn);
  ok = ok && (numbers.empty() || writePart(f, var, "number", "[", "]", *sheet, numbers, [&](FILE* out, int r, int c) {
    const std::optional<double> v = dslib::readNumberCell(*sheet, r, c);
    if (!v) return false;
    if (sheet->column_type(c) == dslib::kRealColumn) std::fputs(platform::realText(*v).c_str(), out);
    else std::fprintf(out, "%d", static_cast<int32_t>(*v));
    return true;
  }, failedRow, failedColumn));
  std::fclose(f);
  if (!ok) {
    // A cell that cannot be read fails the M-file, never stands in it as 0.
    std::printf("%s\n",
                dslib::cellReadFailure("ファイル(" + std::string(sheetFile) + ")", *sheet, failedRow, failedColumn).c_str());
    std::remove(mFile);
    return 0;
  }
  return 1;
}

MATLAB_EXPORT int32_t matLabMakeExportMFile(int32_t count, const char* base, const char* rootDir,
                                            const char* rootDirCmd, int64_t memory) {
  ::setenv("ROOTDIR", rootDir ? rootDir : "", 1);
  int32_t result = ::setenv("ROOTDIR_CMD", rootDirCmd ? rootDirCmd : "", 1) == 0 ? 1 : 0;
  for (int32_t i = 0; i < count; ++i) {
    char name[4096];
    std::snprintf(name, sizeof name, "%s.%d.txt", base ? base : "", i);
    const std::string text = name;
    std::snprintf(name, sizeof name, "%s.%d.qdt", base ? base : "", i);
    const std::string sheet = name;

    std::ifstream in(text, std::ios::binary);
    std::string first;
    if (!in || !std::getline(in, first)) continue;
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first.size() > 1000000) first.resize(1000000);
    if (first.empty()) continue;
    // A header line A1 .. Ak for the k fields of the first line.
    int fields = 1;
    for (char c : first)
      if (c == ',') ++fields;
    const std::string temp = text + ".exportTemp", script = text + ".spt";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      for (int k = 1; k <= fields; ++k) out << (k > 1 ? "," : "") << "A" << k;
      out << "\n";
      in.clear();
      in.seekg(0);
      std::string line;
      while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out << line << "\n";
      }
      if (!out) continue;
    }
    if (!scriptfile::writeCopyScript(script, temp, sheet)) {
      std::printf("パス(%s)はスクリプトに書けません.\n", temp.c_str());
      continue;
    }
    scriptfile::runScriptFile(0, nullptr, "", 0, nullptr, "", script, memory, nullptr);
    result = 0;
  }
  return result;
}
