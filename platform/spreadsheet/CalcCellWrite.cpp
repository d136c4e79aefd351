// Cell writes into a book's sheet: each rectangle of cells goes to Calc as
// one block of values, formulas set after it one by one.
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/beans/TolerantPropertySetResultType.hpp>
#include <com/sun/star/beans/XTolerantMultiPropertySet.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextRange.hpp>

#include <algorithm>
#include <string_view>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcBookImpl.h"
#include "platform/spreadsheet/CalcSheetImpl.h"
#include "platform/spreadsheet/UndoPause.h"
#include "platform/spreadsheet/Uno.h"

namespace spreadsheet {

using namespace uno;
using automation::Variant;
using automation::VarType;
using css::uno::Any;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;

namespace {

// Calc's errors of a formula that does not compile (as opposed to one that
// computes an error value, like #DIV/0! or #N/A), with Calc's words for them.
const char* compileError(sal_Int32 code) {
  switch (code) {
    case 501: return "Invalid character";
    case 504: return "Error in parameter list";
    case 507: return "Missing pair";
    case 508: return "Missing bracket";
    case 509: return "Missing operator";
    case 510: return "Missing variable";
    case 511: return "Missing variable";
    case 512: return "Formula overflow";
    case 520: return "Internal syntactical error";
    default: return nullptr;
  }
}

// A cell as it was before a write, to be put back when the write fails.
struct SavedCell {
  Reference<css::table::XCell> cell;
  Reference<css::sheet::XCellRangeData> data;
  bool formula = false;
  rtl::OUString text;
  Sequence<Sequence<Any>> value;

  SavedCell(const Reference<css::sheet::XSpreadsheet>& sheet, int row, int col) {
    cell = sheet->getCellByPosition(col - 1, row - 1);
    data.set(sheet->getCellRangeByPosition(col - 1, row - 1, col - 1, row - 1), UNO_QUERY_THROW);
    formula = cell->getType() == css::table::CellContentType_FORMULA;
    if (formula) text = cell->getFormula();
    else value = data->getDataArray();
  }
  void restore() {
    if (formula) cell->setFormula(text);
    else data->setDataArray(value);
  }
};

// The document's properties, asked of Calc at the book's first block write.
const Reference<css::beans::XPropertySet>& documentProperties(CalcBook::Impl& book) {
  if (!book.props.is()) book.props.set(book.doc, UNO_QUERY_THROW);
  return book.props;
}

// Calc fits the height of every row of a block to its cells after the
// block's values are set, which takes about as long as setting them.  Where
// that cannot change a row, it is left out: the block's cells were empty,
// they and the workbook's default cell style carry none of the formats a
// row's height follows, and every value is a number or one line of plain
// ASCII text, which the default font shows at the height of an empty row.
class HeightFitting {
 public:
  explicit HeightFitting(CalcBook::Impl& book) : book_(book) {}
  // Leaves the fitting out for the next setDataArray on `range` when it
  // cannot change a row.
  void pauseWhereNoRowChanges(const Reference<css::table::XCellRange>& range, bool plainValues) {
    if (plainValues && emptyCells(range) && defaultLook(range))
      paused_.emplace(documentProperties(book_), "IsAdjustHeightEnabled", book_.heightFittingOn);
  }

