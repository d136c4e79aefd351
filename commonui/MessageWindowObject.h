#pragma once
// The message window as an automation object: node objects, node-server
// programs and the node-run server get it (setMsgWindow, homeMessageBox1) and
// call its print members by name, from this process or another.
#include "platform/automation/Object.h"

class msgWndFrm;

namespace Module1 {

// The object that forwards to the process-wide message window; calls made
// after the window was unloaded do nothing.
automation::ObjectPtr msgWindowObject();

}  // namespace Module1
