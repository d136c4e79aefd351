/*
 * Builds temp file names from a folder, a prefix and a 16-bit number, and claims a name by
 * creating its file when the caller gives no number.
 */
#include "platform/TempName.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "platform/Paths.h"

namespace platform {

namespace {
std::string makeName(const std::string& folder, const std::string& prefix, unsigned n) {
  char hex[16];
  // Cut to 16 bits: 0x12345 gives "2345".
  std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir + prefix.substr(0, 3) + hex + ".tmp";
}
}  // namespace

std::string getTempFileName(const std::string& folder, const std::string& prefix,
                            unsigned unique) {
  if (!folderExists(folder)) return {};
  if (unique != 0) return makeName(folder, prefix, unique);
  static std::atomic<unsigned> counter{0};
  // Clock, call count and process id spread the starting points of calls made close together.
  unsigned start = static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() / 1000) +
      counter.fetch_add(1) + static_cast<unsigned>(getpid());
  for (unsigned i = 0; i < 0x10000; ++i) {
    unsigned n = (start + i) & 0xFFFFu;
    // 0 is the caller's sign for "draw a number", so it is not handed out.
    if (n == 0) continue;
    std::string name = makeName(folder, prefix, n);
    // O_EXCL makes the choice atomic between processes.
    int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
  }
  // Any failure to open moves on to the next number, so this is reached after all of them.
  return {};
}

}  // namespace platform
