#include "outside/rowpick/RowPick.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/SheetFileFormat.h"
#include "plugins/dslib/Vmem.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"

namespace rowpick {

using dslib::DataSheet;

namespace {

std::unique_ptr<DataSheet> open(const std::string& path, int64_t budget) {
  auto sheet = std::make_unique<DataSheet>(budget);
  if (!sheet->read_from_binary_file(path)) return nullptr;
  return sheet;
}

// A table file as it lies: its header and, per string column, its texts by
// index and whether the list names each index.
struct TableFile {
  std::string path;
  dslib::SheetFileHeader header;
  std::vector<std::vector<std::string>> texts;
  std::vector<std::vector<char>> named;
  // Every index of every list has its text.
  bool complete() const {
    for (const auto& n : named)
      if (std::find(n.begin(), n.end(), 0) != n.end()) return false;
    return true;
  }
};

// Reads a table's header and string lists; a table in the older
// column-major layout is first rewritten in the row layout by the data-sheet
// library.
bool readTable(TableFile& t, int64_t budget) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    dslib::VMEM file(t.path);
    if (!file.open("r+b") || !dslib::read_sheet_header(file, t.header)) return false;
    if (!t.header.row_layout) {
      file.close();
      if (attempt > 0 || !open(t.path, budget)) return false;
      continue;
    }
    if (!file.seek(t.header.string_lists(), SEEK_SET)) return false;
    const int64_t fileSize = file.file_size();
    t.texts.assign(t.header.types.size(), {});
    t.named.assign(t.header.types.size(), {});
    std::string text;
    for (size_t c = 0; c < t.header.types.size(); ++c) {
      if (t.header.types[c] != dslib::kStringColumn) continue;
      long count = 0;
      if (!dslib::read_string_count(file, fileSize, count)) return false;
      t.texts[c].assign(count, "");
      t.named[c].assign(count, 0);
      for (long i = 0; i < count; ++i) {
        long index = 0;
        if (!dslib::read_string_entry(file, count, index, text)) return false;
        t.texts[c][index] = text;
        t.named[c][index] = 1;
      }
    }
    return true;
  }
  return false;
}

bool writeAll(int fd, const char* data, int64_t n) {
  return n <= 0 || platform::writeAll(fd, std::string_view(data, static_cast<size_t>(n))) == 0;
}

// Writes a table file: the header, the cells that `cells` writes to the
// descriptor, then the string lists (one per string column, in column
// order).  Written beside the target and renamed over it when complete.
bool writeTable(const std::string& out, int64_t rows, const std::vector<int32_t>& types,
                const std::vector<std::string>& names, const std::function<bool(int)>& cells,
                const std::vector<const std::vector<std::string>*>& lists) {
  static unsigned long counter = 0;
  const std::string partial = out + ".writing" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
  const int fd = rows <= INT32_MAX ? ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  bool ok = fd >= 0;
  if (ok) {
    const std::string header = dslib::sheet_header_bytes(static_cast<int32_t>(rows), types, names);
    ok = writeAll(fd, header.data(), static_cast<int64_t>(header.size())) && cells(fd);
  }
  std::string text;
  for (const std::vector<std::string>* list : lists) {
    if (!ok) break;
    text.clear();
    dslib::append_string_count(text, static_cast<int64_t>(list->size()));
    for (size_t i = 0; i < list->size(); ++i)
      dslib::append_string_entry(text, static_cast<int64_t>(i), (*list)[i].data(), (*list)[i].size());
    ok = writeAll(fd, text.data(), static_cast<int64_t>(text.size()));
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok && std::rename(partial.c_str(), out.c_str()) == 0) return true;
  std::remove(partial.c_str());
  return false;
}

// The string lists of a table, in column order.
std::vector<const std::vector<std::string>*> listsOf(const TableFile& t) {
  std::vector<const std::vector<std::string>*> lists;
  for (size_t c = 0; c < t.header.types.size(); ++c)
    if (t.header.types[c] == dslib::kStringColumn) lists.push_back(&t.texts[c]);
  return lists;
}

}  // namespace

int32_t rowCount(const std::string& qdtPath, int64_t budget) {
  auto sheet = open(qdtPath, budget);
  return sheet ? sheet->row_count() : -1;
}

bool pickRow(const std::string& in, const std::string& out, int32_t row, int64_t budget, std::string& error) {
  TableFile src{in, {}, {}, {}};
  if (!readTable(src, budget)) {
    error = "cannot read " + in;
    return false;
  }
  const dslib::SheetFileHeader& h = src.header;
  if (row < 1 || row > h.rows) {
    error = "no row " + std::to_string(row) + " in " + in;
    return false;
  }
  // The row keeps the whole string lists, so that its codes stay the table's.
  std::vector<char> bytes(static_cast<size_t>(std::max<int64_t>(h.row_width, 1)));
  const int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  const bool got = fd >= 0 && platform::readAllAt(fd, h.cell_block + (row - 1) * h.row_width, bytes.data(), h.row_width);
  if (fd >= 0) ::close(fd);
  if (!got) {
    error = "cannot read row " + std::to_string(row);
    return false;
  }
  if (!src.complete() ||
      !writeTable(out, 1, h.types, h.names, [&](int to) { return writeAll(to, bytes.data(), h.row_width); },
                  listsOf(src))) {
    error = "cannot write " + out;
    return false;
  }
  return true;
}

