#include "outside/rowpick/RowPick.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <unordered_map>

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/SheetFileFormat.h"
#include "plugins/dslib/Vmem.h"
#include "platform/Encoding.h"

namespace rowpick {

using dslib::DataSheet;

namespace {

std::unique_ptr<DataSheet> open(const std::string& path, int64_t budget) {
  auto sheet = std::make_unique<DataSheet>(budget);
  if (!sheet->read_from_binary_file(path)) return nullptr;
  return sheet;
}

// Copies every string of `from`'s column c into `to`'s column c + shift,
// keeping each text's index.
bool copyStringLists(DataSheet& from, DataSheet& to, int shift) {
  std::vector<int32_t> counts(to.column_count(), 0);
  for (int c = 0; c < from.column_count(); ++c)
    if (from.column_type(c) == dslib::kStringColumn) counts[c + shift] = from.string_count(c);
  to.allocate_strings(counts.data());
  char buffer[1024];
  for (int c = 0; c < from.column_count(); ++c) {
    if (from.column_type(c) != dslib::kStringColumn) continue;
    for (int k = 0; k < from.string_count(c); ++k) {
      const char* t = from.get_column_string(c, k, buffer);
      if (!t) return false;
      const std::string text(t);
      if (!to.set_column_string(c + shift, k, text.c_str(), static_cast<int64_t>(text.size()) + 1)) return false;
    }
  }
  return true;
}

}  // namespace

int32_t rowCount(const std::string& qdtPath, int64_t budget) {
  auto sheet = open(qdtPath, budget);
  return sheet ? sheet->row_count() : -1;
}

bool pickRow(const std::string& in, const std::string& out, int32_t row, int64_t budget, std::string& error) {
  auto src = open(in, budget);
  if (!src) {
    error = "cannot read " + in;
    return false;
  }
  if (row < 1 || row > src->row_count()) {
    error = "no row " + std::to_string(row) + " in " + in;
    return false;
  }
  std::vector<char> bytes(std::max(src->row_width(), 1));
  if (!src->get_row(row - 1, bytes.data())) {
    error = "cannot read row " + std::to_string(row);
    return false;
  }
  DataSheet dst(budget);
  dst.create(src->column_count(), src->column_names(), src->column_types(), 1);
  if (!copyStringLists(*src, dst, 0) || !dst.set_row(0, bytes.data()) || !dst.write_to_binary_file(out)) {
    error = "cannot write " + out;
    return false;
  }
  return true;
}

int32_t addRowNumber(const std::string& in, const std::string& out, int32_t step, int64_t budget) {
  auto src = open(in, budget);
  if (!src) return -1;
  std::vector<std::string> names{kStepColumn};
  std::vector<int32_t> types{dslib::kIntegerColumn};
  names.insert(names.end(), src->column_names().begin(), src->column_names().end());
  types.insert(types.end(), src->column_types().begin(), src->column_types().end());
  DataSheet dst(budget);
  dst.create(static_cast<int>(names.size()), names, types, 0);
  if (!copyStringLists(*src, dst, 1)) return -1;
  std::vector<char> inRow(std::max(src->row_width(), 1));
  std::vector<char> outRow(dst.row_width());
  std::memcpy(outRow.data(), &step, 4);
  for (int r = 0; r < src->row_count(); ++r) {
    if (!src->get_row(r, inRow.data())) return -1;
    std::memcpy(outRow.data() + dst.cell_offset(1), inRow.data(), src->row_width());
    if (!dst.append_row(outRow.data())) return -1;
  }
  if (!dst.set_row_count(src->row_count()) || !dst.finish() || !dst.write_to_binary_file(out)) return -1;
  return src->row_count();
}

namespace {

// One step table of a join: where its cells are, and its string codes as
// codes of the joined table (per column; empty for other columns).
struct Part {
  std::string path;
  dslib::SheetFileHeader header;
  std::vector<std::vector<int32_t>> remap;
};

// The joined table's string list of one column: every text of every step's
// list, in list order, each once.
struct JoinedStrings {
  std::unordered_map<std::string, int32_t> index;
  std::vector<std::string> texts;
  int32_t code(const std::string& text) {
    const auto [it, added] = index.emplace(text, static_cast<int32_t>(texts.size()));
    if (added) texts.push_back(text);
    return it->second;
  }
};

std::string layoutDifference(const dslib::SheetFileHeader& a, const dslib::SheetFileHeader& b) {
  if (a.types.size() != b.types.size())
    return "列数が異なります(" + std::to_string(a.types.size()) + " と " + std::to_string(b.types.size()) + ")";
  for (size_t c = 0; c < a.types.size(); ++c) {
    if (a.names[c] != b.names[c]) return "列名が異なります(" + a.names[c] + " と " + b.names[c] + ")";
    if (a.types[c] != b.types[c]) return "列の型が異なります(" + a.names[c] + ")";
  }
  return "";
}

// Reads a step table's header and string lists; a table in the older
// column-major layout is first rewritten in the row layout by the data-sheet
// library.
bool readPart(Part& part, int64_t budget, std::vector<JoinedStrings>& joined) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    dslib::VMEM file(part.path);
    if (!file.open("r+b") || !dslib::read_sheet_header(file, part.header)) return false;
    if (!part.header.row_layout) {
      file.close();
      if (attempt > 0 || !open(part.path, budget)) return false;
      continue;
    }
    if (joined.empty()) joined.resize(part.header.types.size());
    if (!file.seek(part.header.string_lists(), SEEK_SET)) return false;
    const int64_t fileSize = file.file_size();
    part.remap.assign(part.header.types.size(), {});
    std::string text;
    for (size_t c = 0; c < part.header.types.size(); ++c) {
      if (part.header.types[c] != dslib::kStringColumn) continue;
      long count = 0;
      if (!dslib::read_string_count(file, fileSize, count)) return false;
      // An index the list does not name has no text: it joins as "".
      std::vector<std::string> texts(count);
      for (long i = 0; i < count; ++i) {
        long index = 0;
        if (!dslib::read_string_entry(file, count, index, text)) return false;
        texts[index] = text;
      }
      if (c >= joined.size()) return true;  // a layout that differs; refused by the caller
      part.remap[c].reserve(count);
      for (const std::string& t : texts) part.remap[c].push_back(joined[c].code(t));
    }
    return true;
  }
  return false;
}

