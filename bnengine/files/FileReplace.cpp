/*
 * Writes to a temporary file and renames it over the target in commit, so the target path holds
 * either the old content or the complete new one. The first error is kept in error_ and makes
 * later writes and the commit do nothing.
 */
#include "bnengine/files/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace bn {

FileReplacement::FileReplacement(std::string path) : path_(std::move(path)) {
  std::vector<char> name(path_.begin(), path_.end());
  // mkostemp replaces the six X in place, hence the writable, null-terminated buffer.
  for (const char c : std::string_view(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  temp_ = name.data();
  // The new file keeps the old one's permissions (mkostemp makes it 0600).
  struct stat old {};
  const mode_t mode = ::stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : [] {
    // The umask can be read only by setting it, so it is put back at once; 022 gives a new file
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  if (::fchmod(fd_, mode) != 0) fail(errno);
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void FileReplacement::fail(int err) {
  // An err of 0 becomes EIO, since error_ must be nonzero for ok() to turn false.
  if (error_ == 0) error_ = err ? err : EIO;
}

void FileReplacement::write(std::string_view bytes) {
  while (ok() && !bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      return;
    }
    if (n == 0) {
      fail(ENOSPC);
      return;
    }
    // A write may take only part of the bytes; the loop continues with the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool FileReplacement::commit() {
  if (!ok()) return false;
  if (::fsync(fd_) != 0) fail(errno);
  const int fd = fd_;
  // Cleared before closing so that the destructor does not close the descriptor again.
  fd_ = -1;
  if (::close(fd) != 0 && error_ == 0) fail(errno);
  if (error_ != 0) return false;
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    fail(errno);
    return false;
  }
  committed_ = true;
  return true;
}

std::string FileReplacement::errorText() const { return error_ ? std::strerror(error_) : std::string(); }

}  // namespace bn
