/*
 * Tells the folders of running processes from those left behind, by the process id in the name and
 * by a flock on the folder itself. An owner keeps the descriptor from lockOwnedFolder open while
 * it uses the folder. A later sweep reads the id from each entry's name and deletes the tree only
 * when ownedFolderIsOrphan agrees.
 */
#include "platform/OwnedFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/Process.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The process id in a name "<prefix><digits>" (or "<prefix><digits>-..."
// when suffixed); 0 when the name has another form.
long pidInName(const std::string& name, const std::string& prefix, bool suffixed) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  long pid = 0;
  size_t i = prefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    // Checked before the digit is added, so pid stays at or below 1000000009 and fits a pid_t.
    if (pid > 100000000) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  if (i == prefix.size()) return 0;
  // With prefix "run-" and suffixed, "run-12-a" gives 12, while "run-12" and "run-12-" give 0.
  if (suffixed ? i + 1 >= name.size() || name[i] != '-' : i != name.size()) return 0;
  return pid;
}

}  // namespace

int lockOwnedFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ownedFolderIsOrphan(const std::string& folder, long pid) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if (platform::process::isAlive(pid)) return false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // Only a lock taken proves that no process holds the folder (a file
  // system without locks proves nothing).
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

int removeOrphanFolders(const std::string& parent, const std::string& prefix, bool suffixed) {
  int removed = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(parent, ec)) {
    const std::string name = e.path().filename().string();
    const long pid = pidInName(name, prefix, suffixed);
    if (pid <= 0 || !ownedFolderIsOrphan(e.path().string(), pid)) continue;
    std::error_code ec2;
    // On an error remove_all returns the largest uintmax_t, which is above 0 too, so ec2 decides.
    if (fs::remove_all(e.path(), ec2) > 0 && !ec2) ++removed;
  }
  return removed;
}

}  // namespace platform