int32_t addRowNumber(const std::string& in, const std::string& out, int32_t step, int64_t budget) {
  TableFile src{in, {}, {}, {}};
  if (!readTable(src, budget) || !src.complete()) return -1;
  const dslib::SheetFileHeader& h = src.header;
  std::vector<std::string> names{kStepColumn};
  std::vector<int32_t> types{dslib::kIntegerColumn};
  names.insert(names.end(), h.names.begin(), h.names.end());
  types.insert(types.end(), h.types.begin(), h.types.end());
  // Each row with the step number in front, in blocks of rows.
  auto cells = [&](int to) {
    const int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const int64_t width = h.row_width, blockRows = std::max<int64_t>(1, (1 << 20) / std::max<int64_t>(width, 1));
    std::vector<char> rowsIn(static_cast<size_t>(blockRows * width)), rowsOut(static_cast<size_t>(blockRows * (width + 4)));
    bool ok = true;
    for (int64_t r = 0; ok && r < h.rows; r += blockRows) {
      const int64_t n = std::min<int64_t>(blockRows, h.rows - r);
      ok = platform::readAllAt(fd, h.cell_block + r * width, rowsIn.data(), n * width);
      for (int64_t k = 0; ok && k < n; ++k) {
        std::memcpy(rowsOut.data() + k * (width + 4), &step, 4);
        std::memcpy(rowsOut.data() + k * (width + 4) + 4, rowsIn.data() + k * width, static_cast<size_t>(width));
      }
      ok = ok && writeAll(to, rowsOut.data(), n * (width + 4));
    }
    ::close(fd);
    return ok;
  };
  return writeTable(out, h.rows, types, names, cells, listsOf(src)) ? h.rows : -1;
}

namespace {

// One step table of a join: where its cells are, and its string codes as
// codes of the joined table (per column; empty for other columns).
struct Part {
  TableFile table;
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

// Reads a step table and maps its string codes onto the joined lists (an
// index its list does not name has no text: it joins as "").
bool readPart(Part& part, int64_t budget, std::vector<JoinedStrings>& joined) {
  if (!readTable(part.table, budget)) return false;
  const dslib::SheetFileHeader& h = part.table.header;
  if (joined.empty()) joined.resize(h.types.size());
  part.remap.assign(h.types.size(), {});
  for (size_t c = 0; c < h.types.size() && c < joined.size(); ++c) {
    if (h.types[c] != dslib::kStringColumn) continue;  // a layout that differs is refused by the caller
    part.remap[c].reserve(part.table.texts[c].size());
    for (const std::string& t : part.table.texts[c]) part.remap[c].push_back(joined[c].code(t));
  }
  // The texts live on in the joined lists; a long loop keeps only its codes.
  part.table.texts.clear();
  part.table.named.clear();
  return true;
}

// Copies a step's cell block to the end of `out`: in the kernel when the
// table has no string column, else in large blocks with each string code
// mapped onto the joined list (a code outside the step's list becomes -1).
bool appendCells(const Part& part, int out, std::vector<char>& buffer) {
  const dslib::SheetFileHeader& h = part.table.header;
  const int64_t bytes = static_cast<int64_t>(h.rows) * h.row_width;
  if (bytes == 0) return true;
  std::vector<std::pair<int64_t, const std::vector<int32_t>*>> strings;
  for (size_t c = 0, offset = 0; c < h.types.size(); offset += dslib::cell_width(h.types[c]), ++c)
    if (h.types[c] == dslib::kStringColumn) strings.emplace_back(offset, &part.remap[c]);
  const int in = ::open(part.table.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  ::posix_fadvise(in, h.cell_block, bytes, POSIX_FADV_SEQUENTIAL);
  bool ok = true;
  int64_t done = 0;
  if (strings.empty()) {
    ok = platform::copyFileBytes(in, h.cell_block, out, bytes) == 0;
    done = bytes;
  }
  const int64_t blockRows = std::max<int64_t>(1, (4 << 20) / h.row_width);
  buffer.resize(static_cast<size_t>(blockRows * h.row_width));
  while (ok && done < bytes) {
    const int64_t n = std::min<int64_t>(blockRows * h.row_width, bytes - done);
    if (!platform::readAllAt(in, h.cell_block + done, buffer.data(), n)) {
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
    if (!platform::trimSpace(l).empty()) parts.push_back(Part{TableFile{platform::trimSpace(l), {}, {}, {}}, {}});
  if (parts.empty()) return fail("結合する結果がありません");

  // Every step's header and string list first: the joined header needs the
  // row count, and a step that does not fit stops the join before anything
  // is written.
  std::vector<JoinedStrings> strings;
  int64_t rows = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (!readPart(parts[k], budget, strings))
      return fail(std::to_string(k + 1) + " 番目の結果 " + parts[k].table.path + " が読めません");
    const std::string diff = layoutDifference(parts[0].table.header, parts[k].table.header);
    if (!diff.empty()) return fail(std::to_string(k + 1) + " 番目の結果の形式が異なります: " + diff);
    rows += parts[k].table.header.rows;
  }
  const dslib::SheetFileHeader& layout = parts[0].table.header;

  std::vector<const std::vector<std::string>*> lists;
  for (size_t c = 0; c < layout.types.size(); ++c)
    if (layout.types[c] == dslib::kStringColumn) lists.push_back(&strings[c].texts);
  std::vector<char> buffer;
  auto cells = [&](int fd) {
    for (const Part& part : parts)
      if (!appendCells(part, fd, buffer)) return false;
    return true;
  };
  if (writeTable(out, rows, layout.types, layout.names, cells, lists)) return true;
  std::remove(out.c_str());
  return fail("結合した結果 " + out + " を書けません");
}

}  // namespace rowpick
