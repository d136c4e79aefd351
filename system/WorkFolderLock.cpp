/*
 * Marks a folder as in use by a shared flock on an open descriptor of the folder, which the check
 * detects by trying for an exclusive lock without waiting.
 */
#include "system/WorkFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace shell {

WorkFolderLock::WorkFolderLock(const std::string& folder) {
  // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the lock
  // beyond this process.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

WorkFolderLock::~WorkFolderLock() { release(); }

WorkFolderLock::WorkFolderLock(WorkFolderLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

WorkFolderLock& WorkFolderLock::operator=(WorkFolderLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void WorkFolderLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  fd_ = -1;
}

bool workFolderIsLocked(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Only EWOULDBLOCK means that there is a holder; a lock won here is dropped by the close below.
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace shell
