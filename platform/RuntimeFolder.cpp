#include "platform/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/OwnedFolder.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr const char* kRuntimeVariable = "KBX_RUNTIME_DIR";
constexpr const char* kFolderPrefix = "kbx-";

// A folder owned by this user that no one else can enter.
bool isPrivateFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

struct RuntimeFolder {
  std::string path;
  pid_t owner = 0;  // the process that made it and removes it
  int lock = -1;    // the owner's lock, held for the process's life
};

RuntimeFolder& runtimeState() {
  static auto* r = new RuntimeFolder;  // outlives static objects
  return *r;
}

void removeRuntimeFolder() {
  RuntimeFolder& r = runtimeState();
  if (r.path.empty() || r.owner != ::getpid()) return;  // not in a forked child
  std::error_code ec;
  fs::remove_all(r.path, ec);
}

// Where this user's run-time folders are made: $XDG_RUNTIME_DIR when it is
// private, else the temp folder.
std::string runtimeBase() {
  if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x && isPrivateFolder(x)) return x;
  return tempFolder();
}

}  // namespace

std::string runtimeFolder() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  RuntimeFolder& r = runtimeState();
  if (!r.path.empty() && fs::is_directory(r.path)) return r.path;
  if (const char* handed = std::getenv(kRuntimeVariable); handed && *handed && isPrivateFolder(handed)) {
    r.path = handed;
    return r.path;
  }
  // Named after this process, and locked by it while it runs, so that a
  // later start can tell the folder of a killed process from a live one's.
  std::string templ = runtimeBase() + "/" + kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
  if (!::mkdtemp(templ.data())) return {};  // made with mode 0700
  const bool first = r.owner == 0;
  r.path = templ;
  r.owner = ::getpid();
  if (r.lock >= 0) ::close(r.lock);
  r.lock = lockOwnedFolder(r.path);
  ::setenv(kRuntimeVariable, r.path.c_str(), 1);
  if (first) std::atexit(removeRuntimeFolder);
  return r.path;
}

int removeOrphanRuntimeFolders() {
  int removed = removeOrphanFolders(runtimeBase(), kFolderPrefix, true);
  if (runtimeBase() != tempFolder()) removed += removeOrphanFolders(tempFolder(), kFolderPrefix, true);
  return removed;
}

}  // namespace platform
