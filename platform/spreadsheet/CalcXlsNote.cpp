#include "platform/spreadsheet/CalcXlsNote.h"

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <algorithm>
#include <filesystem>
#include <bit>
#include <cstdint>
#include <latch>
#include <optional>
#include <tuple>

#include "platform/NamedTask.h"
#include "platform/TextCase.h"
#include "platform/spreadsheet/CalcCellNumbers.h"
#include "platform/spreadsheet/CalcCsv.h"
#include "platform/spreadsheet/XlsFileNumbers.h"

namespace spreadsheet {

using namespace uno;
using css::uno::Any;
using css::uno::UNO_QUERY_THROW;

namespace {

Reference<css::container::XIndexAccess> bookSheets(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  return Reference<css::container::XIndexAccess>(doc->getSheets(), UNO_QUERY_THROW);
}

Reference<css::sheet::XSpreadsheet> bookSheetAt(const Reference<css::container::XIndexAccess>& sheets, sal_Int32 s) {
  return Reference<css::sheet::XSpreadsheet>(sheets->getByIndex(s), UNO_QUERY_THROW);
}

std::string nameOfSheet(const Reference<css::sheet::XSpreadsheet>& sheet) {
  return str(Reference<css::container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
}

css::beans::PropertyValue loadArgument(const char* name, Any value) {
  css::beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = std::move(value);
  return p;
}

}  // namespace

// A block of number cells (queryContentCells gives a sheet's as blocks),
// whose values Calc gives in one call.
struct NumberBlock {
  sal_Int32 sheet;
  css::table::CellRangeAddress at;
  Reference<css::sheet::XCellRangeData> cells;
};

namespace {

std::vector<NumberBlock> numberBlocks(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  std::vector<NumberBlock> blocks;
  const auto sheets = bookSheets(doc);
  for (sal_Int32 s = 0; s < sheets->getCount(); ++s) {
    const auto sheet = bookSheetAt(sheets, s);
    using namespace css::sheet::CellFlags;
    const auto ranges =
        Reference<css::sheet::XCellRangesQuery>(sheet, UNO_QUERY_THROW)->queryContentCells(VALUE | DATETIME);
    for (const auto& a : ranges->getRangeAddresses())
      blocks.push_back({s, a,
                        Reference<css::sheet::XCellRangeData>(
                            sheet->getCellRangeByPosition(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow),
                            UNO_QUERY_THROW)});
  }
  return blocks;
}

// The blocks' number cells from their values (values[i] of blocks[i]), each
// sheet's cells row by row.  Each block holds numbers only: its values come
// in one call, which Calc answers faster than its doubles (those come with
// a label per row).
std::vector<NumberCell> cellsOfBlocks(const std::vector<NumberBlock>& blocks,
                                      const std::vector<css::uno::Sequence<css::uno::Sequence<Any>>>& values) {
  size_t count = 0;
  for (const auto& rows : values)
    for (const auto& row : rows) count += static_cast<size_t>(row.getLength());
  std::vector<NumberCell> out;
  out.reserve(count);
  for (size_t b = 0, first = 0; b < blocks.size(); ++b) {
    const NumberBlock& block = blocks[b];
    const auto& rows = values[b];
    for (sal_Int32 r = 0; r < rows.getLength(); ++r)
      for (sal_Int32 c = 0; c < rows[r].getLength(); ++c) {
        double value = 0;
        if (rows[r][c] >>= value)
          out.push_back({block.sheet, block.at.StartRow + r, block.at.StartColumn + c, value});
      }
    // A sheet's last block: its cells in order.
    if (b + 1 == blocks.size() || blocks[b + 1].sheet != block.sheet) {
      std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                [](const NumberCell& x, const NumberCell& y) { return std::tie(x.row, x.col) < std::tie(y.row, y.col); });
      first = out.size();
    }
  }
  return out;
}

}  // namespace

namespace {

using BlockValues = css::uno::Sequence<css::uno::Sequence<Any>>;

// The blocks' values, one call each, in turn.
std::vector<BlockValues> valuesOf(const std::vector<NumberBlock>& blocks) {
  std::vector<BlockValues> values;
  values.reserve(blocks.size());
  for (const NumberBlock& block : blocks) values.push_back(block.cells->getDataArray());
  return values;
}

}  // namespace

std::vector<NumberCell> numberCells(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  const std::vector<NumberBlock> blocks = numberBlocks(doc);
  return cellsOfBlocks(blocks, valuesOf(blocks));
}

// The book's blocks, found once; their values asked on threads of their
// own (`asking`), or, for a book of many blocks, left to take().
struct NumberCellsRead::Reading {
  std::vector<NumberBlock> blocks;
  std::latch asked;
  std::vector<platform::NamedTask<BlockValues>> asking;
  Reading(std::vector<NumberBlock> b, ptrdiff_t calls) : blocks(std::move(b)), asked(calls) {}
};

NumberCellsRead::NumberCellsRead(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  std::vector<NumberBlock> blocks = numberBlocks(doc);
  const size_t calls = blocks.size() <= kMostAsked ? blocks.size() : 0;
  reading_ = std::make_unique<Reading>(std::move(blocks), static_cast<ptrdiff_t>(calls));
  if (calls == 0) return;
  reading_->asking.reserve(calls);
  for (const NumberBlock& block : reading_->blocks)
    reading_->asking.emplace_back("book numbers", [reading = reading_.get(), cells = block.cells] {
      reading->asked.count_down();
      return cells->getDataArray();
    });
  // Each block's call is on its way (or about to be) before the caller
  // goes on.
  reading_->asked.wait();
}

NumberCellsRead::~NumberCellsRead() = default;

std::vector<NumberCell> NumberCellsRead::take() {
  if (reading_->asking.empty()) return cellsOfBlocks(reading_->blocks, valuesOf(reading_->blocks));
  std::vector<BlockValues> values;
  values.reserve(reading_->asking.size());
  for (auto& v : reading_->asking) values.push_back(v.get());
  return cellsOfBlocks(reading_->blocks, values);
}

namespace {

// The sheet of cells[first] and the block holding its cells from there on
// (cells are in sheet order); end is set past that sheet's last cell.
struct SheetBlock {
  int sheet, top, bottom, left, right;
};
SheetBlock sheetBlock(const std::vector<NumberCell>& cells, size_t first, size_t& end) {
  SheetBlock b{cells[first].sheet, cells[first].row, cells[first].row, cells[first].col, cells[first].col};
  for (end = first; end < cells.size() && cells[end].sheet == b.sheet; ++end) {
    b.bottom = std::max(b.bottom, cells[end].row);
    b.left = std::min(b.left, cells[end].col);
    b.right = std::max(b.right, cells[end].col);
  }
  return b;
}

}  // namespace

std::vector<ChangedCell> xlsChangedCells(const Reference<css::sheet::XSpreadsheetDocument>& doc) {
  std::vector<ChangedCell> out;
  const auto sheets = bookSheets(doc);
  std::vector<std::string> names;
  for (sal_Int32 s = 0; s < sheets->getCount(); ++s) names.push_back(nameOfSheet(bookSheetAt(sheets, s)));
  for (const NumberCell& n : numberCells(doc))
    if (xlsChangesValue(n.value))
      out.push_back({names[static_cast<size_t>(n.sheet)], cellName(n.row + 1, n.col + 1), n.value,
                     xlsStoredValue(n.value)});
  return out;
}

std::vector<ChangedCell> xlsChangedInSavedFile(const Reference<css::sheet::XSpreadsheetDocument>& doc,
                                               const std::string& path) {
  const auto unsure = xlsFileUnsureNumbers(path);
  if (!unsure) return xlsChangedCells(doc);
  std::vector<ChangedCell> out;
  const auto sheets = bookSheets(doc);
  // Sheet by sheet, the book's block of all of the sheet's cells in doubt
  // in one read.
  for (size_t first = 0, end = 0; first < unsure->size(); first = end) {
    const auto [s, top, bottom, left, right] = sheetBlock(*unsure, first, end);
    // A file whose sheets are not the book's is not taken for its record.
    if (s >= sheets->getCount()) return xlsChangedCells(doc);
    const auto sheet = bookSheetAt(sheets, s);
    const std::string name = nameOfSheet(sheet);
    const sal_Int32 rows = bottom - top + 1, cols = right - left + 1;
    CellNumbers numbers(doc, sheet->getCellRangeByPosition(left, top, right, bottom), rows, cols);
    for (size_t i = first; i < end; ++i) {
      const NumberCell& n = (*unsure)[i];
      double held = 0;
      if (numbers.number(n.row - top, n.col - left, held) &&
          std::bit_cast<uint64_t>(held) != std::bit_cast<uint64_t>(n.value))
        out.push_back({name, cellName(n.row + 1, n.col + 1), held, n.value});
    }
  }
  return out;
}

std::vector<ChangedCell> changedInSavedFile(const Reference<css::sheet::XSpreadsheetDocument>& doc,
                                            const std::string& path, std::vector<NumberCell>* bookNumbers,
                                            NumberCellsRead* reading) {
  // An .ods file's content.xml is unpacked and read into its table while
  // the book's numbers, which the save left as they were, come from Calc
  // (or from where they were asked before the store); that thread makes no
  // call to Calc.  Should the read from Calc throw, the task's end waits
  // for the thread.
  platform::NamedTask<std::optional<OdsTable>> table;
  if (platform::lowerAscii(std::filesystem::path(path).extension().string()) == ".ods")
    table = platform::NamedTask<std::optional<OdsTable>>("ods numbers", [path] { return odsFileTable(path); });
  std::vector<NumberCell> before = reading ? reading->take() : numberCells(doc);  // moved to the caller at the end
  std::optional<std::vector<double>> stored;
  if (table.valid())
    if (const auto read = table.get(); read && !before.empty()) stored = odsTableNumbers(*read, before);
  std::vector<ChangedCell> out;
  // The book's numbers go to the caller once the note is made.
  auto noted = [&] {
    if (bookNumbers) *bookNumbers = std::move(before);
    return std::move(out);
  };
  if (before.empty()) return noted();
  const auto sheets = bookSheets(doc);
  if (stored) {
    std::vector<std::string> names;
    for (sal_Int32 s = 0; s < sheets->getCount(); ++s) names.push_back(nameOfSheet(bookSheetAt(sheets, s)));
    for (size_t i = 0; i < before.size(); ++i) {
      const NumberCell& n = before[i];
      if (std::bit_cast<uint64_t>((*stored)[i]) != std::bit_cast<uint64_t>(n.value))
        out.push_back({names[static_cast<size_t>(n.sheet)], cellName(n.row + 1, n.col + 1), n.value, (*stored)[i]});
    }
    return noted();
  }
  Reference<css::frame::XComponentLoader> loader(desktop(), UNO_QUERY_THROW);
  css::uno::Sequence<css::beans::PropertyValue> args(3);
  args.getArray()[0] = loadArgument("Hidden", Any(true));
  args.getArray()[1] = loadArgument("AsTemplate", Any(true));
  args.getArray()[2] = loadArgument("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE));
  const auto component = loader->loadComponentFromURL(fileUrl(path), "_blank", 0, args);
  Reference<css::sheet::XSpreadsheetDocument> saved(component, css::uno::UNO_QUERY);
  try {
    if (!saved.is()) fail("The saved file " + path + " is not a spreadsheet");
    const auto savedSheets = bookSheets(saved);
    // Sheet by sheet, the saved sheet's block of all of the sheet's number
    // cells in one call.
    for (size_t first = 0, end = 0; first < before.size(); first = end) {
      const auto [s, top, bottom, left, right] = sheetBlock(before, first, end);
      const std::string name = nameOfSheet(bookSheetAt(sheets, s));
      css::uno::Sequence<css::uno::Sequence<Any>> rows;
      if (s < savedSheets->getCount()) {
        const auto block = bookSheetAt(savedSheets, s)->getCellRangeByPosition(left, top, right, bottom);
        rows = Reference<css::sheet::XCellRangeData>(block, UNO_QUERY_THROW)->getDataArray();
      }
      for (size_t i = first; i < end; ++i) {
        const NumberCell& n = before[i];
        double stored = 0;
        const sal_Int32 r = n.row - top, c = n.col - left;
        if (r < rows.getLength() && c < rows[r].getLength()) rows[r][c] >>= stored;
        if (std::bit_cast<uint64_t>(stored) != std::bit_cast<uint64_t>(n.value))
          out.push_back({name, cellName(n.row + 1, n.col + 1), n.value, stored});
      }
    }
  } catch (...) {
    if (component.is()) Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
    throw;
  }
  Reference<css::util::XCloseable>(component, UNO_QUERY_THROW)->close(true);
  return noted();
}

}  // namespace spreadsheet
