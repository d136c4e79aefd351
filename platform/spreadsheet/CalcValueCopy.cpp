/*
 * Lets Calc itself carry a block of cells from one workbook to another, by way of a temporary
 * sheet in the target workbook. plainBlock decides whether a block has anything besides contents;
 * plainValueBlock asks that of a single sheet, copyValuesInsideCalc of both ends before it changes
 * anything. Once both pass with the same style name, the source sheet is imported, its block
 * copied across and the imported sheet removed, also when the copy throws a UNO exception.
 */
#include "platform/spreadsheet/CalcValueCopy.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeMovement.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSpreadsheets2.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/beans/UnknownPropertyException.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/XCellRange.hpp>

#include <set>
#include <string>

namespace spreadsheet {

using namespace uno;
using css::uno::UNO_QUERY_THROW;

namespace {

// The block's cells carry nothing but their contents: one formatting over
// all of them, its cell style's own (no cell's attributes set), and their
// sheet holds no notes and no drawing objects.  `style` gets the style's
// name.
bool plainBlock(const Reference<css::sheet::XSpreadsheet>& sheet, const Reference<css::table::XCellRange>& block,
                rtl::OUString& style) {
  // Notes and drawing objects are counted for the whole sheet, so one outside the block also rules
  // the block out.
  if (Reference<css::container::XIndexAccess>(
          Reference<css::sheet::XSheetAnnotationsSupplier>(sheet, UNO_QUERY_THROW)->getAnnotations(), UNO_QUERY_THROW)
          ->getCount() != 0)
    return false;
  if (Reference<css::container::XIndexAccess>(
          Reference<css::drawing::XDrawPageSupplier>(sheet, UNO_QUERY_THROW)->getDrawPage(), UNO_QUERY_THROW)
          ->getCount() != 0)
    return false;
  // Cells of equal formatting come back as one group, so a count of 1 means that a single
  // formatting covers the block and the first group's properties speak for every cell.
  auto formats =
      Reference<css::sheet::XUniqueCellFormatRangesSupplier>(block, UNO_QUERY_THROW)->getUniqueCellFormatRanges();
  if (formats->getCount() != 1) return false;
  Reference<css::beans::XPropertySet> props(formats->getByIndex(0), UNO_QUERY_THROW);
  const auto properties = props->getPropertySetInfo()->getProperties();
  css::uno::Sequence<rtl::OUString> names(properties.getLength());
  // The names keep the order of the property list, so that states[i] below belongs to names[i].
  for (sal_Int32 i = 0; i < properties.getLength(); ++i) names.getArray()[i] = properties[i].Name;
  // Every cell attribute at its style's value.  A block's own properties
  // (its name, its identity, its chart labels) and its style's name, compared
  // apart, always count as set.
  static const std::set<std::string> ownProperties{"AbsoluteName", "CellStyle", "ChartColumnAsLabel",
                                                   "ChartRowAsLabel", "FormatID"};
  const auto states = Reference<css::beans::XPropertyState>(props, UNO_QUERY_THROW)->getPropertyStates(names);
  for (sal_Int32 i = 0; i < states.getLength(); ++i)
    if (states[i] != css::beans::PropertyState_DEFAULT_VALUE && !ownProperties.count(str(names[i]))) return false;
  // False as well when the property holds no string, so `style` is only to be relied on after
  // true.
  return props->getPropertyValue("CellStyle") >>= style;
}

}  // namespace

bool plainValueBlock(const Reference<css::sheet::XSpreadsheet>& sheet, int rows, int cols, rtl::OUString& style) {
  // Only an unknown property becomes false; other UNO exceptions go on to the caller.
  try {
    return plainBlock(sheet, sheet->getCellRangeByPosition(0, 0, cols - 1, rows - 1), style);
  } catch (const css::beans::UnknownPropertyException&) {
    return false;
  }
}

bool copyValuesInsideCalc(const Reference<css::sheet::XSpreadsheetDocument>& fromBook,
                          const Reference<css::sheet::XSpreadsheet>& from,
                          const Reference<css::sheet::XSpreadsheetDocument>& toBook,
                          const Reference<css::sheet::XSpreadsheet>& to, int row, int col, int rows, int cols) {
  // Calc counts from 0 and includes both ends: row 2, col 3 with 4 rows and 2 cols gives columns 2
  // to 3 and rows 1 to 4.
  const auto target = to->getCellRangeByPosition(col - 1, row - 1, col - 1 + cols - 1, row - 1 + rows - 1);
  rtl::OUString sourceStyle, targetStyle;
  try {
    // Both blocks are tested before the import below, which is what lets false mean that nothing
    // was changed.
    if (!plainBlock(from, from->getCellRangeByPosition(0, 0, cols - 1, rows - 1), sourceStyle) ||
        !plainBlock(to, target, targetStyle) || sourceStyle != targetStyle)
      return false;
  } catch (const css::beans::UnknownPropertyException&) {
    return false;  // a formatting that cannot be told: the values go one by one
  }
  Reference<css::sheet::XSpreadsheets2> sheets(toBook->getSheets(), UNO_QUERY_THROW);
  Reference<css::container::XIndexAccess> list(sheets, UNO_QUERY_THROW);
  const rtl::OUString name = Reference<css::container::XNamed>(from, UNO_QUERY_THROW)->getName();
  // Importing at the end leaves the indexes of the sheets already there as they were, `to` among
  // them.
  const sal_Int32 at = sheets->importSheet(fromBook, name, list->getCount());
  Reference<css::sheet::XSpreadsheet> copy(list->getByIndex(at), UNO_QUERY_THROW);
  // The name is asked of the imported sheet rather than taken from the source, since the target
  // book may already have a sheet so named, and removing by the source's name could then delete
  // the wrong one.
  const rtl::OUString copyName = Reference<css::container::XNamed>(copy, UNO_QUERY_THROW)->getName();
  try {
    const auto place = Reference<css::sheet::XCellRangeAddressable>(target, UNO_QUERY_THROW)->getRangeAddress();
    css::table::CellAddress first;
    first.Sheet = place.Sheet;
    first.Column = place.StartColumn;
    first.Row = place.StartRow;
    // copyRange works within one document, which is why the source sheet had to be imported first;
    // the range address carries the imported sheet's index.
    Reference<css::sheet::XCellRangeMovement>(to, UNO_QUERY_THROW)
        ->copyRange(first, Reference<css::sheet::XCellRangeAddressable>(
                               copy->getCellRangeByPosition(0, 0, cols - 1, rows - 1), UNO_QUERY_THROW)
                               ->getRangeAddress());
  } catch (const css::uno::Exception&) {
    // The temporary sheet goes before the exception is passed on, so a failed copy does not leave
    // it in the user's book.
    sheets->removeByName(copyName);
    throw;
  }
  sheets->removeByName(copyName);
  return true;
}

}  // namespace spreadsheet
