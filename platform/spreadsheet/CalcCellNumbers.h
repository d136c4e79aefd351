#pragma once
// The numbers of a block of cells as Calc holds them, asked for as plain
// doubles (internal: included by the library's .cpp files only).  A block's
// doubles cross from Calc in a fraction of the time its values as a whole
// do (each value an Any with its type).
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCellRange.hpp>

#include <map>
#include <utility>
#include <vector>

#include "platform/spreadsheet/Uno.h"

namespace spreadsheet {

// The doubles of the rows x cols block's cells, row by row: a number cell's
// value or a formula's numeric result, `notANumber` (Calc's, the least
// normal double) for every other cell and for that number itself.  Asked for
// in parts of rows Calc gives at once.  False when Calc leaves rows or
// columns out (it does so with hidden ones).
bool blockDoubles(const uno::Reference<uno::css::table::XCellRange>& block, sal_Int32 rows, sal_Int32 cols,
                  std::vector<double>& doubles, double& notANumber);

class CellNumbers {
 public:
  // The rows x cols block from A1 of a sheet of `doc`.
  CellNumbers(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc,
              const uno::Reference<uno::css::table::XCellRange>& block, sal_Int32 rows, sal_Int32 cols);

  // The number of the cell (row and column from 0) as the block's values
  // give it: a number cell's value or a formula's numeric result; false for
  // a text, an empty cell or an error.
  bool number(sal_Int32 row, sal_Int32 col, double& value);

 private:
  uno::Reference<uno::css::table::XCellRange> block_;
  sal_Int32 rows_ = 0, cols_ = 0;
  std::vector<double> doubles_;
  double notANumber_ = 0;
  // The block's values, when the doubles cannot stand for them.
  uno::css::uno::Sequence<uno::css::uno::Sequence<uno::css::uno::Any>> values_;
  bool whole_ = false;
  // Parts of columns read as values where a double does not tell: by column
  // and part.
  std::map<std::pair<sal_Int32, sal_Int32>, uno::css::uno::Sequence<uno::css::uno::Sequence<uno::css::uno::Any>>>
      parts_;
};

}  // namespace spreadsheet
