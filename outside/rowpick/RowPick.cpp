#include "outside/rowpick/RowPick.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include "plugins/dslib/DataSheet.h"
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

// Layouts are equal when names and types agree column by column.
std::string layoutDifference(DataSheet& a, DataSheet& b) {
  if (a.column_count() != b.column_count())
    return "列数が異なります(" + std::to_string(a.column_count()) + " と " + std::to_string(b.column_count()) + ")";
  for (int c = 0; c < a.column_count(); ++c) {
    if (a.column_name(c) != b.column_name(c))
      return "列名が異なります(" + a.column_name(c) + " と " + b.column_name(c) + ")";
    if (a.column_type(c) != b.column_type(c)) return "列の型が異なります(" + a.column_name(c) + ")";
  }
  return "";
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

bool collectResult(const std::string& listFile, int32_t /*totalRows*/, const std::string& out, int64_t budget) {
  const std::string answer = listFile + ".crsor.ans.tmp";
  auto fail = [&](const std::string& reason) {
    platform::writeTextLines(answer, {reason});
    return false;
  };
  const auto lines = platform::readTextLines(listFile);
  if (!lines) return fail("リストファイル " + listFile + " が読めません");
  std::vector<std::string> paths;
  for (const auto& l : *lines)
    if (!platform::trimSpace(l).empty()) paths.push_back(platform::trimSpace(l));
  if (paths.empty()) return fail("結合する結果がありません");

  auto first = open(paths[0], budget);
  if (!first) return fail("結果 " + paths[0] + " が読めません");
  const std::vector<std::string> names = first->column_names();
  const std::vector<int32_t> types = first->column_types();
  first.reset();
  DataSheet dst(budget);
  dst.create(static_cast<int>(names.size()), names, types, 0);
  dst.reset_strings();
  std::vector<char> outRow(std::max(dst.row_width(), 1));
  int64_t rows = 0;
  char buffer[1024];
  for (size_t k = 0; k < paths.size(); ++k) {
    auto src = open(paths[k], budget);
    if (!src) return fail(std::to_string(k + 1) + " 番目の結果 " + paths[k] + " が読めません");
    const std::string diff = layoutDifference(dst, *src);
    if (!diff.empty()) return fail(std::to_string(k + 1) + " 番目の結果の形式が異なります: " + diff);
    // The step's string codes become codes of the joined table.
    std::vector<std::vector<int32_t>> remap(src->column_count());
    for (int c = 0; c < src->column_count(); ++c) {
      if (types[c] != dslib::kStringColumn) continue;
      for (int i = 0; i < src->string_count(c); ++i) {
        const char* t = src->get_column_string(c, i, buffer);
        remap[c].push_back(dst.intern_string(t ? std::string(t).c_str() : "", c));
      }
    }
    for (int r = 0; r < src->row_count(); ++r) {
      if (!src->get_row(r, outRow.data())) return fail("結果 " + paths[k] + " の行が読めません");
      for (int c = 0; c < src->column_count(); ++c) {
        if (types[c] != dslib::kStringColumn) continue;
        int32_t code = 0;
        std::memcpy(&code, outRow.data() + dst.cell_offset(c), 4);
        code = code >= 0 && static_cast<size_t>(code) < remap[c].size() ? remap[c][code] : -1;
        std::memcpy(outRow.data() + dst.cell_offset(c), &code, 4);
      }
      if (!dst.append_row(outRow.data())) return fail("結合した結果を書けません");
      ++rows;
    }
  }
  dst.end_strings();
  if (!dst.set_row_count(static_cast<int>(rows)) || !dst.finish() || !dst.write_to_binary_file(out)) {
    std::remove(out.c_str());
    return fail("結合した結果 " + out + " を書けません");
  }
  return true;
}

}  // namespace rowpick
