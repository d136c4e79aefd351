// The exports copyCsvToQdt and copyColumnsToQdt of kbxDynLoad: a
// comma-separated file with a header line, or the binary columns R's
// writeBin wrote (a text column as its distinct texts and a code a row),
// becomes a binary data-sheet file.  A real cell that is no
// number (empty, "NA"; R's NA) is kept as missing (NaN), never as 0.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <optional>
#include <limits>
#include <string>
#include <vector>

#include "outside/kbxdynload/DataStore.h"
#include "outside/kbxdynload/KbxDynLoadApi.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "plugins/dslib/DataSheet.h"

#define KBX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Column type of letter: S string, I integer, R or D real.
int32_t typeOf(char letter) {
  switch (letter) {
    case 'S': case 's': return dslib::kStringColumn;
    case 'I': case 'i': return dslib::kIntegerColumn;
    case 'R': case 'r': case 'D': case 'd': return dslib::kRealColumn;
    default: return 0;
  }
}

// A real cell: a number, else (empty, "NA" or any other text) missing.
double realOf(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  // The plain decimal form in one pass; anything else as strtod reads it.
  if (const auto r = std::from_chars(text.data(), end, v); r.ec == std::errc() && r.ptr == end) return v;
  const char* begin = text.c_str();
  char* stop = nullptr;
  v = std::strtod(begin, &stop);
  while (stop && (*stop == ' ' || *stop == '\t')) ++stop;
  if (stop == begin || !stop || *stop != '\0') return std::numeric_limits<double>::quiet_NaN();
  return v;
}

