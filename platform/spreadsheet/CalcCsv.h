#pragma once
// Comma-separated text as the application opens and saves it, every number
// to the bit (internal: included by the library's .cpp files only).  Calc
// reads the file's texts itself and writes numbers with 15 significant
// digits; so a file it opened gets its cells again from our own reading of
// the file, and a file it saved gets its numbers again as their shortest
// exact text.
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CsvText.h"
#include "platform/spreadsheet/OdsNumbers.h"
#include "platform/spreadsheet/CsvCells.h"
#include "platform/spreadsheet/Uno.h"

namespace spreadsheet {

// The filter options Calc opens the comma-separated text with: comma,
// double quote, UTF-8, no special numbers and no formulas run, and a first
// line past the text's end, so that Calc reads none of it (the document and
// its one sheet, named after the file, are all it makes); the cells come
// from putCsvFields afterwards.
std::string csvImportOptions(std::string_view text);

// What a field puts into its cell (row and column 1-based): its number
// (csvNumber), else its text (an empty text leaves the cell empty).  A field
// that is a number no cell holds, or a text with a CR (which a cell holds as
// LF), is refused with the file and the cell named.
uno::css::uno::Any csvFieldCell(const std::string& path, const std::string& field, int row, int col);
// The refusal of csvFieldCell for a field that is no number of csvNumber.
void refuseFieldNoCellHolds(const std::string& path, const std::string& field, int row, int col);

// Puts the fields of the comma-separated file into the sheet Calc opened it
// as, from A1: numbers as exact doubles, other fields as texts.  A field that
// is a number no cell holds (infinite, not a number, beyond the range of a
// double) or a text with a CR is refused with the file and the cell named,
// the sheet unchanged.
void putCsvFields(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc,
                  const uno::Reference<uno::css::sheet::XSpreadsheet>& sheet, const std::string& path,
                  std::string_view text);
// Calls `see` for each range of the block's cells in one format (its cells'
// properties, its number format's) until `see` gives false; false then.
bool eachNumberFormat(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc,
                      const uno::Reference<uno::css::table::XCellRange>& block,
                      const std::function<bool(const uno::Reference<uno::css::beans::XPropertySet>& cells,
                                               const uno::Reference<uno::css::beans::XPropertySet>& format)>& see);

// The whole file, or kSpreadsheetError naming it.
std::string csvFileText(const std::string& path);

// After Calc has written `sheet` (of `doc`, named `sheetName`) as
// comma-separated text: Calc's file, "<stem>-<sheet><ext>", takes the name
// asked for, its rows end in CR LF, and the field of every number cell shown
// as a plain number holds the value's shortest exact text.  Cells shown
// otherwise (dates, percentages, currencies, truth values) keep Calc's text.
// `held`, when given, is every number cell of the book as numberCells gives
// them, still the book's: a sheet without formulas takes its numbers from
// there instead of asking Calc again.
void finishCsv(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc,
               const uno::Reference<uno::css::sheet::XSpreadsheet>& sheet, const std::string& path,
               const std::string& sheetName, const std::vector<NumberCell>* held = nullptr);

}  // namespace spreadsheet
