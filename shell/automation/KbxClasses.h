#pragma once
// The automation classes the workbench program serves: KBX.startKobixStudio,
// KBX.ApplicationForExternal, KBX.Profiler and KBX.kbxMsgBox.  A process
// started for one of them runs no interactive start-up; each creation gets a
// process of its own.
#include <vector>

#include "platform/automation/Server.h"

namespace kbxautomation {

std::vector<automation::ClassEntry> classes();
// The debug mode, the shared profiler and the services of the classes.
void install();

}  // namespace kbxautomation
