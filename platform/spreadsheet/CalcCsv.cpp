/*
 * Carries comma-separated text into and out of a Calc sheet without relying on Calc's own
 * conversion of numbers. On opening, the import options make Calc skip the text, and putCsvFields
 * fills the sheet from the parsed records, field by field through csvFieldCell. On saving,
 * finishCsv picks up the file Calc has written, sets its fields against the sheet's formats and
 * number values, and writes it anew. File records and cell block both start at A1, so one row and
 * column index serves both.
 */
#include "platform/spreadsheet/CalcCsv.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XUniqueCellFormatRangesSupplier.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/RealText.h"
#include "platform/automation/Object.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcCellNumbers.h"
#include "platform/spreadsheet/CalcHeldCsv.h"
#include "platform/spreadsheet/UndoPause.h"

namespace fs = std::filesystem;

namespace spreadsheet {

using namespace uno;
using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

std::string csvImportOptions(std::string_view text) {
  // Tokens: separator, quote, character set, first line, column formats,
  // language, quoted fields as text, special numbers, (export only: as
  // shown, formulas, spaces, sheet), formulas evaluated.
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 2;
  return "44,34,76," + std::to_string(lines) + ",,0,false,false,,,,,false";
}

std::string csvFileText(const std::string& path) {
  auto bytes = platform::readFileBytes(path);
  if (!bytes) fail("The file " + path + " cannot be read");
  return std::move(*bytes);
}

// The block yields the ranges, the document the formats; the key in a range's NumberFormat
// property joins the two.
bool eachNumberFormat(const Reference<css::sheet::XSpreadsheetDocument>& doc,
                      const Reference<css::table::XCellRange>& block,
                      const std::function<bool(const Reference<css::beans::XPropertySet>& cells,
                                               const Reference<css::beans::XPropertySet>& format)>& see) {
  auto formats = Reference<css::util::XNumberFormatsSupplier>(doc, UNO_QUERY_THROW)->getNumberFormats();
  auto ranges = Reference<css::sheet::XUniqueCellFormatRangesSupplier>(block, UNO_QUERY_THROW)->getUniqueCellFormatRanges();
  for (sal_Int32 i = 0; i < ranges->getCount(); ++i) {
    Reference<css::beans::XPropertySet> cells(ranges->getByIndex(i), UNO_QUERY_THROW);
    sal_Int32 key = 0;
    cells->getPropertyValue("NumberFormat") >>= key;
    if (!see(cells, formats->getByKey(key))) return false;
  }
  return true;
}

namespace {

// Calc's number formats whose text is no plain number: the value in the
// cell's text is shown another way.
constexpr sal_Int16 kShownAnotherWay = css::util::NumberFormat::DATE | css::util::NumberFormat::TIME |
                                       css::util::NumberFormat::CURRENCY | css::util::NumberFormat::PERCENT |
                                       css::util::NumberFormat::FRACTION | css::util::NumberFormat::LOGICAL |
                                       css::util::NumberFormat::TEXT;

// For each cell of the block (row by row, `cols` wide), whether its number
// format shows a number as a plain number (the standard format, fixed
// decimals, scientific).
std::vector<bool> plainNumberCells(const Reference<css::sheet::XSpreadsheetDocument>& doc,
                                   const Reference<css::table::XCellRange>& block, sal_Int32 rows, sal_Int32 cols) {
  // Every cell starts as plain, and only ranges in another kind of format are cleared below.
  std::vector<bool> plain(static_cast<size_t>(rows) * static_cast<size_t>(cols), true);
  eachNumberFormat(doc, block, [&](const Reference<css::beans::XPropertySet>& cells,
                                   const Reference<css::beans::XPropertySet>& format) {
    sal_Int16 type = 0;
    format->getPropertyValue("Type") >>= type;
    // The type is a set of bits, so a format that is both date and time is caught by either one.
    if ((type & kShownAnotherWay) == 0) return true;
    // The addresses are sheet positions and serve as block positions only because the block starts
    // at A1. In a block 4 columns wide, row 2, column 1 (from 0) is entry 2 * 4 + 1 = 9.
    for (const auto& a : Reference<css::sheet::XSheetCellRanges>(cells, UNO_QUERY_THROW)->getRangeAddresses())
      for (sal_Int32 r = a.StartRow; r <= std::min(a.EndRow, rows - 1); ++r)
        for (sal_Int32 c = a.StartColumn; c <= std::min(a.EndColumn, cols - 1); ++c)
          plain[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] = false;
    return true;
  });
  return plain;
}

// The numbers of one sheet's cells out of a book's number cells (sorted by
// sheet, row and column), asked for in row order.
class HeldSheetNumbers {
 public:
  // Keeps iterators into the caller's vector, which must outlive this object and stay unchanged.
  HeldSheetNumbers(const std::vector<NumberCell>& cells, int sheet) {
    const std::span<const NumberCell> own = cellsOfSheet(cells, sheet);
    at_ = own.begin();
    end_ = own.end();
  }

