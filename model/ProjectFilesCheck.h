#pragma once
// The project check of the debug mode: a save writes into the dump file the
// node files of its work folder (and, when it has saved, of its project
// folder), so that a file that belongs to no node shows up.
#include <string>

#include "system/DebugMode.h"

class ProjectFlow;

namespace modDebugProc {

// In debug mode writes the check of the flow's node files under the title:
// the work folder, then with withProjectFolder the project folder.  The dump
// is started anew unless append.  A file named for a key that no node has
// ends the check with an "Error:" line and a message box.
void checkProjectFiles(ProjectFlow& flow, const std::string& title, bool withProjectFolder, bool append);

}  // namespace modDebugProc
