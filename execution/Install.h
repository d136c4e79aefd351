#pragma once
// Connects the node execution to the rest of the workbench: the node-run
// server connection (see NodeRunConnection.h), the run routines of the
// script and S-PLUS kinds (ScriptNodeRun.h) and the project's run-all.
namespace execution {

void install();

}  // namespace execution
