/*
 * Moves whole frames over a stream socket, where one send or read may carry only part of the data,
 * so both helpers loop until the full count has passed. A 300-byte payload travels as 305 bytes,
 * its 5-byte head first.
 */
#include "outside/kbxdynload/HostWire.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kbxdynload {
namespace {

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    // Without MSG_NOSIGNAL a peer that has gone would raise SIGPIPE instead of an error return.
    ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool readAll(int fd, char* p, size_t n) {
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    // Zero means the peer closed its end, even in mid-frame.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

bool sendFrame(int fd, FrameType type, const char* data, size_t size) {
  char head[5];
  head[0] = static_cast<char>(type);
  uint32_t n = static_cast<uint32_t>(size);
  std::memcpy(head + 1, &n, 4);
  return writeAll(fd, head, 5) && writeAll(fd, data, size);
}

bool sendFrame(int fd, FrameType type, const std::vector<char>& payload) {
  return sendFrame(fd, type, payload.data(), payload.size());
}

bool receiveFrame(int fd, FrameType& type, std::vector<char>& payload) {
  char head[5];
  if (!readAll(fd, head, 5)) return false;
  type = static_cast<FrameType>(head[0]);
  uint32_t n = 0;
  std::memcpy(&n, head + 1, 4);
  payload.resize(n);
  return readAll(fd, payload.data(), n);
}

}  // namespace kbxdynload
