#pragma once
// The workbench's entry procedure and start-up sequence: from nothing to a
// shown main window with the message window, the object browser and a first
// flow window; or, in automation mode, the same with every window hidden and
// failure reported as false.
#include <string>

#include "platform/automation/Object.h"

class GUIConfig;

namespace Module1 {

// Exit status of a process whose start-up ended it: 0 for a second
// interactive instance, 1 for a refused start.  -1 while the process lives.
inline int startUpExitStatus = -1;

// Entry: makes the settings object and runs the start-up.  Returns the exit
// status when the process is to end, -1 when it lives on its windows.
int Main();

bool startUp(GUIConfig& config);
std::string getInstallDir();
std::string getProductKeyPath(bool automation);
bool checkServerInfoFiles();
bool checkSoapToolkit();

// The database session made at the end of the start-up (none on this
// platform), kept for the life of the process.
inline automation::ObjectPtr oracleSession;

// The batch starter of a non-modal batch start, run by the main window's
// deferred-start timer (none otherwise).
inline automation::ObjectPtr pendingBatchStarter;

// The registry key of the product and the value the install folder is read from.
inline constexpr const char* kRootDirValue = "ROOTDIR";

}  // namespace Module1
