/*
 * Exercises platform::getTempFileName: without a number it must create a new file each time, with
 * a fixed number it only builds the name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "platform/TempName.h"

namespace fs = std::filesystem;

TEST(TempName, UniqueCreatedFilesWithPrefixAndHex) {
  fs::create_directories("tmpdir");
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    std::string n = platform::getTempFileName("tmpdir", "kbxLong");
    ASSERT_FALSE(n.empty());
    EXPECT_TRUE(fs::exists(n)) << n;
    // Only the first three characters of the prefix survive: "kbxLong" gives names such as
    // kbx1F.tmp, with upper-case digits.
    EXPECT_TRUE(std::regex_match(fs::path(n).filename().string(),
                                 std::regex("kbx[0-9A-F]{1,4}\\.tmp")))
        << n;
    names.insert(n);
  }
  EXPECT_EQ(names.size(), 50u);
}

TEST(TempName, FixedNumberMakesNameOnlyAndMissingFolderFails) {
  fs::create_directories("tmpdir2");
  EXPECT_EQ(platform::getTempFileName("tmpdir2", "ab", 0x1F), "tmpdir2/ab1F.tmp");
  EXPECT_FALSE(fs::exists("tmpdir2/ab1F.tmp"));
  EXPECT_EQ(platform::getTempFileName("no/such/folder", "x"), "");
}