// An integer cell as strtol reads it (the plain form in one pass).
int32_t intOf(const std::string& text) {
  int32_t v = 0;
  const char* end = text.data() + text.size();
  if (const auto r = std::from_chars(text.data(), end, v); r.ec == std::errc() && r.ptr == end) return v;
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// A table's columns as a data-sheet file: each column's cells where they
// stand (4-byte integers or 8-byte doubles; texts as NUL-ended strings, one
// a row, or a text column's distinct texts and a code a row into them).
// 0, or 5 when the sheet cannot be made, 6 when its file cannot be written.
struct ColumnCells {
  std::vector<std::string> names;
  std::vector<int32_t> types;
  std::vector<const void*> numbers;              // per number column
  std::vector<std::vector<const char*>> texts;  // per text column: one a row, or the distinct texts
  std::vector<const char*> codes;               // per text column of distinct texts: 4-byte codes, 1 the first
  void resize(size_t columns) {
    numbers.resize(columns, nullptr);
    texts.resize(columns);
    codes.resize(columns, nullptr);
  }
};

int32_t writeQdt(const char* qdtPath, const ColumnCells& t, int rows) {
  const int columns = static_cast<int>(t.names.size());
  kbxdynload::DataStore::ensureWorkRoot();
  dslib::DataSheet sheet(kbxdynload::DataStore::instance().budgetBytes());
  if (!sheet.create(columns, t.names, t.types, rows)) return 5;
  sheet.begin_strings();
  std::vector<int> ids;
  for (int c = 0; c < columns; ++c) {
    if (t.types[c] == dslib::kStringColumn && t.codes[c]) {
      // The distinct texts are in the order they first appear, so the
      // column's texts are numbered as they would be row by row.
      ids.clear();
      for (const char* text : t.texts[c]) {
        ids.push_back(sheet.intern_string(text, c));
        if (ids.back() < 0) return 5;
      }
      for (int r = 0; r < rows; ++r) {
        int32_t code = 0;
        std::memcpy(&code, t.codes[c] + static_cast<size_t>(r) * 4, 4);
        if (code < 1 || static_cast<size_t>(code) > ids.size() || !sheet.set_string_index(r, c, ids[code - 1]))
          return 5;
      }
    } else if (t.types[c] == dslib::kStringColumn) {
      for (int r = 0; r < rows; ++r)
        if (!sheet.set_string_cell(r, c, t.texts[c][r])) return 5;
    } else if (rows > 0 && !sheet.fill_column(c, t.numbers[c])) {
      return 5;
    }
  }
  sheet.end_strings();
  sheet.finish();
  return sheet.write_to_binary_file(qdtPath) ? 0 : 6;
}

// Reads R's binary columns front to back, in place: the cells stay in the
// file's bytes.
class ColumnReader {
 public:
  explicit ColumnReader(std::string& bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  // The next count cells of width bytes, or null when the file is short.
  char* numbers(size_t count, size_t width) {
    if (static_cast<size_t>(end_ - p_) / width < count) return nullptr;
    char* at = p_;
    p_ += count * width;
    return at;
  }
  const char* text() {
    char* nul = static_cast<char*>(std::memchr(p_, '\0', static_cast<size_t>(end_ - p_)));
    if (!nul) return nullptr;
    const char* at = p_;
    p_ = nul + 1;
    return at;
  }
  bool atEnd() const { return p_ == end_; }

 private:
  char* p_;
  char* end_;
};

}  // namespace

KBX_EXPORT int32_t copyColumnsToQdt(const char* qdtPath, const char* types, const char* columnsPath) {
  if (!qdtPath || !*qdtPath || !columnsPath || !types || !*types) return 1;
  std::optional<std::string> file = platform::readFileBytes(columnsPath);
  if (!file) return 2;
  ColumnReader in(*file);
  const size_t columns = std::strlen(types);
  ColumnCells t;
  t.resize(columns);
  int32_t rows = 0;
  const char* count = in.numbers(1, 4);
  if (!count || (std::memcpy(&rows, count, 4), rows < 0)) return 2;
  for (size_t c = 0; c < columns; ++c) {
    const char* name = in.text();
    if (!name) return 2;
    t.names.emplace_back(name);
  }
  for (size_t c = 0; c < columns; ++c) {
    const int32_t type = typeOf(types[c]);
    if (type == 0) return 3;
    t.types.push_back(type);
    if (type == dslib::kStringColumn) {
      int32_t distinct = 0;
      const char* counted = in.numbers(1, 4);
      if (!counted || (std::memcpy(&distinct, counted, 4), distinct < 0)) return 2;
      t.texts[c].resize(static_cast<size_t>(distinct));
      for (const char*& text : t.texts[c])
        if (!(text = in.text())) return 2;
      if (!(t.codes[c] = in.numbers(static_cast<size_t>(rows), 4))) return 2;
      continue;
    }
    char* cells = in.numbers(static_cast<size_t>(rows), type == dslib::kIntegerColumn ? 4 : 8);
    if (!cells) return 2;
    t.numbers[c] = cells;
    // R's NA and every other NaN: the one missing value, as the text's "NA" reads.
    for (int32_t r = 0; type == dslib::kRealColumn && r < rows; ++r) {
      double v = 0;
      std::memcpy(&v, cells + static_cast<size_t>(r) * 8, 8);
      if (!std::isnan(v)) continue;
      v = std::numeric_limits<double>::quiet_NaN();
      std::memcpy(cells + static_cast<size_t>(r) * 8, &v, 8);
    }
  }
  if (!in.atEnd()) return 4;
  return writeQdt(qdtPath, t, rows);
}

KBX_EXPORT int32_t copyCsvToQdt(const char* qdtPath, const char* types, const char* csvPath) {
  if (!qdtPath || !*qdtPath || !csvPath || !types || !*types) return 1;
  const std::optional<std::string> file = platform::readFileBytes(csvPath);
  if (!file) return 2;
  const std::string& text = *file;
  // The records go straight into their columns: numbers as numbers, texts
  // as texts; a refused file is still read to its end, so that a text that
  // cannot be read counts before a wrong type letter or a ragged row.
  const std::string spec(types);
  ColumnCells t;
  std::vector<std::string>& names = t.names;
  std::vector<int32_t>& columnTypes = t.types;
  std::vector<std::vector<int32_t>> ints;
  std::vector<std::vector<double>> reals;
  std::vector<std::vector<std::string>> texts;
  bool first = true, badType = false, ragged = false;
  int rows = 0;
  const platform::CsvText csv = platform::readCsvRecords(text, [&](platform::CsvRecord& record) {
    if (first) {
      first = false;
      names = std::move(record.fields);
      for (size_t c = 0; c < names.size(); ++c) {
        const int32_t type = typeOf(spec[std::min(c, spec.size() - 1)]);
        badType = badType || type == 0;
        columnTypes.push_back(type);
      }
      t.resize(names.size());
      ints.resize(names.size());
      reals.resize(names.size());
      texts.resize(names.size());
      return true;
    }
    if (record.fields.size() != names.size()) ragged = true;
    if (badType || ragged) return true;
    for (size_t c = 0; c < names.size(); ++c) {
      std::string& field = record.fields[c];
      if (columnTypes[c] == dslib::kStringColumn) texts[c].push_back(std::move(field));
      else if (columnTypes[c] == dslib::kIntegerColumn) ints[c].push_back(intOf(field));
      else reals[c].push_back(realOf(field));
    }
    ++rows;
    return true;
  });
  if (!csv.ok() || first || names.empty()) return 2;
  if (badType) return 3;
  if (ragged) return 4;
  for (size_t c = 0; c < names.size(); ++c) {
    t.numbers[c] = columnTypes[c] == dslib::kIntegerColumn ? static_cast<const void*>(ints[c].data()) : reals[c].data();
    for (const std::string& text : texts[c]) t.texts[c].push_back(text.c_str());
  }
  return writeQdt(qdtPath, t, rows);
}
