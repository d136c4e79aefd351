#pragma once
// Connects the node runs to the windows: the node dialogs of the form
// factory for the method nodes, the data-node set-up, and the password
// dialog of database nodes.
namespace execution {

void installExecutionGui();

}  // namespace execution
