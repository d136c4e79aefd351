// Checked writes on a disk that refuses them: the reason in the user's
// words, and what a failed write leaves behind.
#include "platform/FileWrite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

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

}  // namespace
