#pragma once
// The python3-uno anchor of the spreadsheet races (bench/uno_sheet_anchor.py,
// run by Debian's interpreter, which has Calc's module) and the row hashes
// their outputs are compared by: every cell of a row as a whole number (a
// number cell the bits of its double, a text its FNV-1a hash), the rows in
// order (bench/RowHash.h).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench/RowHash.h"
#include "bench/TableCheck.h"
#include "plugins/dslib/DataSheet.h"

namespace unoanchor {

inline const char* kPython = "/usr/bin/python3";

// The median of the turns' seconds, the best, and the turn of the median
// (the upper one of an even count).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}
inline double best(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
inline size_t medianTurn(const std::vector<double>& v) {
  std::vector<size_t> turns(v.size());
  for (size_t i = 0; i < v.size(); ++i) turns[i] = i;
  std::sort(turns.begin(), turns.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
  return turns.empty() ? 0 : turns[turns.size() / 2];
}

// Empty, or why the anchor cannot run.
inline std::string missing() {
  if (std::system((std::string(kPython) + " -c 'import uno' > /dev/null 2>&1").c_str()) != 0)
    return std::string("the anchor cannot run: ") + kPython + " has no uno module (Debian package python3-uno)";
  return {};
}

// The seconds of the script's steps, as it timed them itself.
struct Steps {
  double open = 0, put = 0, store = 0, read = 0, close = 0, total = 0;
};

// Runs the script with its mode and arguments (each in single quotes, so
// none may hold one); its steps, or none when it failed.
inline std::optional<Steps> run(const std::vector<std::string>& args) {
  std::string command = std::string(kPython) + " '" KBX_BENCH_DIR "/uno_sheet_anchor.py'";
  for (const auto& a : args) command += " '" + a + "'";
  std::FILE* out = ::popen(command.c_str(), "r");
  if (!out) return std::nullopt;
  Steps s;
  const int read = std::fscanf(out, "%lf %lf %lf %lf %lf %lf", &s.open, &s.put, &s.store, &s.read, &s.close, &s.total);
  if (::pclose(out) != 0 || read != 6) return std::nullopt;
  return s;
}

// A cell as a whole number: a number the bits of its double, any other
// text its FNV-1a hash (an empty cell that of "").
inline int64_t numberCode(double v) {
  int64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
inline int64_t textCode(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char ch : text) h = (h ^ ch) * 1099511628211ull;
  int64_t code = 0;
  std::memcpy(&code, &h, sizeof code);
  return code;
}
// A field of comma-separated text: the number it is as a whole, else its text.
inline int64_t fieldCode(const std::string& field) {
  if (!field.empty()) {
    char* end = nullptr;
    const double v = std::strtod(field.c_str(), &end);
    if (*end == '\0') return numberCode(v);
  }
  return textCode(field);
}

inline void addRow(rowhash::Hash& h, const std::vector<int64_t>& codes) {
  // Hash::add takes a list: the row's codes folded into one cell first keeps
  // every cell's place in the row.
  int64_t folded = 0;
  for (const int64_t c : codes) folded = (folded * rowhash::kBase + ((c % rowhash::kPrime) + rowhash::kPrime)) % rowhash::kPrime;
  h.add({folded, static_cast<int64_t>(codes.size())});
}

// The rows of comma-separated text (no quoted fields), its first line the
// column names.
inline rowhash::Hash csvHash(const std::string& path) {
  rowhash::Hash h;
  for (const auto& row : tablecheck::readCsv(path, false)) {
    std::vector<int64_t> codes;
    for (const auto& field : row) codes.push_back(fieldCode(field));
    addRow(h, codes);
  }
  return h;
}

// The first row where two comma-separated files differ, cell by cell as
// the hashes take them: "row N: LINE vs LINE"; empty when none does.
inline std::string firstDifference(const std::string& a, const std::string& b) {
  const tablecheck::Rows left = tablecheck::readCsv(a, false), right = tablecheck::readCsv(b, false);
  auto line = [](const std::vector<std::string>& row) {
    std::string text;
    for (const auto& field : row) text += (text.empty() ? "" : ",") + field;
    return text;
  };
  for (size_t r = 0; r < std::max(left.size(), right.size()); ++r) {
    const std::vector<std::string> none;
    const auto& x = r < left.size() ? left[r] : none;
    const auto& y = r < right.size() ? right[r] : none;
    bool same = x.size() == y.size();
    for (size_t c = 0; same && c < x.size(); ++c) same = fieldCode(x[c]) == fieldCode(y[c]);
    if (!same) return "row " + std::to_string(r + 1) + ": " + line(x) + " vs " + line(y);
  }
  return {};
}

// The same of a data-sheet file: its column names, then its rows; none when
// it cannot be read.
inline std::optional<rowhash::Hash> qdtHash(const std::string& qdt) {
  dslib::DataSheet sheet(1000);
  if (!sheet.read_from_binary_file(qdt)) return std::nullopt;
  rowhash::Hash h;
  const int columns = sheet.column_count();
  std::vector<int64_t> codes(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c) codes[static_cast<size_t>(c)] = textCode(sheet.column_name(c));
  addRow(h, codes);
  for (int r = 0; r < sheet.row_count(); ++r) {
    for (int c = 0; c < columns; ++c) {
      int64_t& code = codes[static_cast<size_t>(c)];
      if (sheet.column_type(c) == dslib::kStringColumn) {
        code = textCode(sheet.string_cell(r, c));
      } else if (sheet.column_type(c) == dslib::kIntegerColumn) {
        int32_t i = 0;
        code = sheet.get_int_cell(r, c, &i) ? numberCode(i) : textCode("");
      } else {
        double v = 0;
        code = sheet.get_real_cell(r, c, &v) ? numberCode(v) : textCode("");
      }
    }
    addRow(h, codes);
  }
  return h;
}

}  // namespace unoanchor
