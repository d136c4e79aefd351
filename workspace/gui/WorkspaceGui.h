#pragma once
// Installs the workspace into the shell: the common-folder set-up and the
// tree rebuild of the start-up, the object browser window of the workbench
// windows, the opening of a project from the tree in a flow window, and the
// project services the tree answers (save as, new projects in the tree).
#include <functional>
#include <map>
#include <string>

namespace workspace {

class TrVw;

void installWorkspace();

// The object browser's members that the tree and common-area menus reach by
// name ("makeTree", and the tree commands as they are added).
std::map<std::string, std::function<void(TrVw&)>>& browserMenuMembers();

}  // namespace workspace
