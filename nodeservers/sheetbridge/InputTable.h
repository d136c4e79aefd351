#pragma once
// A data-sheet file as the cells the spreadsheet link puts into a sheet: its
// column names in the first row, then its rows, read in this program.  A
// whole or real number is that number; a text that is a number's own text
// (its shortest exact or its fixed-point form) is that number too, as the
// link has always taken its tables' texts; every other text stays the text
// it is ("007", "1.50", "=A1" and a date's look included); an empty text
// leaves its cell empty.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/automation/Variant.h"

namespace dslib {
class DataSheet;
class SheetRowCells;
}

namespace sheetbridge {

class InputTable {
 public:
  InputTable();
  ~InputTable();
  InputTable(const InputTable&) = delete;
  InputTable& operator=(const InputTable&) = delete;

  // False when the file does not read as a data sheet.  Its rows are paged
  // within `workMemory` (MB) under the program's user root, else under
  // `rootFallback`.
  bool read(const std::string& path, int64_t workMemory, const std::string& rootFallback);

  int32_t rows() const;  // the names' row included
  int32_t cols() const;

  // Why the table does not fit the sheet `place` names (more rows or
  // columns than a sheet has), or why the first cell, row by row, that no
  // sheet cell holds (a real that is no number, a text with a CR; a text
  // that reads like no cell's number, "inf" or "1e400", is a text and
  // fits) cannot go into the sheet `place` names; "" when every cell fits.  A row that
  // cannot be read is a failure (thrown).
  std::string refusal(const std::string& place);

  // The cells of `count` whole rows from `first` (from 1) as the
  // application's array of rows, each text marked as a text; a row that
  // cannot be read is a failure (thrown).
  automation::SafeArray block(int32_t first, int32_t count);

 private:
  // Calls f(col, number, text) for each cell of the row (from 1): a number
  // with text null, or a text.
  template <class F>
  void eachCell(int32_t row, F&& f);

  std::unique_ptr<dslib::DataSheet> sheet_;
  std::unique_ptr<dslib::SheetRowCells> cells_;  // sheet_'s rows
  std::string path_;
};

}  // namespace sheetbridge
