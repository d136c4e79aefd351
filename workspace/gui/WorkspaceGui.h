#pragma once
// Installs the workspace into the shell: the common-folder set-up and the
// tree rebuild of the start-up, the object browser window of the workbench
// windows, the opening of a project from the tree in a flow window, and the
// project services the tree answers (save as, new projects in the tree).
namespace workspace {

void installWorkspace();

}  // namespace workspace
