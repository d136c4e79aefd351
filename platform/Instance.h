#pragma once
// The test for a previous instance of a program (App.PrevInstance): every
// running instance of the program holds a shared lock on a per-user lock file;
// a new instance asks whether anyone else holds it.  The lock ends with the
// process.  The lock file lives in the user's configuration folder.
#include <string>

namespace platform {

// Registers this process as an instance of `appName`; true when another
// instance of it was running already.  Later calls give the first answer.
bool previousInstance(const std::string& appName);

// Registers this process as an instance without asking.
void registerInstance(const std::string& appName);

// A lock that a process holds only while some state of it lasts (a window
// open), on its own lock file "<lockName>.instance".  holdInstance: false,
// and nothing held, when another process holds it now; else this process
// holds it (again true when it did already).  releaseInstance lets it go.
bool holdInstance(const std::string& lockName);
void releaseInstance(const std::string& lockName);

// An exclusive lock on the file at `path` (made when missing), held until the
// process ends: false when another process holds it now.  A lock left by a
// process that ended is free again; the programs this process starts do not
// inherit it.  True again when this process holds it already.
bool holdLockFile(const std::string& path);

}  // namespace platform