bool writeAll(int fd, const char* data, int64_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, static_cast<size_t>(std::min<int64_t>(n, 1 << 30)));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= w;
  }
  return true;
}

// Copies a step's cell block to the end of `out`: in the kernel when the
// table has no string column, else in large blocks with each string code
// mapped onto the joined list (a code outside the step's list becomes -1).
bool appendCells(const Part& part, int out, std::vector<char>& buffer) {
  const dslib::SheetFileHeader& h = part.header;
  const int64_t bytes = static_cast<int64_t>(h.rows) * h.row_width;
  if (bytes == 0) return true;
  std::vector<std::pair<int64_t, const std::vector<int32_t>*>> strings;
  for (size_t c = 0, offset = 0; c < h.types.size(); offset += dslib::cell_width(h.types[c]), ++c)
    if (h.types[c] == dslib::kStringColumn) strings.emplace_back(offset, &part.remap[c]);
  const int in = ::open(part.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  ::posix_fadvise(in, h.cell_block, bytes, POSIX_FADV_SEQUENTIAL);
  bool ok = true;
  int64_t done = 0;
  if (strings.empty()) {
    loff_t from = h.cell_block;
    while (ok && done < bytes) {
      const ssize_t n = ::copy_file_range(in, &from, out, nullptr, static_cast<size_t>(bytes - done), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // not offered here: the rest goes through the buffer
      done += n;
    }
  }
  const int64_t blockRows = std::max<int64_t>(1, (4 << 20) / h.row_width);
  buffer.resize(static_cast<size_t>(blockRows * h.row_width));
  while (ok && done < bytes) {
    const int64_t n = std::min<int64_t>(blockRows * h.row_width, bytes - done);
    int64_t got = 0;
    while (got < n) {
      const ssize_t r = ::pread(in, buffer.data() + got, static_cast<size_t>(n - got), h.cell_block + done + got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += r;
    }
    if (got != n) {
      ok = false;
      break;
    }
    for (const auto& [offset, remap] : strings) {
      const int32_t size = static_cast<int32_t>(remap->size());
      for (char* cell = buffer.data() + offset; cell < buffer.data() + n; cell += h.row_width) {
        int32_t code;
        std::memcpy(&code, cell, 4);
        code = code >= 0 && code < size ? (*remap)[code] : -1;
        std::memcpy(cell, &code, 4);
      }
    }
    ok = writeAll(out, buffer.data(), n);
    done += n;
  }
  ::close(in);
  return ok;
}

}  // namespace

bool collectResult(const std::string& listFile, int32_t /*totalRows*/, const std::string& out, int64_t budget) {
  const std::string answer = listFile + ".crsor.ans.tmp";
  auto fail = [&](const std::string& reason) {
    platform::writeTextLines(answer, {reason});
    return false;
  };
  const auto lines = platform::readTextLines(listFile);
  if (!lines) return fail("リストファイル " + listFile + " が読めません");
  std::vector<Part> parts;
  for (const auto& l : *lines)
    if (!platform::trimSpace(l).empty()) parts.push_back(Part{platform::trimSpace(l), {}, {}});
  if (parts.empty()) return fail("結合する結果がありません");

  // Every step's header and string list first: the joined header needs the
  // row count, and a step that does not fit stops the join before anything
  // is written.
  std::vector<JoinedStrings> strings;
  int64_t rows = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (!readPart(parts[k], budget, strings))
      return fail(std::to_string(k + 1) + " 番目の結果 " + parts[k].path + " が読めません");
    const std::string diff = layoutDifference(parts[0].header, parts[k].header);
    if (!diff.empty()) return fail(std::to_string(k + 1) + " 番目の結果の形式が異なります: " + diff);
    rows += parts[k].header.rows;
  }
  const dslib::SheetFileHeader& layout = parts[0].header;

  // Written beside the target and renamed over it when complete.
  const std::string partial = out + ".joining" + std::to_string(::getpid());
  const int fd = rows <= INT32_MAX ? ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  bool ok = fd >= 0;
  if (ok) {
    const std::string header = dslib::sheet_header_bytes(static_cast<int32_t>(rows), layout.types, layout.names);
    ok = writeAll(fd, header.data(), static_cast<int64_t>(header.size()));
  }
  std::vector<char> buffer;
  for (size_t k = 0; ok && k < parts.size(); ++k) ok = appendCells(parts[k], fd, buffer);
  std::string lists;
  for (size_t c = 0; ok && c < layout.types.size(); ++c) {
    if (layout.types[c] != dslib::kStringColumn) continue;
    lists.clear();
    dslib::append_string_count(lists, static_cast<int64_t>(strings[c].texts.size()));
    for (size_t i = 0; i < strings[c].texts.size(); ++i)
      dslib::append_string_entry(lists, static_cast<int64_t>(i), strings[c].texts[i].data(), strings[c].texts[i].size());
    ok = writeAll(fd, lists.data(), static_cast<int64_t>(lists.size()));
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok && std::rename(partial.c_str(), out.c_str()) == 0) return true;
  std::remove(partial.c_str());
  std::remove(out.c_str());
  return fail("結合した結果 " + out + " を書けません");
}

}  // namespace rowpick
