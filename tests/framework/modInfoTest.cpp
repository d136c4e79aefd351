/*
 * Pins down the edge cases of modInfo's text and path helpers. Temporary files are made in
 * serverGlobals::systemTemp, so that has to be set first.
 */
#include "framework/modInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "framework/ServerGlobals.h"

namespace fs = std::filesystem;

TEST(modInfo, SplitCommaListKeepsEmptyFields) {
  using V = std::vector<std::string>;
  EXPECT_EQ(modInfo::splitCommaList("a,b,"), (V{"a", "b", ""}));
  EXPECT_EQ(modInfo::splitCommaList(""), (V{""}));
  // Three commas always make four fields, so positions in a list are kept even where a value is
  // empty.
  EXPECT_EQ(modInfo::splitCommaList(",x,,"), (V{"", "x", "", ""}));
}

TEST(modInfo, PathSeparators) {
  EXPECT_EQ(modInfo::replaceCharByBackslash("C:/a/b.txt", "/"), "C:\\a\\b.txt");
  EXPECT_EQ(modInfo::replaceCharByBackslash("a.b.c", ".x"), "a\\b\\c");  // first character of ch
  // An empty path becomes "0", not an empty string.
  EXPECT_EQ(modInfo::toBackslashPath(""), "0");
  EXPECT_EQ(modInfo::toBackslashPath("/u/temp/a.txt"), "/u/temp/a.txt");
}

TEST(modInfo, TempNamesAreUniqueFilesInTheTempFolder) {
  fs::path dir = fs::current_path() / "temp";
  fs::remove_all(dir);
  fs::create_directories(dir);
  serverGlobals::systemTemp = dir.string();
  std::string a = modInfo::getTempFileName(), b = modInfo::getTempFileName();
  EXPECT_NE(a, b);
  EXPECT_TRUE(fs::is_regular_file(a));
  EXPECT_TRUE(fs::is_regular_file(b));
  EXPECT_EQ(fs::path(a).filename().string().front(), '0');
  EXPECT_EQ(fs::path(a).extension(), ".tmp");
  // A folder that does not exist gives an empty name, not an exception.
  serverGlobals::systemTemp = (dir / "missing").string();
  EXPECT_EQ(modInfo::getTempFileName(), "");
}
