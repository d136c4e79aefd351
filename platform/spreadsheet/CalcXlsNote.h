#pragma once
// The number cells of a workbook that a workbook form stores as another
// value (internal: included by the library's .cpp files only).  The .xls
// form's changes follow its rule (XlsNumbers.h); the other forms' (.xlsx and
// .ods keep 15 significant digits and sometimes fewer, and do not keep -0)
// are found by opening the saved file again and comparing every number.
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <string>
#include <vector>

#include "platform/spreadsheet/Uno.h"
#include "platform/spreadsheet/XlsNumbers.h"

namespace spreadsheet {

// A cell that holds a number as such (dates too): a formula's result is no
// value of the file.  row and col from 0.
struct NumberCell {
  int sheet, row, col;
  double value;
};

// Every sheet's number cells, sheet by sheet in order, each sheet's cells
// row by row.
std::vector<NumberCell> numberCells(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc);

// The number cells of the book that xlsChangesValue finds, with the value
// the .xls form stores.
std::vector<ChangedCell> xlsChangedCells(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc);

// The cells of `before` (the numbers of `doc` when it was saved) that the
// file `path` gives back as another number (bits compared), opened again in
// Calc hidden, as a new book and with no macro run.
std::vector<ChangedCell> changedInSavedFile(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc,
                                            const std::vector<NumberCell>& before, const std::string& path);

}  // namespace spreadsheet
