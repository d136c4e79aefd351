/*
 * Turns a data sheet into files for other programs: comma-separated text, or a title file with a
 * binary file of columns beside it. Both routes build the title row with the same helper and stop
 * with a nonzero answer at the first read or write that fails. The text route gathers rows in one
 * string and hands it to the disk in pieces, removing the file if anything goes wrong after it was
 * opened. The column route goes through the sheet twice, first to look for an integer it must
 * refuse, then to write.
 */
#include "outside/kbxdynload/TextWriter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "outside/kbxdynload/KbxDynLoadApi.h"
#include "platform/FileWrite.h"
#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/SheetRowCells.h"

namespace kbxdynload {
namespace {

void putField(std::string& out, const std::string& text) {
  // Text without a special character goes out unquoted. Otherwise a"b,c becomes "a""b,c".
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
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  // to_chars adds no NUL, hence the append up to r.ptr.
  char digits[16];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

std::string titleLine(dslib::DataSheet& sheet) {
  std::string line;
  for (int c = 0; c < sheet.column_count(); ++c) {
    if (c) line += ',';
    putField(line, sheet.column_name(c));
  }
  return line + '\n';
}

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

File openFile(const std::string& path) { return File(std::fopen(path.c_str(), "wb"), &std::fclose); }

bool put(FILE* f, const void* bytes, size_t size) { return size == 0 || std::fwrite(bytes, 1, size, f) == size; }

}  // namespace

int writeSheetText(dslib::DataSheet& sheet, const std::string& path, const std::string& format) {
  if (!isAcceptedNumberFormat(format)) return 1;
  // The check above ran the same parser on the same text, so the result holds a value here.
  const platform::RealFormat numberFormat = *platform::RealFormat::parse(format);
  File f = openFile(path);
  if (!f) return kWriteFailureBase + errno;
  // A text the disk refused, or one the sheet could not give whole, is
  // removed: a part of a table would pass for the whole one.
  auto fail = [&](int answer) {
    // Closes the file before removing it. After the release at the end f is already empty and this
    // does nothing.
    f.reset();
    platform::removeFailedWrite(path);
    return answer;
  };
  // errno is read before fail runs, so the close in there cannot change the reported number. EIO
  // stands in when the library set none.
  auto refused = [&] { return fail(kWriteFailureBase + (errno ? errno : EIO)); };
  const int cols = sheet.column_count();
  std::string line = titleLine(sheet);
  dslib::SheetRowCells cells(sheet);
  for (int r = 0; r < sheet.row_count(); ++r) {
    if (!cells.read(r)) return fail(2);
    for (int c = 0; c < cols; ++c) {
      if (c) line += ',';
      const dslib::RowCell cell = cells.cell(c);
      if (cell.text) putField(line, cell.text);
      else if (cell.whole) appendInt(line, static_cast<int32_t>(cell.number));
      else numberFormat.append(line, cell.number);
    }
    line += '\n';
    // Tested only between rows, so the string holds at most 64 KiB plus one row.
    if (line.size() > (1 << 16)) {
      errno = 0;
      if (std::fwrite(line.data(), 1, line.size(), f.get()) != line.size()) return refused();
      line.clear();
    }
  }
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), f.get()) != line.size() || std::fflush(f.get()) != 0)
    return refused();
  // The close is where a file system that defers its writes says no.
  errno = 0;
  // release gives up ownership first, because fclose ends the stream even when it fails and it
  // must not be closed twice.
  if (std::fclose(f.release()) != 0) return refused();
  return 0;
}

int writeSheetColumns(dslib::DataSheet& sheet, const std::string& titlePath, const std::string& columnsPath) {
  const int rows = sheet.row_count(), cols = sheet.column_count();
  std::vector<int32_t> ints(static_cast<size_t>(rows));
  std::vector<double> reals;
  for (int c = 0; c < cols; ++c) {
    // This pass comes before any file is opened, so answer 3 leaves existing files untouched.
    if (sheet.column_type(c) != dslib::kIntegerColumn) continue;
    if (rows > 0 && !sheet.get_column_values(c, 0, rows, ints.data())) return 2;
    if (std::find(ints.begin(), ints.end(), std::numeric_limits<int32_t>::min()) != ints.end()) return 3;
  }
  const std::string title = titleLine(sheet);
  File t = openFile(titlePath), f = openFile(columnsPath);
  if (!t || !f || !put(t.get(), title.data(), title.size()) || std::fflush(t.get()) != 0) return 2;
  if (!put(f.get(), &rows, 4)) return 2;
  char scratch[1024];
  for (int c = 0; c < cols; ++c) {
    const int type = sheet.column_type(c);
    if (type == dslib::kRealColumn) {
      reals.resize(static_cast<size_t>(rows));
      if (rows > 0 && !sheet.get_column_values(c, 0, rows, reals.data())) return 2;
      for (double& v : reals)
        if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
      if (!put(f.get(), reals.data(), reals.size() * 8)) return 2;
      continue;
    }
    if (rows > 0 && !sheet.get_column_values(c, 0, rows, ints.data())) return 2;
    if (type == dslib::kStringColumn) {
      // The column's texts (an index without one: the empty text, last).
      const int32_t count = std::max(sheet.string_count(c), 0);
      std::string texts;
      for (int32_t i = 0; i < count; ++i) {
        const char* text = sheet.get_column_string(c, i, scratch);
        texts += text ? text : "";
        texts += '\0';
      }
      const int32_t m = count + 1;
      texts += '\0';
      // R's indices run from 1.
      for (int32_t& index : ints) index = index < 0 || index >= count ? m : index + 1;
      if (!put(f.get(), &m, 4) || !put(f.get(), texts.data(), texts.size())) return 2;
    }
    if (!put(f.get(), ints.data(), ints.size() * 4)) return 2;
  }
  return std::fflush(f.get()) == 0 ? 0 : 2;
}

}  // namespace kbxdynload
