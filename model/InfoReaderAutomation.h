#pragma once
// The info-file reader as an automation class, so that add-on node objects,
// node servers and the network module call it late-bound by member name.
#include <memory>
#include <string>

#include "platform/automation/Dispatch.h"

class clsInfoReader;
class qelNode;

namespace infoReaderAutomation {

// The ProgIDs served in this process: the workbench's own class and the one
// by which the network module creates its reader.
inline constexpr const char* kProgId = "KBX.clsInfoReader";
inline constexpr const char* kNetworkProgId = "prjInfoFile.clsInfoReader";

// An object over a reader of its own.
automation::ObjectPtr newReaderObject();
// An object over the shared reader (handed on as the infoObject property).
automation::ObjectPtr sharedReaderObject();
// The same object, the shared reader first told the node's key, caption and
// memo (what an add-on node object is handed for its node).
automation::ObjectPtr sharedReaderObjectFor(const qelNode& node);
// Registers both ProgIDs (each creation makes a reader of its own).
void registerClasses();

}  // namespace infoReaderAutomation
