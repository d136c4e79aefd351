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

// Calc's sheet: 1,024 columns (one is kept free: its width is the one every
// column has before the import sets them), 1,048,576 rows.
constexpr size_t kCalcColumns = 1024;
constexpr size_t kCalcRows = 1048576;
// Calc's import cuts a field at 65,535 characters; a longer text is written.
constexpr size_t kLongestText = 32767;
// Cells to write again in a column are written as one block where they are
// at most this many rows apart.
constexpr sal_Int32 kRunGap = 32;

CsvOpenCount& lastCount() {
  static CsvOpenCount count;
  return count;
}

// Calc splits the field from its neighbours as we do: unquoted and without a
// quote, or quoted from its first to its last character.
bool cleanField(std::string_view raw, const std::string& value) {
  if (raw.empty() || raw[0] != '"') return raw.find('"') == std::string_view::npos;
  const size_t quotes = static_cast<size_t>(std::count(raw.begin(), raw.end(), '"'));
  const size_t inner = static_cast<size_t>(std::count(value.begin(), value.end(), '"'));
  return raw.size() >= 2 && raw.back() == '"' && quotes == 2 + 2 * inner;
}

// Calc keeps the text as it stands when it takes it for a text: no control
// character (Calc turns a CR inside quotes into a LF, a line break changes
// the row's height), and not beyond the length Calc reads.
bool keptAsItStands(const std::string& value) {
  if (value.size() > kLongestText) return false;
  for (const char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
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

CsvOpening::CsvOpening(const std::string& path, std::string_view text) : path_(path), text_(text) {
  // A NUL, or a CR that ends no line with a LF, and Calc may end records
  // where we do not; text that is no UTF-8 Calc may read otherwise.
  if (text.find('\0') != std::string_view::npos || !platform::isValidUtf8(text)) return;
  for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
    if (at + 1 >= text.size() || text[at + 1] != '\n') return;
  records_ = csvRecords(text);
  for (const auto& record : records_) width_ = std::max(width_, record.fields.size());
  if (records_.empty() || records_.size() > kCalcRows || width_ >= kCalcColumns) return;
  for (const auto& record : records_)
    for (size_t c = 0; c < record.fields.size(); ++c)
      if (!cleanField(record.raw[c], record.fields[c])) return;
  classify();
  byCalc_ = true;
}

void CsvOpening::classify() {
  kinds_.assign(records_.size() * width_, Empty);
  for (size_t r = 0; r < records_.size(); ++r)
    for (size_t c = 0; c < records_[r].fields.size(); ++c) {
      const std::string& value = records_[r].fields[c];
      Kind& kind = kinds_[r * width_ + c];
      double number = 0;
      if (value.empty()) {
        kind = Empty;
      } else if (csvNumber(value, number)) {
        // Calc reads a subnormal number's text as a text.
        kind = number == 0 || std::fabs(number) >= std::numeric_limits<double>::min() ? Number : Written;
      } else {
        refuseFieldNoCellHolds(path_, value, static_cast<int>(r) + 1, static_cast<int>(c) + 1);
        kind = keptAsItStands(value) ? Text : Written;
      }
    }
}

std::string CsvOpening::filterOptions() const {
  // Comma, double quote, UTF-8, from the first line, every column as
  // "standard", US English numbers, quoted fields not held as texts, no
  // special numbers (dates, percentages, scientific notation of other
  // forms than ours), no formulas run.
  if (byCalc_) return "44,34,76,1,,1033,false,false,,,,,false";
  return csvImportOptions(text_);
}

CsvOpenCount lastCsvOpenCount() { return lastCount(); }

void CsvOpening::fill(const Reference<css::sheet::XSpreadsheetDocument>& doc,
                      const Reference<css::sheet::XSpreadsheet>& sheet) const {
  lastCount() = CsvOpenCount{byCalc_, 0};
  if (!byCalc_) {
    putCsvFields(doc, sheet, path_, text_);
    return;
  }
  const auto rows = static_cast<sal_Int32>(records_.size());
  const auto cols = static_cast<sal_Int32>(width_);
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
  std::vector<uint8_t> got(kinds_.size(), Empty);
  Reference<css::sheet::XCellRangesQuery> query(sheet->getCellRangeByPosition(0, 0, cols - 1, rows - 1), UNO_QUERY_THROW);
  using namespace css::sheet::CellFlags;
  mark(got, query->queryContentCells(VALUE)->getRangeAddresses(), rows, cols, Number);
  mark(got, query->queryContentCells(STRING)->getRangeAddresses(), rows, cols, Text);
  mark(got, query->queryContentCells(FORMULA | DATETIME)->getRangeAddresses(), rows, cols, Written);
  std::vector<bool> write(kinds_.size(), false);
  for (size_t i = 0; i < kinds_.size(); ++i) write[i] = kinds_[i] == Written || got[i] != kinds_[i];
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
  const auto rows = static_cast<sal_Int32>(records_.size());
  auto cellOf = [&](sal_Int32 r, sal_Int32 c) {
    const auto& record = records_[static_cast<size_t>(r)];
    if (static_cast<size_t>(c) >= record.fields.size()) return Any(rtl::OUString());
    return csvFieldCell(path_, record.fields[static_cast<size_t>(c)], r + 1, c + 1);
  };
  for (sal_Int32 c = 0; c < static_cast<sal_Int32>(width_); ++c) {
    auto marked = [&](sal_Int32 r) { return write[static_cast<size_t>(r) * width_ + static_cast<size_t>(c)]; };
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
