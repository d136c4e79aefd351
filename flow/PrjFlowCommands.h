#pragma once
// The flow windows' members that the main window, its toolbars and its
// timers call (shell/FlowWindowCommands.h), answered by PrjFlow.
namespace shell {
class FlowWindowCommands;
}

namespace flow {

// The one object of the process.
shell::FlowWindowCommands& prjFlowCommands();
// Installs it in the shell and connects the main window's services of the
// projects and nodes: the message window, the active flow window, the
// progress window's state and the closing of every project at exit.
void installFlowWindowCommands();

}  // namespace flow
