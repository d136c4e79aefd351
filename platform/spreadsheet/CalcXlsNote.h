#pragma once
// The number cells of a workbook that a workbook form stores as another
// value (internal: included by the library's .cpp files only).  The .xls
// form's changes follow its rule (XlsNumbers.h) and are found from the saved
// file's number records, the book asked only for the values the file leaves
// in doubt (XlsFileNumbers.h); the other forms' (.xlsx and .ods keep 15
// significant digits and sometimes fewer, and do not keep -0) are found by
// comparing every number with the saved file's: an .ods file's read from
// the file itself (OdsNumbers.h), where it can be, else the file opened
// again in Calc.
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <memory>
#include <string>
#include <vector>

#include "platform/spreadsheet/OdsNumbers.h"
#include "platform/spreadsheet/Uno.h"
#include "platform/spreadsheet/XlsNumbers.h"

namespace spreadsheet {

// Every sheet's number cells, sheet by sheet in order, each sheet's cells
// row by row.
std::vector<NumberCell> numberCells(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc);

// The book's number cells (as numberCells gives them) asked of Calc at
// once, each block of them by a call of its own thread: a call made after
// this one's making (the store of the book, which leaves them as they are)
// finds them asked first, and they come over while Calc stores.  A book of
// many blocks is read by take() alone, block by block as numberCells reads
// it, from the blocks found here.
class NumberCellsRead {
 public:
  explicit NumberCellsRead(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc);
  // Waits for the calls still under way.
  ~NumberCellsRead();
  std::vector<NumberCell> take();

 private:
  static constexpr size_t kMostAsked = 8;
  struct Reading;
  std::unique_ptr<Reading> reading_;
};

// The number cells of the book that xlsChangesValue finds, with the value
// the .xls form stores.
std::vector<ChangedCell> xlsChangedCells(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc);

// The number cells of the book that the .xls file `path`, just saved from
// it, holds as another value: the cells whose value the file leaves in
// doubt (XlsFileNumbers.h) compared with the book's, bits compared; where
// the file cannot be read so, xlsChangedCells.
std::vector<ChangedCell> xlsChangedInSavedFile(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc,
                                               const std::string& path);

// The number cells of `doc`, just saved as `path`, that the file gives back
// as another number (bits compared): an .ods file's numbers read from the
// file where odsContentNumbers can, else the file opened again in Calc
// hidden, as a new book and with no macro run.  The book's numbers it
// read (as numberCells gives them, or `reading` where given) go to
// `bookNumbers` when given.
std::vector<ChangedCell> changedInSavedFile(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc,
                                            const std::string& path, std::vector<NumberCell>* bookNumbers = nullptr,
                                            NumberCellsRead* reading = nullptr);

}  // namespace spreadsheet
