/*
 * Decodes a sheet row by row: read copies one row into a private buffer, and cell picks values out
 * of it by column offset and type.
 */
#include "plugins/dslib/SheetRowCells.h"

#include <algorithm>
#include <cstring>

#include "plugins/dslib/DataSheet.h"

namespace dslib {

SheetRowCells::SheetRowCells(DataSheet& sheet)
    : sheet_(sheet), bytes_(static_cast<size_t>(std::max(sheet.row_width(), 1))) {}

bool SheetRowCells::read(int row) { return sheet_.get_row(row, bytes_.data()) != nullptr; }

RowCell SheetRowCells::cell(int c) {
  const char* at = bytes_.data() + sheet_.cell_offset(c);
  RowCell cell;
  switch (sheet_.column_type(c)) {
    case kStringColumn: {
      int32_t index = 0;
      std::memcpy(&index, at, 4);
      // The text may lie in scratch_, which the next string cell can overwrite.
      const char* text = sheet_.get_column_string(c, index, scratch_);
      cell.text = text ? text : "";
      break;
    }
    case kIntegerColumn: {
      int32_t v = 0;
      std::memcpy(&v, at, 4);
      cell.whole = true;
      cell.number = v;
      break;
    }
    default:
      // Other column types are taken as 8-byte doubles.
      std::memcpy(&cell.number, at, 8);
  }
  return cell;
}

}  // namespace dslib
