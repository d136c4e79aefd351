#include "outside/kbxdynload/TextWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "plugins/dslib/DataSheet.h"

namespace kbxdynload {
namespace {

constexpr const char* kDefaultFormat = "%.15g";

void putField(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

bool isAcceptedNumberFormat(const std::string& f) {
  if (f.empty()) return true;
  if (f.size() < 4 || f.size() > 5 || f[0] != '%' || f[1] != '.') return false;
  const char kind = f.back();
  if (kind != 'f' && kind != 'e' && kind != 'g') return false;
  std::string digits = f.substr(2, f.size() - 3);
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  if (digits.size() == 2 && digits[0] == '0') return false;
  return std::stoi(digits) <= 15;
}

namespace {

// A real as the accepted printf format writes it: "%.<p>f", "%.<p>e" or
// "%.<p>g" with p up to 15, through std::to_chars, whose output with a
// precision is by definition printf's in the C locale.
struct NumberFormat {
  std::chars_format kind;
  int precision;
  explicit NumberFormat(const std::string& f) {
    const char letter = f.back();
    kind = letter == 'f' ? std::chars_format::fixed
           : letter == 'e' ? std::chars_format::scientific
                           : std::chars_format::general;
    precision = std::stoi(f.substr(2, f.size() - 3));
  }
  void append(std::string& out, double v) const {
    char number[400];  // %.15f of the largest double fits
    const auto r = std::to_chars(number, number + sizeof number, v, kind, precision);
    out.append(number, r.ptr);
  }
};

void appendInt(std::string& out, int32_t v) {
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

}  // namespace

int writeSheetText(dslib::DataSheet& sheet, const std::string& path, const std::string& format) {
  if (!isAcceptedNumberFormat(format)) return 1;
  const NumberFormat numberFormat(format.empty() ? std::string(kDefaultFormat) : format);
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return 2;
  const int cols = sheet.column_count();
  std::string line;
  for (int c = 0; c < cols; ++c) {
    if (c) line += ',';
    putField(line, sheet.column_name(c));
  }
  line += '\n';
  char scratch[1024];
  // Whole rows through the sheet's window: a paged sheet is read a window at
  // a time, not a cell at a time.
  std::vector<char> row(std::max(sheet.row_width(), 1));
  for (int r = 0; r < sheet.row_count(); ++r) {
    if (!sheet.get_row(r, row.data())) return 2;
    for (int c = 0; c < cols; ++c) {
      if (c) line += ',';
      const char* cell = row.data() + sheet.cell_offset(c);
      switch (sheet.column_type(c)) {
        case dslib::kStringColumn: {
          int32_t index = 0;
          std::memcpy(&index, cell, 4);
          const char* text = sheet.get_column_string(c, index, scratch);
          putField(line, text ? text : "");
          break;
        }
        case dslib::kIntegerColumn: {
          int32_t v = 0;
          std::memcpy(&v, cell, 4);
          appendInt(line, v);
          break;
        }
        default: {
          double v = 0;
          std::memcpy(&v, cell, 8);
          numberFormat.append(line, v);
        }
      }
    }
    line += '\n';
    if (line.size() > (1 << 16)) {
      if (std::fwrite(line.data(), 1, line.size(), f.get()) != line.size()) return 2;
      line.clear();
    }
  }
  if (std::fwrite(line.data(), 1, line.size(), f.get()) != line.size()) return 2;
  return std::fflush(f.get()) == 0 ? 0 : 2;
}

}  // namespace kbxdynload
