// fileDup <table file> <page files...> (or "@<list file>", see SheetTools.h):
// joins the pages into one table file under one header line.
#include "outside/sheettools/SheetTools.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::vector<std::string> pages;
  if (!sheettools::pageArguments({argv + 2, argv + argc}, pages)) return 1;
  return sheettools::joinPages(argv[1], pages) ? 0 : 1;
}
