// sheetCut <parameter file> <filler> <filler> <answer file>: writes one page
// of a table text file (see SheetTools.h) and answers where the next begins.
#include "outside/sheettools/SheetTools.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  return sheettools::runSheetCut(argv[1], argv[4]);
}
