#pragma once
// The cells the results-to-spreadsheet node writes for one input: a data
// sheet read as it stands (its column names, then each row), or a
// comma-separated file's fields as the spreadsheet reads typed text.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/MatrixData.h"
#include "platform/automation/Variant.h"

namespace dslib {
class DataSheet;
class SheetRowCells;
}

namespace ZeltoExcel {

class InputCells {
 public:
  InputCells();
  ~InputCells();
  InputCells(const InputCells&) = delete;
  InputCells& operator=(const InputCells&) = delete;

  // False when the file cannot be read as a table (a data sheet that does
  // not open, a file that is not one of lines of as many fields).  A data
  // sheet pages its rows within `workMemory` (MB) under the program's user
  // root, else under `rootFallback`.
  bool readDataSheet(const std::string& path, int64_t workMemory, const std::string& rootFallback);
  bool readText(const std::string& path);

  int32_t rows() const;  // the title row included
  int32_t cols() const;
  // The values of `count` whole rows from `first` (from 1) as the
  // application's array of rows; empty when a row of the sheet cannot be
  // read.
  std::optional<automation::SafeArray> block(int32_t first, int32_t count);

 private:
  std::unique_ptr<dslib::DataSheet> sheet_;
  std::unique_ptr<dslib::SheetRowCells> cells_;  // sheet_'s rows
  MatrixData text_;
};

// The value of a field: of a data sheet (whose reals came as their shortest
// exact texts), a number cell holding the full double where the text is
// that number's shortest exact text, a text cell otherwise and for the
// column names; of a comma-separated file the text, which the spreadsheet
// reads as it reads typed text, but never as a formula.
automation::Variant cellValue(const std::string& text, bool dataSheet, bool title);

}  // namespace ZeltoExcel
