/*
 * Asks the C library and the kernel for user, host and memory facts, with fallback values instead
 * of errors.
 */
#include "platform/SystemInfo.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

std::string userName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER"); u && *u) return u;
  return "user";
}

std::string hostName() {
  // The last byte stays zero, so a name that fills the buffer is still terminated.
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

MemoryStatus memoryStatus() {
  MemoryStatus m;
  struct sysinfo si {};
  if (::sysinfo(&si) == 0) {
    m.totalPhys = static_cast<uint64_t>(si.totalram) * si.mem_unit;
    m.availPhys = static_cast<uint64_t>(si.freeram + si.bufferram) * si.mem_unit;
    // With 8 GB in total and 2 GB available this gives 75.
    if (m.totalPhys > 0)
      m.memoryLoad = static_cast<uint32_t>(100 - (m.availPhys * 100 / m.totalPhys));
  }
  return m;
}

}  // namespace platform
