/*
 * Uses flock on small lock files to find out whether another process is running or holds some
 * state. previousInstance and holdInstance try for an exclusive lock to see whether they are
 * alone, then settle for a shared one that later processes run into. A lock lasts as long as its
 * descriptor stays open, so the descriptors are kept in maps, guarded by g_instanceMutex.
 */
#include "platform/Instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "platform/Paths.h"

namespace platform {
namespace {

struct Entry {
  int fd = -1;
  bool previous = false;
};

std::mutex g_instanceMutex;
std::map<std::string, Entry> g_entries;

int openLockFile(const std::string& appName) {
  std::error_code ec;
  std::filesystem::create_directories(userConfigFolder(), ec);
  std::string path = userConfigFolder() + "/" + appName + ".instance";
  // O_CLOEXEC keeps the descriptor out of programs started by exec, where a copy would hold the
  // lock after this process ends.
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

Entry& entryFor(const std::string& appName, bool ask) {
  auto it = g_entries.find(appName);
  // The first call for a name settles its entry; later ones get it back whatever they ask.
  if (it != g_entries.end()) return it->second;
  Entry e;
  e.fd = openLockFile(appName);
  if (e.fd >= 0) {
    // Nobody else holds the file when an exclusive lock can be had.
    if (ask) e.previous = ::flock(e.fd, LOCK_EX | LOCK_NB) != 0;
    ::flock(e.fd, LOCK_SH | LOCK_NB);
  }
  return g_entries[appName] = e;
}

}  // namespace

bool previousInstance(const std::string& appName) {
  std::lock_guard lock(g_instanceMutex);
  return entryFor(appName, true).previous;
}

void registerInstance(const std::string& appName) {
  std::lock_guard lock(g_instanceMutex);
  entryFor(appName, false);
}

bool holdInstance(const std::string& lockName) {
  std::lock_guard lock(g_instanceMutex);
  // Has to be looked up first: flock ties a lock to one opening of the file, so a second opening
  // here would be refused by this process's own lock.
  if (g_entries.count(lockName)) return true;
  const int fd = openLockFile(lockName);
  if (fd < 0) return true;  // no lock file: nobody can be seen either
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  ::flock(fd, LOCK_SH | LOCK_NB);
  g_entries[lockName] = Entry{fd, false};
  return true;
}

void releaseInstance(const std::string& lockName) {
  std::lock_guard lock(g_instanceMutex);
  auto it = g_entries.find(lockName);
  if (it == g_entries.end()) return;
  if (it->second.fd >= 0) ::close(it->second.fd);  // closing drops the lock
  g_entries.erase(it);
}

bool holdLockFile(const std::string& path) {
  std::lock_guard lock(g_instanceMutex);
  static std::map<std::string, int> held;
  if (held.count(path)) return true;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock file can be made (a read-only folder): nothing to refuse on
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // Stays open and exclusive; nothing here takes it out again.
  held[path] = fd;
  return true;
}

}  // namespace platform
