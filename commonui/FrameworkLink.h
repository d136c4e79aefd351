#pragma once
// Hands the workbench's own values to the node-server framework modules it
// carries (progress window, external runs, command-line runner): the system
// folders, the working-memory size, the batch flag, the node-run server's
// window title, the message window and the debug log.  Called after the
// system initialisation and again when the system parameters change.
namespace Module1 {

void linkFramework();

}  // namespace Module1
