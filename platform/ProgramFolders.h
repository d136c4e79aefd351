#pragma once
// The folders the system's programs work in: the user's root (ROOTDIR: its
// "temp/ds" holds the data sheets' paged rows) and the programs' folder
// (ROOTDIR_CMD).  The workbench knows them from its settings and hands them
// to every program it starts; a started program finds them in its
// environment and hands them on the same way.
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The workbench's folders, from its settings; empty leaves one unset.
void setProgramFolders(const std::string& userRoot, const std::string& commandFolder);

// The user's root of this process: the one set by setProgramFolders, else
// ROOTDIR of its environment; empty when neither is known.
std::string programRoot();
// The programs' folder: the one set by setProgramFolders, else ROOTDIR_CMD.
std::string programCommandFolder();

// The environment of a program this process starts, as "NAME=value"
// entries: this process's own, with ROOTDIR and ROOTDIR_CMD as above, and
// `extra` over it.
std::vector<std::string> childEnvironment(const std::vector<std::pair<std::string, std::string>>& extra = {});

}  // namespace platform
