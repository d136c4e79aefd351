// colDrop <0-based first column> <end column or -1> <temp file> <page files...>
// (or "@<list file>", see SheetTools.h): takes the columns first .. end - 1
// (or to the last) out of every page file.
#include "outside/sheettools/SheetTools.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  int64_t first = 0, end = 0;
  if (!sheettools::parseInteger(argv[1], first) || !sheettools::parseInteger(argv[2], end)) return 2;
  std::vector<std::string> pages;
  if (!sheettools::pageArguments({argv + 4, argv + argc}, pages)) return 1;
  return sheettools::dropColumns(first, end, argv[3], pages) ? 0 : 1;
}
