// The text files of the data-sheet window and the SQL node, each reader
// given the same bytes: the table text's header, the statistics file, the
// association-diagram file, the attribute file laid over the data file's
// guessed columns (and checked as the column-type dialog checks it) and the
// saved query.
#include <string>
#include <vector>

#include "datasheet/AttributeFile.h"
#include "commonui/sheet/SheetText.h"
#include "datasheet/SqlQueryFile.h"
#include "fuzz/FuzzTarget.h"

KBX_FUZZ_TARGET(sheet_files) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string file = kbxfuzz::writeInput("sheet.txt", bytes);
  sheettext::Header header;
  if (sheettext::readHeader(file, header) && header.nCol != static_cast<int32_t>(header.names.size()) &&
      header.nCol != 0)
    __builtin_trap();

  sheettext::Grid grid;
  std::string error;
  if (sheettext::readStatistics(file, grid, error)) {
    if (grid.cells.size() != static_cast<size_t>(grid.rows)) __builtin_trap();
    for (const auto& row : grid.cells)
      if (row.size() != static_cast<size_t>(grid.cols)) __builtin_trap();
  }

  sheettext::Grid rules;
  if (sheettext::readWebDiagram(file, rules) == 0 && rules.cells.size() != static_cast<size_t>(rules.rows))
    __builtin_trap();

  std::vector<attributefile::Column> columns;
  (void)attributefile::guessColumns(file, columns);
  if (attributefile::readAttributes(file, columns)) {
    (void)attributefile::keyLine(columns);
    (void)attributefile::checkDoubleKey(columns);
    (void)attributefile::checkParents(columns);
  }

  (void)sqlnode::savedQuery(file);
  return 0;
}
