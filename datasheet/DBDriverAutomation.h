#pragma once
// DBDriver as an automation class of the workbench ("KBX.DBDriver"), so
// that automation clients call its members late-bound by name; out
// arguments are written back by reference.
#include "platform/automation/Dispatch.h"

namespace dbDriverAutomation {

inline constexpr const char* kProgId = "KBX.DBDriver";

automation::ObjectPtr newDriverObject();
void registerClass();

}  // namespace dbDriverAutomation
