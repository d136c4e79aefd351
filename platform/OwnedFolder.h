#pragma once
// Folders owned by one process of this user and named after its process id
// ("<prefix><pid>", or that and a suffix): the owner holds a shared lock on the
// folder while it runs, which ends with it however it ends.  What a killed
// owner leaves is found again by name and removed by a later process.
#include <string>

namespace platform {

// Takes the owner's lock on the folder; the descriptor is not handed to
// programs started later.  -1 when the folder cannot be opened or locked.
// Closing the descriptor ends the lock (it also ends with the process).
int lockOwnedFolder(const std::string& folder);

// True only when the owner is provably gone: the folder is a folder (not a
// link) of this user, no live process has the id `pid` (a zombie counts as
// ended) and no process holds the folder's lock.
bool ownedFolderIsOrphan(const std::string& folder, long pid);

// Removes every folder in `parent` named prefix + <pid> (suffixed: followed
// by "-" and more) whose owner is provably gone.  Returns how many.
int removeOrphanFolders(const std::string& parent, const std::string& prefix, bool suffixed = false);

}  // namespace platform
