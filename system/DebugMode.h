#pragma once
// The debug mode: a support person switches on a dump file, without any
// setting, by creating the marker folder kbxTempDebugRuningFolder in the
// user's temp folder.  The mode is fixed when the start-up calls
// initDebugMode; the file routines then log their failures into the dump
// (with a message box) and every project save writes its node-file check.
#include <string>
#include <vector>

namespace modDebugProc {

// Fixes the marker folder and dump file from systemTemp and tests the
// marker; called by the start-up right after the system initialisation.
void initDebugMode();
bool debugModeOn();
// The dump file "dump_message.txt" in the marker folder ("" before
// initDebugMode).
std::string dumpFilePath();
// In debug mode appends the text as one line to the dump and shows the box
// "Debug: Internal Error! See 「<dump>」"; otherwise nothing.
void writeDebugLine(const std::string& text);
// The plain files of the folder (hidden files excepted) as full paths, in
// listing order; their count.  files stays untouched when there are none.
int listFiles(const std::string& folder, std::vector<std::string>& files);

// Makes the start-up call initDebugMode and the file routines write through
// writeDebugLine.
void install();

}  // namespace modDebugProc
