#pragma once
// The cells of comma-separated text as the spreadsheet link opens and saves
// it, read without Calc: the records, which fields are numbers (to the bit)
// and whether Calc's own import gives the same cells.  CalcCsv.h and
// CalcCsvOpen.h put them into Calc's sheet.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CsvText.h"

namespace spreadsheet {

// The records of the text as Calc reads and writes it
// (platform::CsvRules::lenient: fields end at a comma outside quotes,
// records at a line end, LF or CR LF, outside quotes; each field's value and
// its raw text, views into `text`); a UTF-8 byte-order mark at the start is
// no part of the first field.
std::vector<platform::CsvRecord> csvRecords(std::string_view text);

// The number a field puts into a cell: the field is that number's own text
// (its shortest exact text, or its fixed-point form as whole numbers are
// written), so that the cell gives the same text back.  Other fields are
// texts ("007", "1.50", "+3" stay as they stand).
bool csvNumber(const std::string& field, double& value);

// A text that is a number but none a cell holds: the texts the workbench
// writes for the values beyond the reals, and a decimal beyond a double's
// range (which Calc would take as the largest double, or zero).
bool numberNoCellHolds(const std::string& field);

// The rows and columns of a Calc sheet.
inline constexpr int32_t kSheetRows = 1048576;
inline constexpr int32_t kSheetColumns = 16384;

// The cell's name ("A1", "AB12"); row and column 1-based.
std::string cellName(int row, int col);

// Why a field cannot go into the cell (row, col) of `place` (a file, or a
// workbook's sheet, as the user knows it): a number no cell holds, or a text
// with a CR (a cell holds a line break as LF only); "" for any other field.
std::string fieldRefusal(const std::string& place, const std::string& field, int row, int col);
// The same of a cell known to be a text, whatever it reads like ("inf",
// "1e400"): only a CR refuses it.
std::string textRefusal(const std::string& place, const std::string& text, int row, int col);

// The file's reading before Calc opens it.  Calc's import reads it (byCalc)
// where it splits the records as we do: no NUL, no CR but before a LF, UTF-8,
// within Calc's rows and columns, every field unquoted without a quote or
// quoted from its first to its last character.  Each cell is then a kind,
// and a cell Calc is not known to read as it stands is Written again.
struct CsvCells {
  enum Kind : uint8_t { Empty, Number, Text, Written };
  std::vector<platform::CsvRecord> records;  // empty where the text is not read
  size_t width = 0;                          // the most fields of a record
  bool byCalc = false;
  std::vector<Kind> kinds;  // row by row, width to a row; empty unless classified
  // The first field (1-based) that is a number no cell holds or a text with
  // a CR; row 0: none.
  int refusedRow = 0, refusedCol = 0;
};
CsvCells csvCells(std::string_view text);

}  // namespace spreadsheet
