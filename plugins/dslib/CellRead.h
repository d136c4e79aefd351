#pragma once
// A cell as a plug-in reads it for its work: its number or its text, or
// nothing when it cannot be read (its row not loaded from the row store, its
// text not read from the overflow file).  A cell that cannot be read is a
// failure its caller tells, with cellReadFailure's sentence, never a 0 or an
// empty text.
#include <cstdint>
#include <optional>
#include <string>

#include "plugins/dslib/DataSheet.h"

namespace dslib {

// The number of an integer or real cell; nothing when it cannot be read.
inline std::optional<double> readNumberCell(DataSheet& sheet, int row, int column) {
  if (sheet.column_type(column) == kRealColumn) {
    double v = 0;
    if (!sheet.get_real_cell(row, column, &v)) return std::nullopt;
    return v;
  }
  int32_t v = 0;
  if (!sheet.get_int_cell(row, column, &v)) return std::nullopt;
  return static_cast<double>(v);
}

// Text `index` of a string column's list: an index outside the list is no
// text (""); nothing when the text cannot be read.
inline std::optional<std::string> readListText(DataSheet& sheet, int column, int index) {
  if (index < 0 || index >= sheet.string_count(column)) return std::string();
  char buffer[1024];
  const char* text = sheet.get_column_string(column, index, buffer);
  if (!text) return std::nullopt;
  return std::string(text);
}

// The text of a string cell; nothing when it cannot be read.
inline std::optional<std::string> readTextCell(DataSheet& sheet, int row, int column) {
  int32_t index = 0;
  if (!sheet.get_int_cell(row, column, &index)) return std::nullopt;
  return readListText(sheet, column, index);
}

// The sentence of a cell of `source` ("入力データ", "ファイル(<path>)") that
// cannot be read: its row (from 0) and its column's name; a column < 0 for
// the whole row.
inline std::string cellReadFailure(const std::string& source, const DataSheet& sheet, int row, int column) {
  std::string s = source + "の" + std::to_string(row + 1) + "行目";
  if (column >= 0 && column < sheet.column_count()) s += "、列「" + sheet.column_name(column) + "」";
  return s + "を読めません。";
}

// The same of text `index` (from 0) of a string column's list.
inline std::string listTextFailure(const std::string& source, const DataSheet& sheet, int column, int index) {
  return source + "の列「" + sheet.column_name(column) + "」の" + std::to_string(index + 1) + "番目の値を読めません。";
}

}  // namespace dslib
