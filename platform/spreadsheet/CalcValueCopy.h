#pragma once
// A copy of a block of values from a sheet of one workbook onto a sheet of
// another, made inside Calc (internal: included by the library's .cpp files
// only).
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include "platform/spreadsheet/Uno.h"

namespace spreadsheet {

// Copies the rows x cols cells from A1 of `from` (none of them a formula)
// onto `to` from (row, col), 1-based, inside Calc: the source sheet comes
// into `to`'s workbook as a sheet of its own, its block is copied onto `to`
// and the sheet goes again.  That gives what writing the block's values
// would, and no value travels between Calc and this process; so it is done
// only when both blocks carry nothing but contents (one formatting each,
// the same cell style, no cell's own attributes, no notes or drawing
// objects on either sheet).  False, with nothing changed, when they do;
// throws a UNO exception when a call fails.
bool copyValuesInsideCalc(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& fromBook,
                          const uno::Reference<uno::css::sheet::XSpreadsheet>& from,
                          const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& toBook,
                          const uno::Reference<uno::css::sheet::XSpreadsheet>& to, int row, int col, int rows,
                          int cols);

// The rows x cols cells from A1 of the sheet carry nothing but contents (as
// copyValuesInsideCalc asks of both blocks), under the style named `style`.
bool plainValueBlock(const uno::Reference<uno::css::sheet::XSpreadsheet>& sheet, int rows, int cols,
                     rtl::OUString& style);

}  // namespace spreadsheet
