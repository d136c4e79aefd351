// The one write loop, the one read loop and the one copy loop, against a
// call that is cut short by signals, takes part of what it is given, or
// fails: this program puts its own write, writev, pread and copy_file_range
// in place of the system's for one descriptor, which follow a script.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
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

// The reads and kernel copies from one real file follow a script of their
// own: a negative errno to fail with, else the most bytes the call may
// take before the system is asked for them.
int armedSource = -1;
std::vector<long> sourceScript;
size_t sourceStep = 0;

// The bytes the next call of the armed source may take (n when the script
// is used up), or -1 with errno set when the script fails it.
long sourceTake(size_t n) {
  const long most = sourceStep < sourceScript.size() ? sourceScript[sourceStep] : LONG_MAX;
  ++sourceStep;
  if (most < 0) {
    errno = static_cast<int>(-most);
    return -1;
  }
  return static_cast<long>(std::min<size_t>(n, static_cast<size_t>(most)));
}

}  // namespace

extern "C" ssize_t pread64(int fd, void* into, size_t n, off_t at) {
  if (fd == armedSource) {
    const long take = sourceTake(n);
    if (take < 0) return -1;
    n = static_cast<size_t>(take);
  }
  return ::syscall(SYS_pread64, fd, into, n, at);
}

extern "C" ssize_t pread(int fd, void* into, size_t n, off_t at) { return pread64(fd, into, n, at); }

extern "C" ssize_t copy_file_range(int in, off_t* inAt, int out, off_t* outAt, size_t n, unsigned flags) {
  if (in == armedSource) {
    const long take = sourceTake(n);
    if (take < 0) return -1;
    n = static_cast<size_t>(take);
  }
  return ::syscall(SYS_copy_file_range, in, inAt, out, outAt, n, flags);
}

namespace {

namespace fs = std::filesystem;

std::string numbered(size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += std::to_string(i) + ",";
  text.resize(bytes);
  return text;
}

// A file of `bytes` as the armed source, open for reading.
class ArmedSource {
 public:
  ArmedSource(const std::string& bytes, std::vector<long> calls) {
    path_ = fs::path(testing::TempDir()) / "read-loop-source";
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
    armedSource = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    sourceScript = std::move(calls);
    sourceStep = 0;
  }
  ~ArmedSource() {
    ::close(armedSource);
    armedSource = -1;
    fs::remove(path_);
  }
  int fd() const { return armedSource; }

 private:
  fs::path path_;
};

TEST(ReadLoopTest, ReadsCutShortGoOnAndOnlyTheFilesEndStopsThem) {
  const std::string file = numbered(5000);
  struct Case {
    const char* name;
    std::vector<long> calls;
    int64_t at, n;
    int64_t read;  // what readAt answers
    int error;     // errno where it answers -1
  };
  const Case cases[] = {
      {"in one read", {}, 10, 3000, 3000, 0},
      {"signals, more than any fixed number of tries", {-EINTR, -EINTR, -EINTR, -EINTR, -EINTR}, 0, 100, 100, 0},
      {"short reads go on from where they stopped", {1, 7, -EINTR, 300}, 17, 2000, 2000, 0},
      {"the file ends first", {}, 4990, 100, 10, 0},
      {"the file ends after short reads", {3, 2}, 4990, 100, 10, 0},
      {"at the end", {}, 5000, 10, 0, 0},
      {"nothing asked", {}, 0, 0, 0, 0},
      {"a read that fails", {5, -EIO}, 0, 100, -1, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedSource source(file, c.calls);
    std::string into(static_cast<size_t>(c.n), '\0');
    errno = 0;
    EXPECT_EQ(platform::readAt(source.fd(), c.at, into.data(), c.n), c.read);
    if (c.read < 0) {
      EXPECT_EQ(errno, c.error);
      continue;
    }
    EXPECT_EQ(into.substr(0, static_cast<size_t>(c.read)), file.substr(static_cast<size_t>(c.at), static_cast<size_t>(c.read)));
    sourceStep = 0;
    EXPECT_EQ(platform::readAllAt(source.fd(), c.at, into.data(), c.n), c.read == c.n);
  }
}

TEST(ReadLoopTest, KernelCopiesCutShortGoOnAndARefusedOneGoesThroughTheReadLoop) {
  const std::string file = numbered(200000);
  struct Case {
    const char* name;
    std::vector<long> calls;  // the kernel copies', then the reads'
    int64_t at, n;
    int error;  // what copyFileBytes answers
  };
  const Case cases[] = {
      {"in one copy", {}, 3, 150000, 0},
      {"signals and short copies", {-EINTR, 10, -EINTR, -EINTR, 1, 4000}, 3, 150000, 0},
      {"refused across file systems: read, with signals and short reads", {100, -EXDEV, -EINTR, 7, -EINTR, 1000}, 0,
       150000, 0},
      {"refused at once", {-EINVAL}, 5, 70000, 0},
      {"the source ends first", {}, 199990, 11, ENODATA},
      {"the source ends first after a refusal", {-EOPNOTSUPP, 3}, 199990, 11, ENODATA},
      {"a copy that fails", {50, -EIO}, 0, 1000, EIO},
      {"a read that fails after a refusal", {-EXDEV, 20, -EIO}, 0, 1000, EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArmedSource source(file, c.calls);
    const fs::path to = fs::path(testing::TempDir()) / "read-loop-target";
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, "head:", 5), 5);
    EXPECT_EQ(platform::copyFileBytes(source.fd(), c.at, out, c.n), c.error);
    ::close(out);
    std::ifstream in(to, std::ios::binary);
    const std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.error == 0) EXPECT_TRUE(copied == "head:" + file.substr(static_cast<size_t>(c.at), static_cast<size_t>(c.n)))
        << copied.size() << " bytes";
    // What was copied before a failure is the source's, from `at` on.
    else EXPECT_EQ(copied, "head:" + file.substr(static_cast<size_t>(c.at), copied.size() - 5));
    fs::remove(to);
  }
}

}  // namespace
