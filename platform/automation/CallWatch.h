#pragma once
// A watch on the calls this process makes on objects of other processes.
#include <functional>
#include <string_view>

#include "platform/automation/Object.h"

namespace automation {

// Told of every call on an object of another process once it has returned
// or failed: the member's name, its arguments and the call's seconds (a
// benchmark splits a run into its steps with it).  None by default; set or
// cleared while no such call is open.  It must not throw.
using CallWatch = std::function<void(std::string_view name, const Args& args, double seconds)>;
void setCallWatch(CallWatch watch);

}  // namespace automation