 private:
  static bool emptyCells(const Reference<css::table::XCellRange>& range) {
    using css::sheet::CellFlags::ANNOTATION;
    using css::sheet::CellFlags::DATETIME;
    using css::sheet::CellFlags::FORMULA;
    using css::sheet::CellFlags::STRING;
    using css::sheet::CellFlags::VALUE;
    const auto filled = Reference<css::sheet::XCellRangesQuery>(range, UNO_QUERY_THROW)
                            ->queryContentCells(VALUE | DATETIME | STRING | FORMULA | ANNOTATION);
    return !filled.is() || !filled->hasElements();
  }
  // The properties a row's fitted height follows.
  static Sequence<rtl::OUString> heightProperties() {
    Sequence<rtl::OUString> names(16);
    auto* n = names.getArray();
    int i = 0;
    for (const char* name : {"CharHeight", "CharHeightAsian", "CharHeightComplex", "CharFontName",
                             "CharFontNameAsian", "CharFontNameComplex", "CharWeight", "CharPosture",
                             "IsTextWrapped", "HoriJustify", "VertJustify", "RotateAngle", "Orientation",
                             "ParaTopMargin", "ParaBottomMargin", "ShrinkToFit"})
      n[i++] = rtl::OUString::createFromAscii(name);
    return names;
  }
  static bool allDefault(const Reference<css::beans::XPropertyState>& object, const Sequence<rtl::OUString>& names) {
    const auto states = object->getPropertyStates(names);
    return std::all_of(states.begin(), states.end(),
                       [](css::beans::PropertyState s) { return s == css::beans::PropertyState_DEFAULT_VALUE; });
  }
  bool defaultLook(const Reference<css::table::XCellRange>& range) const {
    const auto names = heightProperties();
    // The cells' style, and the states of the properties, in one question.
    Sequence<rtl::OUString> asked(names.getLength() + 2);
    auto* a = asked.getArray();
    a[0] = "CellStyle";
    std::copy(names.begin(), names.end(), a + 1);
    a[names.getLength() + 1] = "ConditionalFormat";  // the default style has its own
    const auto answers =
        Reference<css::beans::XTolerantMultiPropertySet>(range, UNO_QUERY_THROW)->getPropertyValuesTolerant(asked);
    if (answers.getLength() != asked.getLength()) return false;
    const bool answered = std::all_of(answers.begin(), answers.end(), [](const auto& answer) {
      return answer.Result == css::beans::TolerantPropertySetResultType::SUCCESS;
    });
    rtl::OUString style;
    if (!answered || !(answers[0].Value >>= style) || style != "Default") return false;
    if (!std::all_of(answers.begin() + 1, answers.end(), [](const auto& answer) {
          return answer.State == css::beans::PropertyState_DEFAULT_VALUE;
        }))
      return false;
    if (!book_.defaultCellStyle.is()) {
      const auto styles =
          Reference<css::style::XStyleFamiliesSupplier>(book_.doc, UNO_QUERY_THROW)->getStyleFamilies();
      const Reference<css::container::XNameAccess> cellStyles(styles->getByName("CellStyles"), UNO_QUERY_THROW);
      book_.defaultCellStyle.set(cellStyles->getByName("Default"), UNO_QUERY_THROW);
    }
    return allDefault(book_.defaultCellStyle, names);
  }

