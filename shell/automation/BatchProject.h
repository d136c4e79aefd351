#pragma once
// The project window of an automation batch: every open project window
// closed, a new window that imports an exported project, and its removal
// with the working data it made.
#include <string>

class PrjFlow;

namespace kbxautomation {

// Closes every open flow window, the active one last, and runs the window
// events until the main window reports no active flow window.
void closeAllFlowWindows();

// A new flow window with a new project that imported the archive.  On
// failure nullptr and `failure` holds the batch's message for it.
PrjFlow* openImportedProject(const std::string& archive, bool show, std::string& failure);

// Deletes the window's "<work folder>/_Data", clears its edit flag and
// closes it.  Errors ignored.
void discardProjectWindow(PrjFlow* flow);

// The active flow window of the main window (the batch window in a batch).
PrjFlow* activeFlowWindow();

}  // namespace kbxautomation
