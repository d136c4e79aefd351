// The number cells of an .xls file the spreadsheet link reads from the saved
// file itself: the input as the file's bytes (a compound file with a
// "Workbook" stream).  What the reading promises is checked on every input:
// the cells in the order sheet, row, column, each within an .xls sheet.
#include <string_view>
#include <tuple>

#include "fuzz/FuzzTarget.h"
#include "platform/spreadsheet/XlsFileNumbers.h"

KBX_FUZZ_TARGET(xls_numbers) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto cells = spreadsheet::xlsUnsureNumbers(bytes))
    for (size_t i = 0; i < cells->size(); ++i) {
      const auto& c = (*cells)[i];
      if (c.sheet < 0 || c.row < 0 || c.row > 0xFFFF || c.col < 0 || c.col > 0xFFFF) __builtin_trap();
      if (i > 0 && std::tie((*cells)[i - 1].sheet, (*cells)[i - 1].row, (*cells)[i - 1].col) >
                       std::tie(c.sheet, c.row, c.col))
        __builtin_trap();
    }
  return 0;
}
