/*
 * Copies a sheet row by row into a new one whose columns have other names and types. Each input
 * row is loaded as raw bytes, readCell turns one column of it into a Cell, and asText, asInteger
 * or asReal converts that to the type asked for. Numbers go straight into the output row's bytes,
 * while texts wait in a buffer until the row has been appended. A row or cell that cannot be read
 * ends the run without a sheet, whereas a text with no usable number is still converted and only
 * noted.
 */
#include "plugins/colretype/RetypeSheet.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/ImportNotes.h"
#include "platform/RealText.h"
#include "plugins/dslib/CellRead.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace colretype {

using dslib::DataSheet;

int32_t typeOfWord(const std::string& word) {
  if (word == "整数") return dslib::kIntegerColumn;
  if (word == "文字列") return dslib::kStringColumn;
  return dslib::kRealColumn;
}

int32_t textToInteger(const char* text, bool* none) {
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  // strtoll leaves end at the start of the text when it finds no digits, which tells "abc" from
  // "0" although both give 0. Trailing characters are ignored: "12abc" gives 12 and "3.9" gives 3.
  if (none) *none = end == text;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

double textToReal(const char* text, bool* none) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (none) *none = end == text;
  // Here none stays false for "1e400", "inf" and "nan", because strtod did consume characters. A
  // value too small for a double, such as "1e-400", stays finite and is kept.
  return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

int32_t realToInteger(double value) {
  // The range tests must come before the cast: casting a NaN or an out-of-range double to int32_t
  // is undefined.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

std::string integerToText(int32_t value) { return std::to_string(value); }

std::string realToText(double value) { return platform::realText(value); }

namespace {

// One input cell as the conversion reads it.
struct Cell {
  int type = 0;
  // For a string column this is the index into the column's text list, not a value.
  int32_t integer = 0;
  double real = 0;
  std::string text;
  bool read = true;  // false: the cell's text could not be read
};

Cell readCell(DataSheet& in, const char* row, int column) {
  Cell c;
  c.type = in.column_type(column);
  const char* at = row + in.cell_offset(column);
  if (c.type == dslib::kRealColumn) {
    std::memcpy(&c.real, at, 8);
  } else {
    std::memcpy(&c.integer, at, 4);
    if (c.type == dslib::kStringColumn) {
      std::optional<std::string> t = dslib::readListText(in, column, c.integer);
      // An index outside the list yields an empty text that counts as read, so in a number column
      // it becomes 0 with a note instead of stopping the run.
      c.read = t.has_value();
      c.text = std::move(t).value_or("");
    }
  }
  return c;
}

std::string asText(const Cell& c) {
  if (c.type == dslib::kStringColumn) return c.text;
  if (c.type == dslib::kIntegerColumn) return integerToText(c.integer);
  return realToText(c.real);
}

// `none` is set when the cell is a text with no number.
int32_t asInteger(const Cell& c, bool& none) {
  none = false;
  if (c.type == dslib::kStringColumn) return textToInteger(c.text.c_str(), &none);
  if (c.type == dslib::kIntegerColumn) return c.integer;
  return realToInteger(c.real);
}

double asReal(const Cell& c, bool& none) {
  none = false;
  if (c.type == dslib::kStringColumn) return textToReal(c.text.c_str(), &none);
  if (c.type == dslib::kIntegerColumn) return c.integer;
  return c.real;
}

}  // namespace

std::unique_ptr<DataSheet> retypeSheet(DataSheet& input, const std::vector<std::string>& names,
                                       const std::vector<int32_t>& types, int64_t budget,
                                       dslib::KbxRunStatus* status, bool bytesBudget,
                                       std::vector<std::string>* notes) {
  const int columns = static_cast<int>(names.size());
  if (columns <= 0 || types.size() != names.size() || columns > input.column_count()) return nullptr;
  std::unique_ptr<DataSheet> out;
  if (bytesBudget) {
    out = std::make_unique<DataSheet>();
    out->set_memory(budget);
  } else {
    out = std::make_unique<DataSheet>(budget);
  }
  const int rows = input.row_count();
  if (!out->create(columns, names, types, rows)) return nullptr;
  out->reset_strings();

  std::vector<char> rowIn(std::max(input.row_width(), 1));
  std::vector<char> rowOut(std::max(out->row_width(), 1));
  std::vector<std::string> texts(columns);
  platform::ImportNotes told("入力データ");
  // With 800 rows the step is 10 and progress moves at rows 11, 21 and so on (from 0). Below 80
  // rows the step is 0, so it moves on every row after the first.
  const int step = rows / 80;
  int threshold = step;
  bool ok = true;
  std::string failure;  // why a cell could not be read
  for (int i = 0; i < rows && ok && failure.empty(); ++i) {
    if (i > threshold) {
      if (status) status->add_progress(1);
      threshold += step;
    }
    if (!input.get_row(i, rowIn.data())) {
      failure = dslib::cellReadFailure("入力データ", input, i, -1);
      break;
    }
    // The buffer is reused for each row, and string columns write nothing into it, so their slots
    // must not keep bytes of the row before.
    std::fill(rowOut.begin(), rowOut.end(), 0);
    for (int k = 0; k < columns && failure.empty(); ++k) {
      const Cell cell = readCell(input, rowIn.data(), k);
      if (!cell.read) {
        failure = dslib::cellReadFailure("入力データ", input, i, k);
        break;
      }
      char* at = rowOut.data() + out->cell_offset(k);
      const auto place = static_cast<size_t>(i) + 1;
      bool none = false;
      if (types[k] == dslib::kStringColumn) {
        texts[k] = asText(cell);
      } else if (types[k] == dslib::kIntegerColumn) {
        const int32_t v = asInteger(cell, none);
        std::memcpy(at, &v, 4);
      } else {
        const double v = asReal(cell, none);
        // A text gets at most one note: without a number it gives 0, not NaN, and only the later
        // test on none reports it.
        if (cell.type == dslib::kStringColumn && std::isnan(v))
          told.note(static_cast<size_t>(k), platform::ImportNotes::NotANumberAsMissing, place, cell.text);
        std::memcpy(at, &v, 8);
      }
      if (none) told.note(static_cast<size_t>(k), platform::ImportNotes::NoNumberAsZero, place, cell.text);
    }
    if (!failure.empty()) break;
    if (!out->append_row(rowOut.data())) {
      ok = false;
      break;
    }
    // set_string_cell addresses row i of the output, so the texts are stored only once that row
    // has been appended.
    for (int k = 0; k < columns && ok; ++k)
      if (types[k] == dslib::kStringColumn) ok = out->set_string_cell(i, k, texts[k].c_str());
  }
  // The loop breaks instead of returning, so both sheets are finished after a failure too.
  out->end_strings();
  input.finish();
  out->finish();
  if (!failure.empty() && notes) notes->push_back(failure);
  if (!ok || !failure.empty()) return nullptr;
  if (notes)
    for (std::string& line : told.lines(names)) notes->push_back(std::move(line));
  return out;
}

}  // namespace colretype
