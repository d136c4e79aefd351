// The comma-separated file the spreadsheet link opens, read as the link reads
// it before Calc does: the records, each field's number to the bit, and
// whether Calc's import gives the same cells.  What the reading promises is
// checked on every input.
#include <charconv>
#include <string>
#include <string_view>

#include "fuzz/FuzzTarget.h"
#include "platform/spreadsheet/CsvCells.h"

namespace {

void require(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

KBX_FUZZ_TARGET(calc_csv) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const spreadsheet::CsvCells cells = spreadsheet::csvCells(text);
  if (cells.refusedRow > 0) {
    // The refusal names a field that is a number no cell holds.
    require(!cells.byCalc && cells.refusedCol > 0);
    const auto& record = cells.records.at(static_cast<size_t>(cells.refusedRow - 1));
    const std::string& field = record.fields.at(static_cast<size_t>(cells.refusedCol - 1));
    require(spreadsheet::numberNoCellHolds(field) || field.find('\r') != std::string::npos);
    require(!spreadsheet::cellName(cells.refusedRow, cells.refusedCol).empty());
  }
  if (cells.byCalc) {
    require(cells.width > 0 && cells.kinds.size() == cells.records.size() * cells.width);
    for (size_t r = 0; r < cells.records.size(); ++r)
      for (size_t c = 0; c < cells.records[r].fields.size(); ++c)
        if (cells.kinds[r * cells.width + c] == spreadsheet::CsvCells::Number) {
          double value = 0;
          require(spreadsheet::csvNumber(cells.records[r].fields[c], value));
        }
  }
  // The road without Calc's import: every field to its cell.
  for (const auto& record : spreadsheet::csvRecords(text)) {
    require(record.raw.size() == record.fields.size());
    for (const std::string& field : record.fields) {
      double value = 0, again = 0;
      if (!spreadsheet::csvNumber(field, value)) {
        (void)spreadsheet::numberNoCellHolds(field);
        continue;
      }
      // A number's field is its own text: read again, the same double.
      const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), again);
      require(ec == std::errc() && end == field.data() + field.size() && again == value);
    }
  }
  return 0;
}
