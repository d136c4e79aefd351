#include "platform/FileWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

int writeWholeFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int error = 0;
  for (size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<size_t>(n);
    else if (n < 0 && errno != EINTR) error = errno;
    else if (n == 0) error = EIO;
  }
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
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
  int error = 0;
  char buffer[1 << 16];
  while (error == 0) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    for (ssize_t done = 0; done < n && error == 0;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w > 0) done += w;
      else if (w < 0 && errno != EINTR) error = errno;
      else if (w == 0) error = EIO;
    }
  }
  ::close(in);
  if (::close(out) != 0 && error == 0 && errno != EINTR) error = errno;
  return error;
}

std::string writeFailureReason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "ディスクに空きがありません";
    case EACCES:
    case EPERM:
    case EROFS:
      return "書き込みの権限がありません";
    case ENOENT:
    case ENOTDIR:
      return "フォルダがありません";
    case EFBIG:
      return "ファイルが大きすぎます";
    default:
      return "エラー " + std::to_string(error) + ": " + std::strerror(error);
  }
}

std::string writeFailureText(const std::string& path, int error) {
  return path + "に書き込めません(" + writeFailureReason(error) + ")";
}

}  // namespace platform
