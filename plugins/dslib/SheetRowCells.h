#pragma once
// A data sheet's rows decoded cell by cell, the one decoder of a sheet's row
// bytes: whole rows come through the sheet's window (a paged sheet is read a
// window at a time, not a cell at a time), each cell as its column holds it.
//
//   dslib::SheetRowCells cells(sheet);
//   for (int r = 0; r < sheet.row_count(); ++r) {
//     if (!cells.read(r)) return fail();
//     for (int c = 0; c < sheet.column_count(); ++c) use(cells.cell(c));
//   }
#include <cstdint>
#include <vector>

namespace dslib {

class DataSheet;

// One cell of the row read last.
struct RowCell {
  // A text column's text ("" for an index without one); null in a number
  // column.  It holds until the next cell is asked for.
  const char* text = nullptr;
  bool whole = false;  // an integer column's cell: `number` holds its int32_t
  double number = 0;   // a number column's value
};

class SheetRowCells {
 public:
  explicit SheetRowCells(DataSheet& sheet);
  // Reads the data row `row` (from 0); false when it cannot be read.
  bool read(int row);
  // Cell c (from 0) of the row read last.
  RowCell cell(int c);

 private:
  DataSheet& sheet_;
  std::vector<char> bytes_;
  char scratch_[1024];  // a text read from the sheet's overflow file
};

}  // namespace dslib
