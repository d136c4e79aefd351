#pragma once
// A comma-separated file opened as Calc's sheet, its cells as our reading
// gives them (CalcCsv.h), read by Calc's own import where that gives the
// same cells (internal: included by the library's .cpp files only).  Calc's
// import, inside Calc, takes a fraction of the time of the fields sent over
// one by one.  Opened with the options below, this Calc reads every number's
// own text (shortest or fixed) to the bit, that of a subnormal number
// excepted, and keeps a field as the text it stands for unless it takes it
// for a number or a date ("007", "1.50", "2020-01-02"); the tests hold it to
// that.  So Calc reads the file; the kinds of its cells (number, text,
// empty) are compared with ours afterwards, and every cell of another kind,
// or whose field Calc is not known to read as it stands (a subnormal number,
// a text with a line break or beyond Calc's length), is written again with
// its value.  A file whose records Calc might split otherwise than we do
// opens as an empty sheet that our reading fills.
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/CalcCsv.h"
#include "platform/spreadsheet/CsvCells.h"
#include "platform/spreadsheet/Uno.h"

namespace spreadsheet {

class CsvOpening {
 public:
  // The file's whole text, which must outlive the opening.  Refuses a number
  // no cell holds as putCsvFields does, before Calc opens anything, when
  // Calc is to read the file.
  CsvOpening(const std::string& path, std::string_view text);

  // The filter options Calc opens the file with.
  std::string filterOptions() const;

  // After Calc has opened the file with those options: the sheet holds our
  // reading's cells, the book is as the file holds it.
  void fill(const uno::Reference<uno::css::sheet::XSpreadsheetDocument>& doc,
            const uno::Reference<uno::css::sheet::XSpreadsheet>& sheet) const;

  // Calc reads the file (else it opens none of it).
  bool byCalc() const { return cells_.byCalc; }

 private:
  void rewrite(const uno::Reference<uno::css::sheet::XSpreadsheet>& sheet, const std::vector<bool>& write) const;

  std::string path_;
  std::string_view text_;
  CsvCells cells_;
};

}  // namespace spreadsheet
