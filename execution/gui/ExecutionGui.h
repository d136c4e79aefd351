#pragma once
// Connects the node runs to the windows: the node dialogs of the form
// factory for the method nodes, the data-node set-up, and the password
// dialog of database nodes.
class PrgrssForm;

namespace execution {

void installExecutionGui();
// The progress window of the runs started outside a node dialog: the
// workbench's own, or one kept for a program without it.
PrgrssForm& runProgressWindow();

}  // namespace execution
