// sheetCutWhole <parameter file> <filler> <filler> <answer file>: writes one
// page of a table text file (see SheetTools.h) and answers where the next
// begins; on the first page of the window's order it cuts every page.
// sheetCut hands it every run that the note does not answer.
#include "outside/sheettools/SheetTools.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  return sheettools::runSheetCut(argv[1], argv[4]);
}
