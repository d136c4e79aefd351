#pragma once
// Facts about the machine and the user: logon name, host name, memory status.
#include <cstdint>
#include <string>

namespace platform {

// GetUserName: the logon name of the user running the program.
std::string userName();
// The host name (gethostname).
std::string hostName();

struct MemoryStatus {
  uint64_t totalPhys = 0;
  uint64_t availPhys = 0;
  uint32_t memoryLoad = 0;  // percent in use
};
MemoryStatus memoryStatus();

}  // namespace platform
