#include "platform/spreadsheet/CalcCsvOpen.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/util/XModifiable.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Encoding.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/UndoPause.h"

namespace spreadsheet {

using namespace uno;
using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

namespace {

// Cells to write again in a column are written as one block where they are
// at most this many rows apart.
constexpr sal_Int32 kRunGap = 32;

CsvOpenCount& lastCount() {
  static CsvOpenCount count;
  return count;
}

// Marks the cells of the ranges (of the block from A1, `cols` wide) with `kind`.
void mark(std::vector<uint8_t>& kinds, const Sequence<css::table::CellRangeAddress>& ranges, sal_Int32 rows,
          sal_Int32 cols, uint8_t kind) {
  for (const auto& a : ranges)
    for (sal_Int32 r = a.StartRow; r <= std::min(a.EndRow, rows - 1); ++r)
      for (sal_Int32 c = a.StartColumn; c <= std::min(a.EndColumn, cols - 1); ++c)
        kinds[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] = kind;
}

}  // namespace

CsvOpening::CsvOpening(const std::string& path, std::string_view text)
    : path_(path), text_(text), cells_(csvCells(text)) {
  if (cells_.refusedRow > 0) {
    const int row = cells_.refusedRow, col = cells_.refusedCol;
    refuseFieldNoCellHolds(path_, cells_.records[static_cast<size_t>(row - 1)].fields[static_cast<size_t>(col - 1)],
                            row, col);
  }
}

std::string CsvOpening::filterOptions() const {
  // Comma, double quote, UTF-8, from the first line, every column as
  // "standard", US English numbers, quoted fields not held as texts, no
  // special numbers (dates, percentages, scientific notation of other
  // forms than ours), no formulas run.
  if (cells_.byCalc) return "44,34,76,1,,1033,false,false,,,,,false";
  return csvImportOptions(text_);
}

CsvOpenCount lastCsvOpenCount() { return lastCount(); }

void CsvOpening::fill(const Reference<css::sheet::XSpreadsheetDocument>& doc,
                      const Reference<css::sheet::XSpreadsheet>& sheet) const {
  lastCount() = CsvOpenCount{cells_.byCalc, 0};
  if (!cells_.byCalc) {
    putCsvFields(doc, sheet, path_, text_);
    return;
  }
  const auto rows = static_cast<sal_Int32>(cells_.records.size());
  const auto cols = static_cast<sal_Int32>(cells_.width);
  UndoPause noUndo(doc);
  auto cursor = sheet->createCursor();
  Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
  used->gotoEndOfUsedArea(false);
  const auto end = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
  if (end.EndRow >= rows || end.EndColumn >= cols) {
    // Calc read other records than ours: the sheet is written as a whole.
    lastCount() = CsvOpenCount{false, 0};
    putCsvFields(doc, sheet, path_, text_);
    return;
  }
  // Which cells Calc made numbers and which texts (lists of ranges, cheap to
  // ask for): a cell of another kind than ours is written again.
  const std::vector<CsvCells::Kind>& kinds = cells_.kinds;
  std::vector<uint8_t> got(kinds.size(), CsvCells::Empty);
  Reference<css::sheet::XCellRangesQuery> query(sheet->getCellRangeByPosition(0, 0, cols - 1, rows - 1), UNO_QUERY_THROW);
  using namespace css::sheet::CellFlags;
  mark(got, query->queryContentCells(VALUE)->getRangeAddresses(), rows, cols, CsvCells::Number);
  mark(got, query->queryContentCells(STRING)->getRangeAddresses(), rows, cols, CsvCells::Text);
  mark(got, query->queryContentCells(FORMULA | DATETIME)->getRangeAddresses(), rows, cols, CsvCells::Written);
  std::vector<bool> write(kinds.size(), false);
  for (size_t i = 0; i < kinds.size(); ++i) write[i] = kinds[i] == CsvCells::Written || got[i] != kinds[i];
  // Calc's formatting of what it took for special numbers goes, and the
  // columns get back the width the import fitted to their texts.
  Reference<css::sheet::XSheetOperation>(sheet, UNO_QUERY_THROW)->clearContents(HARDATTR);
  const Any width =
      Reference<css::beans::XPropertySet>(
          Reference<css::table::XColumnRowRange>(sheet, UNO_QUERY_THROW)->getColumns()->getByIndex(cols), UNO_QUERY_THROW)
          ->getPropertyValue("Width");
  Reference<css::beans::XPropertySet>(Reference<css::table::XColumnRowRange>(
                                          sheet->getCellRangeByPosition(0, 0, cols - 1, 0), UNO_QUERY_THROW)
                                          ->getColumns(),
                                      UNO_QUERY_THROW)
      ->setPropertyValue("Width", width);
  rewrite(sheet, write);
  lastCount().writtenAgain = static_cast<size_t>(std::count(write.begin(), write.end(), true));
  Reference<css::util::XModifiable>(doc, UNO_QUERY_THROW)->setModified(false);
}

void CsvOpening::rewrite(const Reference<css::sheet::XSpreadsheet>& sheet, const std::vector<bool>& write) const {
  const auto rows = static_cast<sal_Int32>(cells_.records.size());
  const size_t width = cells_.width;
  auto cellOf = [&](sal_Int32 r, sal_Int32 c) {
    const auto& record = cells_.records[static_cast<size_t>(r)];
    if (static_cast<size_t>(c) >= record.fields.size()) return Any(rtl::OUString());
    return csvFieldCell(path_, record.fields[static_cast<size_t>(c)], r + 1, c + 1);
  };
  for (sal_Int32 c = 0; c < static_cast<sal_Int32>(width); ++c) {
    auto marked = [&](sal_Int32 r) { return write[static_cast<size_t>(r) * width + static_cast<size_t>(c)]; };
    for (sal_Int32 r = 0; r < rows;) {
      if (!marked(r)) {
        ++r;
        continue;
      }
      // A run: from this row to the last marked one no more than kRunGap
      // rows after the one before.
      sal_Int32 last = r;
      for (sal_Int32 next = r + 1; next < rows && next - last <= kRunGap; ++next)
        if (marked(next)) last = next;
      Sequence<Sequence<Any>> block(last - r + 1);
      auto* lines = block.getArray();
      for (sal_Int32 k = r; k <= last; ++k) {
        const Any cell = cellOf(k, c);
        lines[k - r] = Sequence<Any>(&cell, 1);
      }
      Reference<css::sheet::XCellRangeData>(sheet->getCellRangeByPosition(c, r, c, last), UNO_QUERY_THROW)
          ->setDataArray(block);
      r = last + 1;
    }
  }
}

}  // namespace spreadsheet
