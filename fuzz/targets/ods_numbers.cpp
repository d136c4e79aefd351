// The numbers of an .ods file the spreadsheet link reads from the saved file
// itself: the input as the file's bytes (a zip with a content.xml) and as
// the content.xml's text alone.  What the reading promises is checked on
// every input: a value for each cell asked for, or none; and the text read
// in pieces gives what the whole text gives.
#include <string_view>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/spreadsheet/OdsNumbers.h"

KBX_FUZZ_TARGET(ods_numbers) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Cells of the first sheet, a repeated row's, and a second sheet's.
  const std::vector<spreadsheet::NumberCell> cells = {{0, 0, 0, 0}, {0, 0, 2, 0}, {0, 3, 1, 0}, {1, 1, 0, 0}};
  for (const auto& numbers : {spreadsheet::odsZipNumbers(bytes, cells), spreadsheet::odsContentNumbers(bytes, cells)})
    if (numbers && numbers->size() != cells.size()) __builtin_trap();
  spreadsheet::OdsContentReader reader;
  for (size_t at = 0; at < bytes.size(); at += 7)
    if (!reader.add(bytes.substr(at, 7))) break;
  const auto pieces = reader.finish();
  const auto whole = spreadsheet::odsContentTable(bytes);
  if (pieces.has_value() != whole.has_value() ||
      (whole && (pieces->rows.size() != whole->rows.size() || pieces->spans.size() != whole->spans.size())))
    __builtin_trap();
  return 0;
}
