#include "platform/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/FailureFrames.h"

namespace platform {
namespace {

// Reads in to its end, handing each piece to put (0 or an errno); 0 or the
// errno of the read or of the put that failed.
template <class Put>
int copyPieces(int in, Put&& put) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (const int error = put(std::string_view(buffer, static_cast<size_t>(n)))) return error;
  }
}

// Closes fd; the first error of the write and the close.
int closeAfter(int fd, int error) {
  if (::close(fd) != 0 && error == 0 && errno != EINTR) return errno;
  return error;
}

}  // namespace

int writeWholeFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  return closeAfter(fd, writeAll(fd, bytes));
}

int copyWholeFile(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  const int error = copyPieces(in, [out](std::string_view piece) { return writeAll(out, piece); });
  ::close(in);
  return closeAfter(out, error);
}

int replaceWithCopy(const std::string& from, const std::string& path, mode_t mode,
                    FileReplacement::Durability durability) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  FileReplacement out(path, mode, durability);
  const int error = copyPieces(in, [&out](std::string_view piece) {
    out.write(piece);
    return out.error();
  });
  ::close(in);
  if (error == 0) out.commit();
  return error ? error : out.error();
}

FileReplacement::FileReplacement(std::string path, mode_t mode, Durability durability)
    : path_(std::move(path)), durability_(durability) {
  struct stat target {};
  if (::stat(path_.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) {
    through_ = true;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) error_ = errno;
    return;
  }
  const std::string beside = path_ + ".new";
  // A link in its place is not followed; a folder there refuses the write.
  if (mode == kFreshMode) {
    // Made anew (a file left there by a write cut short goes first), so
    // that the system gives it 0666 less the umask.
    if (::unlink(beside.c_str()) != 0 && errno != ENOENT) {
      error_ = errno;
      return;
    }
    fd_ = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } else {
    fd_ = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  temp_ = beside;
  if (mode == kFreshMode) return;
  if (mode == kKeepMode) {
    struct stat old {};
    if (::stat(path_.c_str(), &old) == 0) {
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
  }
  if (::fchmod(fd_, mode) != 0) fail(errno);
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void FileReplacement::fail(int err) {
  if (error_ == 0) error_ = err ? err : EIO;
}

void FileReplacement::write(std::string_view bytes) {
  if (!ok()) return;
  if (const int error = writeAll(fd_, bytes)) {
    fail(error);
    return;
  }
  written_ += static_cast<off_t>(bytes.size());
  // The disk starts on what is written so far while the rest is made, so
  // that the sync at commit() waits for the last piece only.  It is a hint:
  // a refusal of it leaves the whole work, and any error, to that sync.
  constexpr off_t kWriteBackStep = 8 << 20;
  if (durability_ == Durability::Synced && !through_ && written_ - startedOut_ >= kWriteBackStep) {
    ::sync_file_range(fd_, startedOut_, written_ - startedOut_, SYNC_FILE_RANGE_WRITE);
    startedOut_ = written_;
  }
}

bool FileReplacement::commit() {
  if (!ok()) return false;
  if (durability_ == Durability::Synced && !through_)
    if (const int error = syncDescriptor(fd_)) fail(error);
  const int fd = std::exchange(fd_, -1);
  if (const int error = closeAfter(fd, error_)) fail(error);
  if (error_ != 0) return false;
  if (through_) return committed_ = true;
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    fail(errno);
    renameFailed_ = true;
    return false;
  }
  committed_ = true;
  return true;
}

std::string FileReplacement::errorText() const { return error_ ? std::strerror(error_) : std::string(); }

int replaceWholeFile(const std::string& path, std::string_view bytes, mode_t mode) {
  FileReplacement out(path, mode);
  out.write(bytes);
  out.commit();
  return out.error();
}

int syncToDisk(const std::string& path) {
  // A folder is opened for reading only; fsync needs no write access.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno;
  const int error = syncDescriptor(fd);
  ::close(fd);
  return error;
}

int syncDescriptor(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    // EINVAL: a file system that keeps nothing to sync (a pipe, a special
    // file system); there is nothing more to wait for.
    return errno == EINVAL ? 0 : errno;
  }
  return 0;
}

int writeAll(int fd, std::span<iovec> pieces) {
  size_t first = 0;
  while (first < pieces.size() && pieces[first].iov_len == 0) ++first;
  while (first < pieces.size()) {
    const int count = static_cast<int>(std::min<size_t>(pieces.size() - first, IOV_MAX));
    const ssize_t n = count == 1 ? ::write(fd, pieces[first].iov_base, pieces[first].iov_len)
                                 : ::writev(fd, pieces.data() + first, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    for (size_t left = static_cast<size_t>(n); left > 0;) {
      const size_t take = std::min(left, pieces[first].iov_len);
      pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + take;
      pieces[first].iov_len -= take;
      left -= take;
      if (pieces[first].iov_len == 0) ++first;
    }
    while (first < pieces.size() && pieces[first].iov_len == 0) ++first;
  }
  return 0;
}

int writeAll(int fd, std::string_view bytes) {
  iovec piece{const_cast<char*>(bytes.data()), bytes.size()};
  return writeAll(fd, std::span<iovec>(&piece, 1));
}

int64_t readAt(int fd, int64_t at, void* into, int64_t n) {
  char* p = static_cast<char*>(into);
  int64_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, p + done, static_cast<size_t>(n - done), static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool readAllAt(int fd, int64_t at, void* into, int64_t n) { return readAt(fd, at, into, n) == n; }

int copyFileBytes(int from, int64_t at, int to, int64_t n) {
  loff_t in = at;
  int64_t left = n;
  while (left > 0) {
    const ssize_t got = ::copy_file_range(from, &in, to, nullptr, static_cast<size_t>(left), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)) break;
    if (got < 0) return errno;
    if (got == 0) return ENODATA;
    left -= got;
  }
  // What the kernel would not copy goes through a buffer.
  char buffer[1 << 16];
  while (left > 0) {
    const int64_t got = readAt(from, in, buffer, std::min<int64_t>(left, sizeof buffer));
    if (got < 0) return errno;
    if (got == 0) return ENODATA;
    if (const int error = writeAll(to, std::string_view(buffer, static_cast<size_t>(got)))) return error;
    in += got;
    left -= got;
  }
  return 0;
}

void removeFailedWrite(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

std::string writeFailureReason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return frameText<Frame::NoSpace>();
    case EACCES:
    case EPERM:
    case EROFS:
      return frameText<Frame::NoPermission>();
    case ENOENT:
    case ENOTDIR:
      return frameText<Frame::NoFolder>();
    case EFBIG:
      return frameText<Frame::TooLarge>();
    default:
      return frameText<Frame::OtherError>(std::to_string(error), std::strerror(error));
  }
}

std::string writeFailureText(const std::string& path, int error) {
  return frameText<Frame::WriteRefused>(path, writeFailureReason(error));
}

}  // namespace platform
