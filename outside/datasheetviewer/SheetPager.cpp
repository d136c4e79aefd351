/*
 * Loads a binary data sheet and serves its rows as pages of text. After open, page picks a row
 * range and has cell turn each value into text by its column's type. Without a sheet the counts
 * are zero and pages have no rows.
 */
#include "outside/datasheetviewer/SheetPager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/RealText.h"
#include "plugins/dslib/DataSheet.h"

namespace datasheetviewer {

std::string formatNumber(double value, const NumberFormat& format) {
  const int digits = format.digits > 0 ? std::min(format.digits, 17) : 15;
  // The E form counts digits after the point, so 3 significant digits need precision 2.
  if (format.exponent) return platform::printfRealText(value, 'E', std::max(digits - 1, 0));
  return platform::printfRealText(value, 'g', digits);
}

// Defined here, where DataSheet is a complete type, as the unique_ptr needs for deletion.
SheetPager::SheetPager() = default;
SheetPager::~SheetPager() = default;

bool SheetPager::open(const std::string& path, int64_t memoryMB) {
  auto sheet = std::make_unique<dslib::DataSheet>(memoryMB > 0 ? memoryMB : 100);
  if (!sheet->read_from_binary_file(path)) return false;
  // Replaced only after a successful read, so a failed open keeps the earlier table.
  sheet_ = std::move(sheet);
  return true;
}

int SheetPager::rowCount() const { return sheet_ ? sheet_->row_count() : 0; }
int SheetPager::columnCount() const { return sheet_ ? sheet_->column_count() : 0; }

const std::vector<std::string>& SheetPager::columnNames() const {
  // Static, so the returned reference stays valid.
  static const std::vector<std::string> none;
  return sheet_ ? sheet_->column_names() : none;
}

// Rounds up: 2001 rows give 3 pages.
int SheetPager::pageCount() const { return std::max(1, (rowCount() + kRowsPerPage - 1) / kRowsPerPage); }

// Needs an open sheet, which page checks first. A cell without a value and a NaN both give empty
// text.
std::string SheetPager::cell(int row, int column, const NumberFormat& format) {
  switch (sheet_->column_type(column)) {
    case dslib::kStringColumn:
      return sheet_->string_cell(row, column);
    case dslib::kIntegerColumn: {
      int32_t v = 0;
      return sheet_->get_int_cell(row, column, &v) ? std::to_string(v) : std::string();
    }
    default: {
      double v = 0;
      if (!sheet_->get_real_cell(row, column, &v)) return "";
      return std::isnan(v) ? std::string() : formatNumber(v, format);
    }
  }
}

std::vector<std::vector<std::string>> SheetPager::page(int n, const NumberFormat& format) {
  std::vector<std::vector<std::string>> rows;
  if (!sheet_ || n < 1 || n > pageCount()) return rows;
  const int first = firstRow(n);
  const int last = std::min(rowCount(), first + kRowsPerPage);
  for (int r = first; r < last; ++r) {
    std::vector<std::string> texts;
    for (int c = 0; c < columnCount(); ++c) texts.push_back(cell(r, c, format));
    rows.push_back(std::move(texts));
  }
  return rows;
}

}  // namespace datasheetviewer
