#include "platform/spreadsheet/CalcXlsNote.h"

#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>

#include <algorithm>
#include <tuple>

#include "platform/spreadsheet/CalcCsv.h"

namespace spreadsheet {

using namespace uno;
using css::uno::UNO_QUERY_THROW;

std::vector<XlsChangedCell> xlsChangedCells(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  std::vector<XlsChangedCell> out;
  Reference<css::container::XIndexAccess> sheets(doc->getSheets(), UNO_QUERY_THROW);
  for (sal_Int32 s = 0; s < sheets->getCount(); ++s) {
    Reference<css::sheet::XSpreadsheet> sheet(sheets->getByIndex(s), UNO_QUERY_THROW);
    const std::string name = str(Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
    struct Found {
      sal_Int32 row, col;
      double value;
    };
    std::vector<Found> found;
    // Only cells holding a number as such: a formula's result is stored as
    // a full double.
    using namespace css::sheet::CellFlags;
    const auto ranges =
        Reference<css::sheet::XCellRangesQuery>(sheet, UNO_QUERY_THROW)->queryContentCells(VALUE | DATETIME);
    for (const auto& a : ranges->getRangeAddresses()) {
      const auto block = sheet->getCellRangeByPosition(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow);
      const auto rows = Reference<css::sheet::XCellRangeData>(block, UNO_QUERY_THROW)->getDataArray();
      for (sal_Int32 r = 0; r < rows.getLength(); ++r)
        for (sal_Int32 c = 0; c < rows[r].getLength(); ++c) {
          double value = 0;
          if ((rows[r][c] >>= value) && xlsChangesValue(value))
            found.push_back({a.StartRow + r, a.StartColumn + c, value});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Found& x, const Found& y) { return std::tie(x.row, x.col) < std::tie(y.row, y.col); });
    for (const Found& f : found) out.push_back({name, cellName(f.row + 1, f.col + 1), f.value});
  }
  return out;
}

}  // namespace spreadsheet
