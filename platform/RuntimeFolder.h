#pragma once
// The private run-time folder of a program family run: sockets and run-time
// files of this user's processes, never in a shared place under a guessable
// name.
#include <string>

namespace platform {

// A folder of this user's own (mode 0700) for run-time files and sockets:
// the one the program that started this process handed down (environment
// KBX_RUNTIME_DIR, when it is a folder of this user that others cannot
// enter), else a new one in $XDG_RUNTIME_DIR or, without it, in the temp
// folder, handed down to the processes started afterwards and removed with
// everything in it when this process exits.  Empty when none can be made.
std::string runtimeFolder();

// Removes the run-time folders of this user's processes that ended without
// removing theirs (killed): folders of the temp folder and of
// $XDG_RUNTIME_DIR whose owner is provably gone.  Returns how many.
int removeOrphanRuntimeFolders();

}  // namespace platform
