#pragma once
// Where the failure of a server program reaches the user.  A class served by
// a program is created by starting that program; when the program cannot
// start, ends before it answers, or never answers, createObject answers null
// (the caller's "cannot be created" branch) and the reporter is told, naming
// the program and what happened.  The workbench sets the reporter to its
// message window; without one nothing is told.
#include <functional>
#include <string>

namespace automation {

using ServerFailureReporter = std::function<void(const std::string& message)>;
// Sets the reporter; returns the previous one.
ServerFailureReporter setServerFailureReporter(ServerFailureReporter reporter);

}  // namespace automation
