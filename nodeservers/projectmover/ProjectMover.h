#pragma once
// ProjectMover: moves the projects of a previous installation, kept as
// "<root>/GUI/Users/default/プロジェクト.a.b.pr0", into the nested folders
// "<root>/Users/default/プロジェクト/a/b.pr0" of the current layout, after
// unpacking the default user tree from "<root>/Users/default.tar".  Nothing
// already in the current tree is overwritten: a file of the archive that
// differs from the one there is named and left unpacked, a project whose
// target exists is named and left where it is.
#include <ostream>
#include <string>

namespace projectmover {

// The new relative path for a previous project folder name ("プロジェクト/a/b.pr0"),
// or "" when the folder is not a previous project (no "プロジェクト." prefix, or
// nothing after it).  Characters, not bytes, are counted.
std::string newRelativePath(const std::string& folderName);

// One pass over `root`; problems are named on `err`.  Returns 0 when every
// step succeeded, 1 when a folder was skipped or a step failed.
int run(const std::string& root, std::ostream& err);

}  // namespace projectmover
