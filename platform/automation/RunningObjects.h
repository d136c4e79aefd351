#pragma once
// The per-user table of running objects (GetObject of Visual Basic).
//
// A program registers one of its objects as the active object of a ProgID;
// any program of the same user then finds it with getActiveObject, and its
// calls reach the object over a local socket of the registering program.
// The table is a folder of this user (KBX_ROT_DIR when set, so that test
// programs keep tables of their own; else "kbx-rot" in $XDG_RUNTIME_DIR or
// in the temp folder): one entry file per ProgID naming the process, its
// socket and its program.  The newest registration of a ProgID wins; an entry
// of a process that has ended counts as absent.  A process's entries and
// socket go when it exits, also when a signal ends it; those of a process
// killed outright go when the next process starts to serve the table.
//
// getObject(path) binds a file: the class registered for the file's
// extension (a line ".xls=program" in the registration files) is asked,
// in its active object's process when one of that program is running, else
// in a new server process, to give the object of that file through the file
// binder the program installed.
#include <functional>
#include <string>
#include <string_view>

#include "platform/automation/Object.h"

namespace automation {

// RegisterActiveObject: returns a cookie for revokeActiveObject.
int registerActiveObject(const std::string& progId, ObjectPtr object);
void revokeActiveObject(int cookie);

// GetObject(, progId): the active object of the ProgID.  Throws kCannotCreate
// (VB's error 429) when none is running.
ObjectPtr getActiveObject(std::string_view progId);

// GetObject(path): the object of that file.  Throws kCannotCreate when no
// class is registered for the extension or the file cannot be bound.
ObjectPtr getObject(const std::string& path);

// The binder of files of this program (a server that handles file types).
using FileBinder = std::function<ObjectPtr(const std::string& path)>;
void setFileBinder(FileBinder binder);

// Removes the entries and the socket of this process from the table now, for
// a process that ends without its exit handlers (_exit).  Async-signal-safe.
void removeOwnEntriesNow();

// The folder of the table (made, mode 0700, when a process registers; a
// look-up makes none).  A process that served the table removes it as it
// ends when nothing is left in it.
std::string runningObjectFolder();

}  // namespace automation
