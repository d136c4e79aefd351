// The one write loop, against a write that is cut short by signals, takes
// part of what it is given, or fails: this program puts its own write and
// writev in place of the system's for one descriptor, which follow a script.
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/FileWrite.h"

namespace {

constexpr int kArmed = 1000;  // no real descriptor is written through the script
// Each call in turn: a negative errno to fail with, else the most bytes the
// call takes; once the script is used up every call takes all it is given.
std::vector<long> script;
size_t step = 0;
std::string taken;
int mostPieces = 0;

ssize_t scripted(const iovec* pieces, int count) {
  mostPieces = std::max(mostPieces, count);
  long most = step < script.size() ? script[step] : LONG_MAX;
  ++step;
  if (most < 0) {
    errno = static_cast<int>(-most);
    return -1;
  }
  ssize_t n = 0;
  for (int i = 0; i < count && most > 0; ++i) {
    const size_t take = std::min(pieces[i].iov_len, static_cast<size_t>(most));
    taken.append(static_cast<const char*>(pieces[i].iov_base), take);
    n += static_cast<ssize_t>(take);
    most -= static_cast<long>(take);
  }
  return n;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* bytes, size_t size) {
  if (fd != kArmed) return ::syscall(SYS_write, fd, bytes, size);
  const iovec piece{const_cast<void*>(bytes), size};
  return scripted(&piece, 1);
}

extern "C" ssize_t writev(int fd, const iovec* pieces, int count) {
  if (fd != kArmed) return ::syscall(SYS_writev, fd, pieces, count);
  if (count > IOV_MAX) {
    errno = EINVAL;
    return -1;
  }
  return scripted(pieces, count);
}

namespace {

void arm(std::vector<long> calls) {
  script = std::move(calls);
  step = 0;
  taken.clear();
  mostPieces = 0;
}

TEST(WriteAllTest, SignalsAndShortWritesAreGoneOnFromWhereTheyStopped) {
  struct Case {
    std::vector<long> calls;
    int error;            // what writeAll answers
    std::string written;  // what reached the descriptor
  };
  const std::string all = "abcdefghijklmnop";
  const Case cases[] = {
      {{}, 0, all},
      {{-EINTR, -EINTR, -EINTR, -EINTR}, 0, all},  // more signals than any fixed number of tries
      {{3, -EINTR, 1, 0}, ENOSPC, "abcd"},         // a write that takes nothing: the disk is full
      {{2, 5, -EINTR, 4}, 0, all},                 // short writes across the pieces' borders
      {{6, -EIO}, EIO, "abcdef"},
  };
  for (const Case& c : cases) {
    arm(c.calls);
    // Pieces of 3, 0, 5, 8 bytes: an empty one among them.
    std::string a = all.substr(0, 3), b, d = all.substr(3, 5), e = all.substr(8);
    std::vector<iovec> pieces{{a.data(), a.size()}, {b.data(), 0}, {d.data(), d.size()}, {e.data(), e.size()}};
    EXPECT_EQ(platform::writeAll(kArmed, pieces), c.error) << ::testing::PrintToString(c.calls);
    EXPECT_EQ(taken, c.written) << ::testing::PrintToString(c.calls);

    arm(c.calls);
    EXPECT_EQ(platform::writeAll(kArmed, std::string_view(all)), c.error) << ::testing::PrintToString(c.calls);
    EXPECT_EQ(taken, c.written) << ::testing::PrintToString(c.calls);
  }
}

TEST(WriteAllTest, MorePiecesThanOneCallTakesGoOutInTurn) {
  std::string bytes;
  for (int i = 0; i < 3 * IOV_MAX + 7; ++i) bytes += static_cast<char>('a' + i % 26);
  std::vector<iovec> pieces;
  for (char& ch : bytes) pieces.push_back({&ch, 1});
  arm({-EINTR, 100});
  EXPECT_EQ(platform::writeAll(kArmed, pieces), 0);
  EXPECT_EQ(taken, bytes);
  EXPECT_EQ(mostPieces, IOV_MAX);
}

}  // namespace
