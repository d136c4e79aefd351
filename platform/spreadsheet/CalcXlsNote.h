#pragma once
// The number cells of a workbook that its .xls form stores as another value
// (internal: included by the library's .cpp files only).
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <vector>

#include "platform/spreadsheet/Uno.h"
#include "platform/spreadsheet/XlsNumbers.h"

namespace spreadsheet {

// Every sheet's number cells (dates too) that xlsChangesValue finds, sheet
// by sheet in order, each sheet's cells row by row.
std::vector<XlsChangedCell> xlsChangedCells(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc);

}  // namespace spreadsheet
