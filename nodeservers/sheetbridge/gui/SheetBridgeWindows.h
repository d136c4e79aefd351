#pragma once
// The windows of SheetBridge put in place: the settings dialog, the pivot
// parameter form, the progress window of library runs, and the program's own
// node-run server connection.
namespace sheetbridge {

void installWindows();
int serveProgram(int argc, char** argv);

}  // namespace sheetbridge
