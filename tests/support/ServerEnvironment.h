#pragma once
// A test that hosts plug-ins in its own process stands for the node-run
// server, whose environment holds the folders the workbench hands every
// program it starts (ROOTDIR, ROOTDIR_CMD).  The plug-ins read them there
// (each keeps its own copy of the platform library, so they cannot see this
// process's settings), so the host takes them on from the same routine
// that gives them to a started program.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ProgramFolders.h"

namespace testsupport {

inline void takeOnServerEnvironment() {
  constexpr const char* kNames[] = {"ROOTDIR", "ROOTDIR_CMD"};
  // What an earlier call took on is no part of what the workbench gives.
  for (const char* name : kNames) ::unsetenv(name);
  const std::vector<std::string> given = platform::childEnvironment();
  for (const char* name : kNames) {
    const std::string prefix = std::string(name) + "=";
    for (const std::string& entry : given)
      if (entry.compare(0, prefix.size(), prefix) == 0) ::setenv(name, entry.c_str() + prefix.size(), 1);
  }
}

}  // namespace testsupport
