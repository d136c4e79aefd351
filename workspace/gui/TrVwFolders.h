#pragma once
// The object browser's folder, editing and help commands as members of the
// tree menu, and the delete service of the workspace.

namespace workspace {

// Registers the commands among the browser's menu members and fills the
// workspace's delete service.
void installTreeCommands();

}  // namespace workspace