  // Moves forward only: cells may be skipped or asked for twice, but one before the current
  // position gives false even if it holds a number. With numbers at (0,2) and (1,0), asking for
  // (0,1) gives false and stays at (0,2) for the next call. On false, `value` is left as it was.
  bool number(sal_Int32 row, sal_Int32 col, double& value) {
    while (at_ != end_ && (at_->row < row || (at_->row == row && at_->col < col))) ++at_;
    if (at_ == end_ || at_->row != row || at_->col != col) return false;
    value = at_->value;
    return true;
  }

 private:
  std::span<const NumberCell>::iterator at_, end_;
};

}  // namespace

void refuseFieldNoCellHolds(const std::string& path, const std::string& field, int row, int col) {
  if (std::string why = fieldRefusal("ファイル(" + path + ")", field, row, col); !why.empty()) fail(why);
}

// The number is tried first, so the refusal check sees only fields that csvNumber did not take.
Any csvFieldCell(const std::string& path, const std::string& field, int row, int col) {
  double number = 0;
  if (csvNumber(field, number)) return Any(number);
  refuseFieldNoCellHolds(path, field, row, col);
  return Any(str(field));  // an empty text leaves the cell empty
}

void putCsvFields(const Reference<css::sheet::XSpreadsheetDocument>& doc,
                  const Reference<css::sheet::XSpreadsheet>& sheet, const std::string& path, std::string_view text) {
  const std::vector<platform::CsvRecord> records = csvRecords(text);
  size_t width = 0;
  // The data array must be a full rectangle, so the widest record sets the width: records of 3 and
  // 1 fields give width 3, the second padded with two empty texts.
  for (const auto& r : records) width = std::max(width, r.fields.size());
  Sequence<Sequence<Any>> block(static_cast<sal_Int32>(records.size()));
  auto* rows = block.getArray();
  for (size_t r = 0; r < records.size(); ++r) {
    Sequence<Any> line(static_cast<sal_Int32>(width));
    auto* items = line.getArray();
    for (size_t c = 0; c < records[r].fields.size(); ++c)
      items[c] = csvFieldCell(path, records[r].fields[c], static_cast<int>(r) + 1, static_cast<int>(c) + 1);
    for (size_t c = records[r].fields.size(); c < width; ++c) items[c] <<= rtl::OUString();
    rows[r] = line;
  }
  // Stays in place until the function returns, so it spans both the clearing and the writing. The
  // block is complete by now, and a refused field has already stopped the call before the sheet is
  // touched.
  UndoPause noUndo(doc);
  using namespace css::sheet::CellFlags;
  // Clears the whole sheet, since the write below reaches only the block's own cells. Cell styles
  // are not among the flags and stay.
  Reference<css::sheet::XSheetOperation>(sheet, UNO_QUERY_THROW)
      ->clearContents(VALUE | DATETIME | STRING | FORMULA | HARDATTR | ANNOTATION);
  // Without records there is no block to address (the end row would be -1), and the sheet is left
  // cleared.
  if (!records.empty() && width > 0)
    Reference<css::sheet::XCellRangeData>(
        sheet->getCellRangeByPosition(0, 0, static_cast<sal_Int32>(width) - 1, static_cast<sal_Int32>(records.size()) - 1),
        UNO_QUERY_THROW)
        ->setDataArray(block);
  // The book is as the file holds it.
  Reference<css::util::XModifiable>(doc, UNO_QUERY_THROW)->setModified(false);
}

void finishCsv(const Reference<css::sheet::XSpreadsheetDocument>& doc, const Reference<css::sheet::XSpreadsheet>& sheet,
               const std::string& path, const std::string& sheetName, const std::vector<NumberCell>* held) {
  const fs::path p(path);
  // For "out/book.csv" and the sheet "Data" this is "out/book-Data.csv". Where no such file
  // exists, the one at `path` is taken as Calc's.
  const fs::path written = p.parent_path() / (p.stem().string() + "-" + sheetName + p.extension().string());
  std::error_code ec;
  if (fs::exists(written)) fs::rename(written, p, ec);
  // Must come before the reading: after a failed rename, `path` could still hold an older file.
  if (ec) fail("The file " + path + " cannot be written: " + ec.message());
  const std::string text = csvFileText(path);
  const std::vector<platform::CsvRecord> records = csvRecords(text);
  // Calc writes the cells from A1 to the end of the used area.
  std::optional<CellNumbers> numbers;
  // Exactly one of the two sources is set when there are records, and the choice in the loop below
  // depends on that.
  std::optional<HeldSheetNumbers> heldNumbers;
  std::vector<bool> plain;
  sal_Int32 rows = 0, cols = 0;
  if (!records.empty()) {
    auto cursor = sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
    used->gotoStartOfUsedArea(false);
    used->gotoEndOfUsedArea(true);
    const auto area = Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    // Counted from A1, not from the start of the used area: B2:D5 gives 5 rows and 4 columns. Rows
    // beyond the file's records are not needed.
    rows = std::min<sal_Int32>(area.EndRow + 1, static_cast<sal_Int32>(records.size()));
    cols = area.EndColumn + 1;
    const auto block = sheet->getCellRangeByPosition(0, 0, cols - 1, rows - 1);
    // The held numbers have no formula's result.
    if (held && Reference<css::sheet::XCellRangesQuery>(block, UNO_QUERY_THROW)
                        ->queryContentCells(css::sheet::CellFlags::FORMULA)
                        ->getCount() == 0)
      heldNumbers.emplace(*held, area.Sheet);
    else
      numbers.emplace(doc, block, rows, cols);
    plain = plainNumberCells(doc, block, rows, cols);
  }
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  // Row by row and left to right, the order HeldSheetNumbers needs.
  for (size_t r = 0; r < records.size(); ++r) {
    for (size_t c = 0; c < records[r].raw.size(); ++c) {
      if (c) out += ',';
      const std::string_view raw = records[r].raw[c];
      // `shown` only proves that the whole field parses: "12%" stops at the percent sign and stays
      // as it is. A text cell "007" does parse, but has no number in the source, so it keeps its
      // text too.
      double number = 0, shown = 0;
      // Tested before `plain` is indexed: a column past `cols` would otherwise land on a cell of
      // the next row.
      const bool inBlock = r < static_cast<size_t>(rows) && c < static_cast<size_t>(cols);
      // A number cell shown as a plain number (Calc's text of it reads as a
      // number) gets its exact text.
      if (inBlock && plain[r * static_cast<size_t>(cols) + c] && !raw.empty() &&
          std::from_chars(raw.data(), raw.data() + raw.size(), shown).ptr == raw.data() + raw.size() &&
          (heldNumbers ? heldNumbers->number(static_cast<sal_Int32>(r), static_cast<sal_Int32>(c), number)
                       : numbers->number(static_cast<sal_Int32>(r), static_cast<sal_Int32>(c), number)))
        platform::appendRealText(out, number);
      else
        out += raw;
    }
    out += "\r\n";
  }
  // The new text is built completely before the file is replaced.
  if (const int error = platform::replaceWholeFile(path, out)) fail(platform::writeFailureText(path, error));
}

}  // namespace spreadsheet
