/*
 * Presents a paged data sheet as spreadsheet rows, the column names first. After a successful
 * read, refusal looks for anything a sheet cannot take and block builds the rows to hand over.
 * Both go through eachCell, which reads one row at a time and tells numbers from texts by a null
 * text pointer.
 */
#include "nodeservers/sheetbridge/InputTable.h"

#include <cmath>
#include <stdexcept>

#include "platform/RealText.h"
#include "platform/spreadsheet/CsvCells.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/RowStoreRoot.h"
#include "plugins/dslib/SheetRowCells.h"

namespace sheetbridge {

using automation::SafeArray;
using automation::Variant;

// Defined here because the header only declares DataSheet and SheetRowCells, and unique_ptr needs
// the complete types to delete them.
InputTable::InputTable() = default;
InputTable::~InputTable() = default;

bool InputTable::read(const std::string& path, int64_t workMemory, const std::string& rootFallback) {
  sheet_ = dslib::readPagedSheet(path, workMemory, rootFallback);
  path_ = path;
  cells_ = sheet_ ? std::make_unique<dslib::SheetRowCells>(*sheet_) : nullptr;
  return sheet_ != nullptr;
}

// A sheet with columns but no data still has 1 row, the names; one without columns has 0.
int32_t InputTable::rows() const { return sheet_ && sheet_->column_count() > 0 ? sheet_->row_count() + 1 : 0; }

int32_t InputTable::cols() const { return sheet_ ? sheet_->column_count() : 0; }

template <class F>
void InputTable::eachCell(int32_t row, F&& f) {
  const int32_t nCol = cols();
  if (row == 1) {
    for (int32_t c = 0; c < nCol; ++c) f(c + 1, 0.0, sheet_->column_name(c).c_str());
    return;
  }
  // Row 1 is the names, so row 5 is data row 3 counted from 0, and the message calls it 4, counted
  // from 1.
  if (!cells_->read(row - 2))
    throw std::runtime_error("データシート(" + path_ + ")の" + std::to_string(row - 1) + "行目を読み込めません");
  for (int32_t c = 0; c < nCol; ++c) {
    const dslib::RowCell cell = cells_->cell(c);
    f(c + 1, cell.number, cell.text);
  }
}

std::string InputTable::refusal(const std::string& place) {
  if (rows() > spreadsheet::kSheetRows || cols() > spreadsheet::kSheetColumns)
    return place + "に表(" + std::to_string(rows()) + "行、" + std::to_string(cols()) +
           "列)は入りません(シートは" + std::to_string(spreadsheet::kSheetRows) + "行、" +
           std::to_string(spreadsheet::kSheetColumns) + "列まで)";
  std::string why;
  for (int32_t row = 1; row <= rows() && why.empty(); ++row)
    eachCell(row, [&](int32_t col, double number, const char* text) {
      // eachCell cannot be stopped within a row, so this test keeps a later cell from replacing
      // the first refusal.
      if (!why.empty() || (!text && std::isfinite(number))) return;
      // A text stays a text whatever it reads like; only a number is
      // refused as no cell's number.
      why = text ? spreadsheet::textRefusal(place, text, row, col)
                 : spreadsheet::fieldRefusal(place, platform::realText(number), row, col);
    });
  return why;
}

SafeArray InputTable::block(int32_t first, int32_t count) {
  const auto nCol = static_cast<size_t>(cols());
  SafeArray block(static_cast<size_t>(count), 1);
  std::string field;
  for (int32_t r = 0; r < count; ++r) {
    SafeArray line(nCol, 1);
    eachCell(first + r, [&](int32_t col, double number, const char* text) {
      Variant& item = line.items[static_cast<size_t>(col - 1)];
      if (!text) {
        item = Variant(number);
        return;
      }
      field.assign(text);
      double value = 0;
      // An empty text leaves the cell empty, a number's own text such as "12" becomes the number,
      // and "007" goes in as '007, which Excel keeps as text.
      if (field.empty()) item = Variant();
      else if (spreadsheet::csvNumber(field, value)) item = Variant(value);
      // The apostrophe: the rest goes in as the text it is.
      else item = Variant("'" + field);
    });
    block.items[static_cast<size_t>(r)] = Variant(std::move(line));
  }
  return block;
}

}  // namespace sheetbridge
