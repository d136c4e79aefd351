// SheetBridge: the spreadsheet-link node server, started by its clients
// through the automation layer.
#include "nodeservers/sheetbridge/gui/SheetBridgeWindows.h"

int main(int argc, char** argv) { return sheetbridge::serveProgram(argc, argv); }
