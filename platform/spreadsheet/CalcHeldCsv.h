#pragma once
// A sheet's comma-separated text written from what the book holds without
// Calc's text filter (internal: included by the library's .cpp files only).
// Where every cell of the sheet is empty, a text or a number in the standard
// format, the filter's text followed by finishCsv is known cell by cell: the
// numbers' shortest exact texts, the texts as they stand (quoted where they
// hold a comma, a quote or a line break), nothing for an empty cell, every
// row as wide as the sheet's cells reach, rows ending in CR LF.  The numbers
// come from those the book's last save read (numberCells), the texts from
// Calc in one call per block.
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <span>
#include <string>
#include <vector>

#include "platform/spreadsheet/OdsNumbers.h"
#include "platform/spreadsheet/Uno.h"

namespace spreadsheet {

// The cells of sheet `sheet` (from 0) out of a book's number cells as
// numberCells gives them.
std::span<const NumberCell> cellsOfSheet(const std::vector<NumberCell>& cells, int sheet);

// Writes `sheet` (of `doc`) as comma-separated text to `path` from `held`
// (every number cell of the book, as numberCells gives them, still the
// book's) and the sheet's texts; false, nothing written, where the filter's
// text could differ (a formula, a note, a cell in another number format or
// language, a text with a CR or a tab, an empty sheet).
bool writeHeldCsv(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc,
                  const uno::Reference<uno::css::sheet::XSpreadsheet>& sheet, const std::string& path,
                  const std::vector<NumberCell>& held);

}  // namespace spreadsheet
