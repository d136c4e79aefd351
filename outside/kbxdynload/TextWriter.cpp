#include "outside/kbxdynload/TextWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"

namespace kbxdynload {
namespace {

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

bool isAcceptedNumberFormat(const std::string& f) { return platform::RealFormat::parse(f).has_value(); }

namespace {

void appendInt(std::string& out, int32_t v) {
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

}  // namespace

int writeSheetText(dslib::DataSheet& sheet, const std::string& path, const std::string& format) {
  if (!isAcceptedNumberFormat(format)) return 1;
  const platform::RealFormat numberFormat = *platform::RealFormat::parse(format);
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
