#pragma once
// The number cells of an .xls (BIFF8) file that Calc wrote, read from the
// file itself without Calc (internal: included by the library's .cpp files
// only).  A number cell is stored as an 8-byte double (NUMBER), or as a
// 30-bit "RK" number: a whole number, or a whole number over 100 (XlsNumbers.h
// gives Calc's rule).  The file alone shows that most of them hold the
// value the book held:
// - an 8-byte double is the value itself;
// - a whole number other than 0 came from that whole number (0 may have
//   been -0);
// - a whole number W over 100 came from W / 100 itself when that is a double
//   (W a multiple of 25, not 0): another double whose hundredfold rounds to
//   W lies at least 50 of its own steps from W / 100, farther than half a
//   step of W.
// The other cells, whose value the book may have held otherwise, are the
// ones to compare with the book.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/OdsNumbers.h"

namespace spreadsheet {

// The number cells of the file's sheets (sheet counted in the file's order,
// row and column from 0) whose value the book may have held otherwise, with
// the value the file holds, in the order sheet, row, column.  None when the
// file cannot be read so: not a compound file with a "Workbook" stream, an
// encrypted workbook, a sheet other than a worksheet, a record out of
// place.
std::optional<std::vector<NumberCell>> xlsUnsureNumbers(std::string_view bytes);
std::optional<std::vector<NumberCell>> xlsFileUnsureNumbers(const std::string& path);

}  // namespace spreadsheet