  CalcBook::Impl& book_;
  std::optional<SwitchPause> paused_;
};

// One line of printable ASCII: shown in the default font at an empty row's
// height.
bool plainLine(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// A formula of a block, set after the block's values.
struct BlockFormula {
  int row, col;
  const Variant* written;
  rtl::OUString formula;
};

// The block of `rows` x `cols` cells from (row, col) (1-based), valueAt(r, c)
// (0-based within the block) giving what each cell is written: one block of
// values, then each formula of it.  A formula that does not compile puts it
// and the formulas after it back as they were and throws.
template <class ValueAt>
void putBlock(CalcBook::Impl& book, const Reference<css::sheet::XSpreadsheet>& sheet, int row, int col, int rows,
              int cols, const ValueAt& valueAt) {
  Sequence<Sequence<Any>> block(rows);
  bool plainValues = true;
  std::vector<BlockFormula> formulas;
  auto* lines = block.getArray();
  for (int r = 0; r < rows; ++r) {
    Sequence<Any> line(cols);
    auto* items = line.getArray();
    for (int c = 0; c < cols; ++c) {
      const Variant& value = valueAt(r, c);
      double number = 0;
      if (value.type() == VarType::String) {
        const std::string text = value.toString();
        if (!text.empty() && text[0] == '\'') {
          // The apostrophe prefix: the rest is text as it stands.
          items[c] <<= str(std::string_view(text).substr(1));
          plainValues = plainValues && plainLine(std::string_view(text).substr(1));
        } else if (text.size() > 1 && text[0] == '=') {
          formulas.push_back({row + r, col + c, &value, str(calcFormula(text))});
          items[c] <<= rtl::OUString();
        } else if (readsAsNumber(text, number)) {
          items[c] <<= number;
        } else {
          items[c] <<= str(text);
          plainValues = plainValues && plainLine(text);
        }
      } else if (value.isEmpty()) {
        items[c] <<= rtl::OUString();
      } else if (value.type() == VarType::Bool) {
        formulas.push_back({row + r, col + c, &value,
                            rtl::OUString::createFromAscii(value.toBool() ? "=TRUE()" : "=FALSE()")});
        items[c] <<= rtl::OUString();
      } else {
        items[c] <<= value.toDouble();
      }
    }
    lines[r] = std::move(line);
  }
  std::vector<SavedCell> before;
  for (const auto& f : formulas) before.emplace_back(sheet, f.row, f.col);
  const auto cells = sheet->getCellRangeByPosition(col - 1, row - 1, col + cols - 2, row + rows - 2);
  {
    HeightFitting fitting(book);
    fitting.pauseWhereNoRowChanges(cells, plainValues && formulas.empty());
    Reference<css::sheet::XCellRangeData>(cells, UNO_QUERY_THROW)->setDataArray(block);
  }
  for (size_t f = 0; f < formulas.size(); ++f) {
    auto cell = before[f].cell;
    cell->setFormula(formulas[f].formula);
    // A text that is no formula fails the write, as typing it would; the
    // cell, and those whose formulas were still to come, stay as they were.
    if (const char* reason = compileError(cell->getError())) {
      const std::string shown = str(Reference<css::text::XTextRange>(cell, UNO_QUERY_THROW)->getString());
      for (size_t k = f; k < formulas.size(); ++k) before[k].restore();
      fail("The formula " + formulas[f].written->toString() + " is not valid: " + shown + " (" + reason + ")");
    }
  }
}

// A write of this many cells or more records no undo (for a few cells the
// calls that pause it would cost more than the undo step).
constexpr size_t kUndoLessCells = 1000;

}  // namespace

void CalcBook::write(CalcSheet& s, std::vector<CellWrite> cells) {
  impl_->check();
  if (cells.empty()) return;
  // The last write of a cell counts.
  std::stable_sort(cells.begin(), cells.end(),
                   [](const CellWrite& a, const CellWrite& b) { return std::tie(a.row, a.col) < std::tie(b.row, b.col); });
  std::vector<CellWrite> unique;
  unique.reserve(cells.size());
  for (auto& c : cells) {
    if (c.row < 1 || c.col < 1) fail("Application-defined or object-defined error");
    if (!unique.empty() && unique.back().row == c.row && unique.back().col == c.col) unique.back() = std::move(c);
    else unique.push_back(std::move(c));
  }
  // Runs of neighbouring cells in a row, then runs of rows over the same
  // columns: each rectangle is one block.
  struct Run {
    int row, col0, col1;
    size_t first;
  };
  std::vector<Run> runs;
  for (size_t i = 0; i < unique.size(); ++i) {
    if (!runs.empty() && runs.back().row == unique[i].row && runs.back().col1 + 1 == unique[i].col) ++runs.back().col1;
    else runs.push_back({unique[i].row, unique[i].col, unique[i].col, i});
  }
  try {
    impl_->forgetSwitchesAfterMacros();
    std::optional<UndoPause> noUndo;
    if (unique.size() >= kUndoLessCells) noUndo.emplace(documentProperties(*impl_), impl_->undoOn);
    size_t r = 0;
    while (r < runs.size()) {
      size_t end = r + 1;
      while (end < runs.size() && runs[end].col0 == runs[r].col0 && runs[end].col1 == runs[r].col1 &&
             runs[end].row == runs[end - 1].row + 1)
        ++end;
      putBlock(*impl_, s.impl().sheet, runs[r].row, runs[r].col0, static_cast<int>(end - r),
               runs[r].col1 - runs[r].col0 + 1,
               [&](int row, int col) -> const Variant& { return unique[runs[r + row].first + col].value; });
      r = end;
    }
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

void CalcBook::writeBlock(CalcSheet& s, int row, int col, int rows, int cols,
                          const std::function<const automation::Variant&(int, int)>& valueAt) {
  impl_->check();
  if (rows < 1 || cols < 1) return;
  if (row < 1 || col < 1) fail("Application-defined or object-defined error");
  try {
    impl_->forgetSwitchesAfterMacros();
    std::optional<UndoPause> noUndo;
    if (static_cast<size_t>(rows) * static_cast<size_t>(cols) >= kUndoLessCells)
      noUndo.emplace(documentProperties(*impl_), impl_->undoOn);
    putBlock(*impl_, s.impl().sheet, row, col, rows, cols, valueAt);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
}

}  // namespace spreadsheet
