// Checked writes on a disk that refuses them: the reason in the user's
// words, and what a failed write leaves behind.
#include "platform/FileWrite.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

TEST(FileWriteTest, EachRefusalIsToldInTheUsersWords) {
  const struct {
    int error;
    const char* reason;
  } cases[] = {
      {ENOSPC, "ディスクに空きがありません"}, {EDQUOT, "ディスクに空きがありません"},
      {EACCES, "書き込みの権限がありません"}, {EPERM, "書き込みの権限がありません"},
      {EROFS, "書き込みの権限がありません"},  {ENOENT, "フォルダがありません"},
      {ENOTDIR, "フォルダがありません"},      {EFBIG, "ファイルが大きすぎます"},
      {EIO, "エラー 5: Input/output error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::writeFailureReason(c.error), c.reason) << c.error;
    EXPECT_EQ(platform::writeFailureText("/d/結果.csv", c.error), std::string("/d/結果.csvに書き込めません(") + c.reason + ")");
  }
}

TEST(FileWriteTest, AFullDiskIsTheErrnoOfTheWriteAndOnlyARegularFileIsRemoved) {
  // /dev/full takes the open and refuses every byte.
  EXPECT_EQ(platform::writeWholeFile("/dev/full", "bytes"), ENOSPC);
  EXPECT_EQ(platform::writeWholeFile("/no/such/folder/f.txt", "bytes"), ENOENT);
  platform::removeFailedWrite("/dev/full");
  EXPECT_TRUE(fs::exists("/dev/full")) << "a device written through its path stays";
  const fs::path file = fs::path(testing::TempDir()) / "file-write-left.txt";
  std::ofstream(file) << "part";
  platform::removeFailedWrite(file.string());
  EXPECT_FALSE(fs::exists(file));
}

// A device in the place of a replaced file is written through, never
// replaced by a file of its name: the write's own answer is the outcome.
// (/dev/full only: a fault here must not take the machine's /dev/null.)
TEST(FileWriteTest, AReplacementOfADeviceWritesThroughIt) {
  EXPECT_EQ(platform::replaceWholeFile("/dev/full", "bytes"), ENOSPC);
  platform::FileReplacement out("/dev/full");
  out.write("more bytes");
  EXPECT_FALSE(out.commit());
  EXPECT_EQ(out.error(), ENOSPC);
  EXPECT_TRUE(fs::is_character_file("/dev/full")) << "the device stays a device";
  EXPECT_FALSE(fs::exists("/dev/full.new"));
}

std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// The replacement of a read-only file: the default keeps its permissions;
// kFreshMode gives it what a new file gets, even over a file left beside by
// a write cut short.
TEST(FileWriteTest, AReplacedFileKeepsItsModeOrTakesANewFilesMode) {
  const mode_t mask = ::umask(022);
  const fs::path file = fs::path(testing::TempDir()) / "file-write-mode.qdt";
  const struct {
    mode_t mode;
    mode_t expected;
  } cases[] = {{platform::FileReplacement::kKeepMode, 0444}, {platform::FileReplacement::kFreshMode, 0644}};
  for (const auto& c : cases) {
    fs::remove(file);
    std::ofstream(file) << "old";
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    std::ofstream(file.string() + ".new") << "left by a write cut short";
    fs::permissions(file.string() + ".new", fs::perms::owner_read | fs::perms::owner_write);
    platform::FileReplacement out(file.string(), c.mode);
    out.write("new");
    EXPECT_TRUE(out.commit()) << out.errorText();
    EXPECT_EQ(contentOf(file), "new");
    EXPECT_EQ(modeOf(file), c.expected) << std::oct << c.mode;
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
  }
  ::umask(mask);
  fs::remove(file);
}

// A rename that fails (a folder in the target's place) is told apart from
// the steps before it; the new file goes and the folder stays.
TEST(FileWriteTest, ARefusedRenameIsToldApartAndLeavesNothingBeside) {
  const fs::path folder = fs::path(testing::TempDir()) / "file-write-folder";
  fs::remove_all(folder);
  fs::create_directories(folder / "inside");
  {
    platform::FileReplacement out(folder.string(), platform::FileReplacement::kFreshMode);
    out.write("bytes");
    EXPECT_FALSE(out.commit());
    EXPECT_TRUE(out.renameFailed());
    EXPECT_NE(out.error(), 0);
  }
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_FALSE(fs::exists(folder.string() + ".new"));
  fs::remove_all(folder);

  platform::FileReplacement refused("/no/such/folder/f.qdt");
  refused.write("bytes");
  EXPECT_FALSE(refused.commit());
  EXPECT_FALSE(refused.renameFailed());
  EXPECT_EQ(refused.error(), ENOENT);
}

// The kernel's copy and the reads and writes that stand in where it refuses
// give the same bytes: a pipe or an appending file as the target, a source
// that ends early, a target that takes nothing.
TEST(FileWriteTest, BytesCopiedFromAFileAreTheSameWhereverTheKernelRefusesTheCopy) {
  std::string source;
  for (int i = 0; source.size() < 200000; ++i) source += std::to_string(i) + ",row\n";
  const fs::path dir = fs::path(testing::TempDir()) / "file-write-copy";
  fs::create_directories(dir);
  const fs::path from = dir / "from.txt";
  std::ofstream(from, std::ios::binary) << source;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(in, 0);
  const int64_t at = 7, n = 150000;  // past the 64 KB a read takes
  const std::string want = "head:" + source.substr(at, n);

  // Into a regular file, a file opened to append, and a pipe.
  for (const int flags : {O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND}) {
    const fs::path to = dir / "to.txt";
    const int out = ::open(to.c_str(), flags | O_CLOEXEC, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, "head:", 5), 5);
    EXPECT_EQ(platform::copyFileBytes(in, at, out, n), 0) << flags;
    ::close(out);
    EXPECT_TRUE(contentOf(to) == want) << flags << ": " << contentOf(to).size() << " bytes";
  }
  int pipeEnds[2];
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  ASSERT_GE(::fcntl(pipeEnds[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(want.size()));
  ASSERT_EQ(::write(pipeEnds[1], "head:", 5), 5);
  EXPECT_EQ(platform::copyFileBytes(in, at, pipeEnds[1], n), 0);
  ::close(pipeEnds[1]);
  std::string piped;
  char buffer[1 << 16];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) piped.append(buffer, static_cast<size_t>(got));
  ::close(pipeEnds[0]);
  EXPECT_TRUE(piped == want) << piped.size() << " bytes";

  // A source shorter than asked, and a target that refuses every byte.
  const int sink = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(sink, 0);
  EXPECT_EQ(platform::copyFileBytes(in, static_cast<int64_t>(source.size()) - 10, sink, 11), ENODATA);
  ::close(sink);
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  EXPECT_EQ(platform::copyFileBytes(in, 0, full, 100), ENOSPC);
  ::close(full);
  ::close(in);
  fs::remove_all(dir);
}

}  // namespace
