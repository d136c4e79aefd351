#pragma once
// The program's one node-run server object: created when first needed, handed
// the program's folders, memory size and message window, its data store
// started; released with the run files and the data-store folder removed.
#include <functional>

#include "platform/automation/Object.h"

namespace modDLL {

// The connection; null until connectDllRunNode.  A node-server class may set
// it to the workbench's own object, which connectDllRunNode then keeps.
inline automation::ObjectPtr dllRunNode;

// The ProgIDs of the node-run server and of its client/server twin.
inline constexpr const char* kNodeRunProgId = "kbxDLLNode.kbxNodeRun";
inline constexpr const char* kClientNodeRunProgId = "clientKbxNodeRun.clnKbxNodeRun";

// Creates and configures the object unless one exists; every failing step
// is skipped.
void connectDllRunNode();
// Disconnects and drops the object, then empties systemTemp + "/ds" and
// removes the three run files.
void disconnectDllRunNode();

// A program with connection routines of its own (the workbench) installs
// them here; the progress window then calls those.
struct Routines {
  std::function<void()> connect;
  std::function<void()> disconnect;
};
Routines& routines();
void connect();     // the installed routine, else connectDllRunNode
void disconnect();  // the installed routine, else disconnectDllRunNode

}  // namespace modDLL
