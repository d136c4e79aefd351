// colSplice <name> <0-based position or -1> <temp file> <page files...> (or
// "@<list file>", see SheetTools.h): puts an empty column of that name into
// every page file.
#include "outside/sheettools/SheetTools.h"

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  int64_t pos = 0;
  if (!sheettools::parseInteger(argv[2], pos)) return 2;
  std::vector<std::string> pages;
  if (!sheettools::pageArguments({argv + 4, argv + argc}, pages)) return 1;
  return sheettools::spliceColumn(argv[1], pos, argv[3], pages) ? 0 : 1;
}
