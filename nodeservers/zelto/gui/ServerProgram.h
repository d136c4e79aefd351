#pragma once
// The main routine of an optimisation node-server program: the window
// toolkit, the message boxes and the shared windows set up, then the class
// served until the workbench ends the program.  A property window still on
// screen then keeps the program until it closes.
#include "platform/automation/Server.h"

namespace zelto {

int serveNodeProgram(int argc, char** argv, const automation::ClassEntry& entry);

}  // namespace zelto
