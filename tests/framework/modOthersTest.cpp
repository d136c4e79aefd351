/*
 * Checks text replacement, running a command to its end, and the reading of sysParameters.txt into
 * serverGlobals. The settings are read by line position from the user root folder, which the
 * fixture empties first. As the globals outlive a read, the tests set them to other values
 * beforehand to tell a restored default from an untouched one. formatNumber() then builds its
 * format from the decimals and the exponent flag just read.
 */
#include "framework/modOthers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "framework/ServerGlobals.h"
#include "platform/Encoding.h"

namespace fs = std::filesystem;

TEST(modOthers, ReplaceStringDoesNotRescanReplacements) {
  // Two separate matches each become "a". Searching the result again would find another "aa" and
  // end with a single "a".
  EXPECT_EQ(modOthers::replaceString("aaaa", "aa", "a"), "aa");
  EXPECT_EQ(modOthers::replaceString("abc", "", "x"), "abc");
  // The replacement contains the search text, so a search that went over it again would never end.
  EXPECT_EQ(modOthers::replaceString("a.b.c", ".", ".."), "a..b..c");
  EXPECT_EQ(modOthers::replaceString("ABab", "ab", "x"), "ABx");
  EXPECT_EQ(modOthers::replaceBackslash("a\\b\\", "/"), "a/b/");
}

TEST(modOthers, ShellAndWaitReturnsTheExitCode) {
  EXPECT_EQ(modOthers::shellAndWait("/bin/sh -c \"exit 4\"", 0), 4);
  // A program that cannot be started throws, so it cannot be mistaken for one that returned an
  // exit code.
  EXPECT_THROW(modOthers::shellAndWait("/no/such/program", 0), std::runtime_error);
}

// Starts each test without a parameter file; write() adds one where needed, one list entry to a
// line.
class SysParameters : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path dir = fs::current_path() / "user";
    fs::remove_all(dir);
    fs::create_directories(dir);
    serverGlobals::systemUserRoot = dir.string();
  }
  void write(const std::vector<std::string>& lines) {
    platform::writeTextLines(serverGlobals::systemUserRoot + "/sysParameters.txt", lines);
  }
};

TEST_F(SysParameters, NoFileGivesDefaultsAndFixedPointSixDecimals) {
  // Neither value is the default, so 6 decimals and 5 projects can only come from the reading.
  serverGlobals::numberDecimals = 2;
  serverGlobals::maxOpenProjects = 9;
  modOthers::readSysParameters();
  EXPECT_EQ(serverGlobals::maxWorkMemory, 100000000);
  EXPECT_EQ(serverGlobals::maxOpenProjects, 5);
  EXPECT_EQ(modOthers::formatNumber(), "%.6f");
}

TEST_F(SysParameters, ShortFileKeepsDefaultsAndLeavesTheFlags) {
  write({"200", "3", "1"});
  serverGlobals::dataViewOnTop = 0;
  serverGlobals::messageTimeStamp = 0;
  serverGlobals::messageMaxChars = 1;
  modOthers::readSysParameters();
  EXPECT_EQ(serverGlobals::maxWorkMemory, 200);
  EXPECT_EQ(serverGlobals::numberDecimals, 3);
  EXPECT_EQ(serverGlobals::numberFormatExponent, 1);
  // The file has no fourth line, yet the 1 set above is replaced by the default. The flags behave
  // differently: they are not touched by a file this short.
  EXPECT_EQ(serverGlobals::messageMaxChars, 10000);
  EXPECT_EQ(serverGlobals::maxOpenProjects, 5);
  EXPECT_EQ(serverGlobals::dataViewOnTop, 0);  // untouched
  EXPECT_EQ(serverGlobals::messageTimeStamp, 0);
  EXPECT_EQ(modOthers::formatNumber(), "%.3e");
}

TEST_F(SysParameters, FullFileAndAFlagsPartCutShort) {
  write({"300", "4", "0", "5000", "7", "/last/open", "/last/save", "0", "1", "1", "0", "0"});
  modOthers::readSysParameters();
  EXPECT_EQ(serverGlobals::messageMaxChars, 5000);
  EXPECT_EQ(serverGlobals::maxOpenProjects, 7);
  EXPECT_EQ(serverGlobals::dataViewOnTop, 0);
  EXPECT_EQ(serverGlobals::beepAtRunEnd, 1);
  EXPECT_EQ(serverGlobals::messageTimeStamp, 0);
  EXPECT_EQ(modOthers::formatNumber(), "%.4f");

  // A message limit above the 16-bit range, as the workbench's dialog
  // stores it, is read whole and the flags after it still are.
  write({"300", "4", "0", "50000", "7", "", "", "0", "1", "1", "0", "0"});
  modOthers::readSysParameters();
  EXPECT_EQ(serverGlobals::messageMaxChars, 50000);
  EXPECT_EQ(serverGlobals::maxOpenProjects, 7);
  EXPECT_EQ(serverGlobals::dataViewOnTop, 0);
  EXPECT_EQ(serverGlobals::messageLogOn, 1);

  // Lines 1 to 7 only: the flags go back to their defaults.
  write({"300", "4", "0", "5000", "7", "", ""});
  modOthers::readSysParameters();
  EXPECT_EQ(serverGlobals::dataViewOnTop, 1);
  // It was 1 after the full file, so the 0 shows that the default was really set again.
  EXPECT_EQ(serverGlobals::beepAtRunEnd, 0);
  EXPECT_EQ(serverGlobals::messageTimeStamp, 1);

  // A line that is no number ends the reading there.
  write({"300", "x", "1"});
  modOthers::readSysParameters();
  EXPECT_EQ(serverGlobals::maxWorkMemory, 300);
  EXPECT_EQ(serverGlobals::numberDecimals, 6);
  EXPECT_EQ(serverGlobals::numberFormatExponent, 0);
}
