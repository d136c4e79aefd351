#include "nodeservers/zelto/ZeltoExcelCells.h"

#include <charconv>
#include <cmath>

#include "platform/RealText.h"
#include "platform/TextConvert.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/RowStoreRoot.h"
#include "plugins/dslib/SheetRowCells.h"

namespace ZeltoExcel {

using automation::SafeArray;
using automation::Variant;

namespace {

// The number whose shortest exact text the text is ("5", "98.6866666667",
// "-0", "1e-05"); none for any other text ("0.010", "007", "1.50", "nan",
// "OPTIMAL"), whose look a number cell would not keep.
std::optional<double> shortestNumber(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || stop != end || !std::isfinite(value) || platform::realText(value) != text)
    return std::nullopt;
  return value;
}

}  // namespace

Variant cellValue(const std::string& text, bool dataSheet, bool title) {
  if (!dataSheet) return Variant(platform::spreadsheetText(text));
  if (!title)
    if (auto number = shortestNumber(text)) return Variant(*number);
  return Variant(platform::spreadsheetTextCell(text));
}

InputCells::InputCells() = default;
InputCells::~InputCells() = default;

bool InputCells::readDataSheet(const std::string& path, int64_t workMemory, const std::string& rootFallback) {
  // The sheet pages its rows under the user root the program was started
  // with; a program started without one pages under `rootFallback`.
  sheet_ = dslib::readPagedSheet(path, workMemory, rootFallback);
  cells_ = sheet_ ? std::make_unique<dslib::SheetRowCells>(*sheet_) : nullptr;
  return sheet_ != nullptr;
}

bool InputCells::readText(const std::string& path) { return text_.initFromCsvFile(path); }

int32_t InputCells::rows() const {
  if (!sheet_) return text_.getNRow();
  return sheet_->column_count() > 0 ? sheet_->row_count() + 1 : 0;
}

int32_t InputCells::cols() const { return sheet_ ? sheet_->column_count() : text_.getNCol(); }

std::optional<SafeArray> InputCells::block(int32_t first, int32_t count) {
  const int32_t nCol = cols();
  SafeArray block(static_cast<size_t>(count), 1);
  for (int32_t r = 0; r < count; ++r) {
    const int32_t row = first + r;
    SafeArray line(static_cast<size_t>(nCol), 1);
    if (!sheet_) {
      for (int32_t c = 0; c < nCol; ++c)
        line.items[static_cast<size_t>(c)] = cellValue(text_.getData(row, c + 1), false, row == 1);
    } else if (row == 1) {
      for (int32_t c = 0; c < nCol; ++c) line.items[static_cast<size_t>(c)] = cellValue(sheet_->column_name(c), true, true);
    } else {
      // Each cell as the sheet's text form gives it: a whole number or a
      // real as the number (a real that is none, as its text), a text by
      // the rule above.
      if (!cells_->read(row - 2)) return std::nullopt;
      for (int32_t c = 0; c < nCol; ++c) {
        const dslib::RowCell cell = cells_->cell(c);
        Variant& item = line.items[static_cast<size_t>(c)];
        if (cell.text) item = cellValue(cell.text, true, false);
        else if (cell.whole || std::isfinite(cell.number)) item = Variant(cell.number);
        else item = cellValue(platform::realText(cell.number), true, false);
      }
    }
    block.items[static_cast<size_t>(r)] = Variant(std::move(line));
  }
  return block;
}

}  // namespace ZeltoExcel
