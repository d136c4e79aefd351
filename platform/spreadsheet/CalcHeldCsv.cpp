#include "platform/spreadsheet/CalcHeldCsv.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/util/NumberFormatter.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <algorithm>
#include <tuple>

#include "platform/CsvText.h"
#include "platform/FileWrite.h"
#include "platform/RealText.h"
#include "platform/spreadsheet/CalcCsv.h"

namespace spreadsheet {

using namespace uno;
using css::uno::UNO_QUERY_THROW;

namespace {

struct TextCell {
  sal_Int32 row, col;
  std::string text;
};

// Every cell of the block in the standard format, and that format showing a
// number with a decimal point (as it does in English or Japanese, not in a
// language with a decimal comma): the format shows a text as it stands and a
// number as a plain number, whose exact text the filter's road puts in.
bool standardFormatOnly(const Reference<css::sheet::XSpreadsheetDocument>& doc,
                        const Reference<css::table::XCellRange>& block) {
  Reference<css::util::XNumberFormatter2> formatter;
  return eachNumberFormat(doc, block, [&](const Reference<css::beans::XPropertySet>& cells,
                                          const Reference<css::beans::XPropertySet>& format) {
    rtl::OUString code;
    format->getPropertyValue("FormatString") >>= code;
    if (code != "General") return false;
    // A format with no language of its own follows Calc's, which only Calc
    // knows: it is asked how the format shows a half.
    if (!formatter.is()) {
      formatter = css::util::NumberFormatter::create(officeContext());
      formatter->attachNumberFormatsSupplier(Reference<css::util::XNumberFormatsSupplier>(doc, UNO_QUERY_THROW));
    }
    sal_Int32 key = 0;
    cells->getPropertyValue("NumberFormat") >>= key;
    return formatter->convertNumberToString(key, 0.5) == "0.5";
  });
}

// The sheet's texts, row by row; false where one holds a CR or a tab.
bool sheetTexts(const Reference<css::sheet::XSpreadsheet>& sheet, std::vector<TextCell>& texts) {
  const auto ranges = Reference<css::sheet::XCellRangesQuery>(sheet, UNO_QUERY_THROW)
                          ->queryContentCells(css::sheet::CellFlags::STRING);
  for (const auto& a : ranges->getRangeAddresses()) {
    const auto values = Reference<css::sheet::XCellRangeData>(
                            sheet->getCellRangeByPosition(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow),
                            UNO_QUERY_THROW)
                            ->getDataArray();
    for (sal_Int32 r = 0; r < values.getLength(); ++r)
      for (sal_Int32 c = 0; c < values[r].getLength(); ++c) {
        rtl::OUString text;
        if (!(values[r][c] >>= text) || text.isEmpty()) continue;
        std::string utf8 = str(text);
        if (utf8.find_first_of("\r\t") != std::string::npos) return false;
        texts.push_back({a.StartRow + r, a.StartColumn + c, std::move(utf8)});
      }
  }
  std::sort(texts.begin(), texts.end(),
            [](const TextCell& x, const TextCell& y) { return std::tie(x.row, x.col) < std::tie(y.row, y.col); });
  return true;
}

}  // namespace

std::span<const NumberCell> cellsOfSheet(const std::vector<NumberCell>& cells, int sheet) {
  const auto first =
      std::lower_bound(cells.begin(), cells.end(), sheet, [](const NumberCell& n, int s) { return n.sheet < s; });
  const auto last = std::upper_bound(first, cells.end(), sheet, [](int s, const NumberCell& n) { return s < n.sheet; });
  return {first, last};
}

bool writeHeldCsv(const Reference<css::sheet::XSpreadsheetDocument>& doc, const Reference<css::sheet::XSpreadsheet>& sheet,
                  const std::string& path, const std::vector<NumberCell>& held) {
  using namespace css::sheet::CellFlags;
  if (Reference<css::sheet::XCellRangesQuery>(sheet, UNO_QUERY_THROW)->queryContentCells(FORMULA | ANNOTATION)->getCount() != 0)
    return false;
  const sal_Int32 index = Reference<css::sheet::XCellRangeAddressable>(sheet, UNO_QUERY_THROW)->getRangeAddress().Sheet;
  const std::span<const NumberCell> numbers = cellsOfSheet(held, index);
  std::vector<TextCell> texts;
  if (!sheetTexts(sheet, texts)) return false;
  sal_Int32 rows = 0, cols = 0;
  for (const NumberCell& n : numbers) rows = std::max(rows, n.row + 1), cols = std::max(cols, n.col + 1);
  for (const TextCell& t : texts) rows = std::max(rows, t.row + 1), cols = std::max(cols, t.col + 1);
  if (rows == 0 || !standardFormatOnly(doc, sheet->getCellRangeByPosition(0, 0, cols - 1, rows - 1))) return false;

  std::string out;
  auto number = numbers.begin();
  auto text = texts.begin();
  for (sal_Int32 r = 0; r < rows; ++r) {
    for (sal_Int32 c = 0; c < cols; ++c) {
      if (c) out += ',';
      if (number != numbers.end() && number->row == r && number->col == c)
        platform::appendRealText(out, (number++)->value);
      else if (text != texts.end() && text->row == r && text->col == c)
        out += platform::csvField((text++)->text);
    }
    out += "\r\n";
  }
  if (const int error = platform::replaceWholeFile(path, out)) fail(platform::writeFailureText(path, error));
  return true;
}

}  // namespace spreadsheet
