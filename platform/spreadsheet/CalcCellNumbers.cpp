#include "platform/spreadsheet/CalcCellNumbers.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/chart/XChartDataArray.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>

#include <algorithm>

namespace spreadsheet {

using namespace uno;
using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

namespace {

// Calc gives the doubles of at most 32,767 rows at once (of more, none).
constexpr sal_Int32 kDoubleRows = 16384;
// The rows of a column read as values at a time where a double does not
// tell.
constexpr sal_Int32 kPartRows = 1024;

}  // namespace

bool blockDoubles(const Reference<css::table::XCellRange>& block, sal_Int32 rows, sal_Int32 cols,
                  std::vector<double>& doubles, double& notANumber) {
  doubles.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0.0);
  for (sal_Int32 first = 0; first < rows; first += kDoubleRows) {
    const sal_Int32 last = std::min(rows, first + kDoubleRows) - 1;
    Reference<css::chart::XChartDataArray> part(block->getCellRangeByPosition(0, first, cols - 1, last), UNO_QUERY_THROW);
    if (first == 0) notANumber = part->getNotANumber();
    const Sequence<Sequence<double>> got = part->getData();
    if (got.getLength() != last - first + 1) return false;
    for (sal_Int32 r = 0; r < got.getLength(); ++r) {
      if (got[r].getLength() != cols) return false;
      std::copy(got[r].begin(), got[r].end(), doubles.begin() + static_cast<ptrdiff_t>(first + r) * cols);
    }
  }
  return true;
}

CellNumbers::CellNumbers(const Reference<css::sheet::XSpreadsheetDocument>& doc,
                         const Reference<css::table::XCellRange>& block, sal_Int32 rows, sal_Int32 cols)
    : block_(block), rows_(rows), cols_(cols) {
  // With "precision as shown" Calc gives the doubles rounded as the cells
  // show them: then the values.
  bool asShown = false;
  Reference<css::beans::XPropertySet>(doc, UNO_QUERY_THROW)->getPropertyValue("CalcAsShown") >>= asShown;
  whole_ = !asShown && blockDoubles(block, rows, cols, doubles_, notANumber_);
  if (!whole_) {
    doubles_.clear();
    values_ = Reference<css::sheet::XCellRangeData>(block, UNO_QUERY_THROW)->getDataArray();
  }
}

bool CellNumbers::number(sal_Int32 row, sal_Int32 col, double& value) {
  if (!whole_) return values_[row][col] >>= value;
  const double d = doubles_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)];
  if (d != notANumber_) {
    value = d;
    return true;
  }
  // A text, an empty cell, an error, or the number notANumber_ itself: the
  // values of that part of the column tell.
  const sal_Int32 part = row / kPartRows;
  auto found = parts_.find({col, part});
  if (found == parts_.end()) {
    const sal_Int32 first = part * kPartRows, last = std::min(rows_, first + kPartRows) - 1;
    found = parts_
                .emplace(std::make_pair(col, part),
                         Reference<css::sheet::XCellRangeData>(
                             block_->getCellRangeByPosition(col, first, col, last), UNO_QUERY_THROW)
                             ->getDataArray())
                .first;
  }
  return found->second[row - part * kPartRows][0] >>= value;
}

}  // namespace spreadsheet
