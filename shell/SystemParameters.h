#pragma once
// The per-user system parameters that the shell utilities read.  They are
// loaded from sysParameters.txt at start-up and changed by the system
// parameter dialog; the values here are the defaults until then.
#include <cstdint>

namespace Module1 {

inline int32_t maxWorkMemory = 100000000;  // work memory handed to the node-run server
inline int32_t maxOpenProjects = 5;        // open flow windows at most; 0 = no limit

}  // namespace Module1
