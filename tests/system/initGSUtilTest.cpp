/*
 * Runs the initGS helpers for files, folders, strings, shell commands and node data and checks
 * both their results and what they log. The tests that touch the disk work on real files in a
 * folder named for the test. Those built on the fixture can read debugLines, where a successful
 * file operation must leave nothing and a failed one its block of lines, and can use host to
 * redirect a path. The string tests need none of this and use plain TEST.
 */
#include "system/initGSUtil.h"

#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "system/NodeKinds.h"
#include "tests/system/SystemTestSupport.h"

namespace fs = std::filesystem;
using testsupport::freshFolder;
using testsupport::readFile;
using testsupport::writeFile;

class InitGS : public testsupport::ShellFixture {};

TEST_F(InitGS, FileOperationsReplaceReadOnlyTargets) {
  std::string dir = freshFolder("fileops");
  writeFile(dir + "/a", "A");
  writeFile(dir + "/b", "B");
  // With only the read bit left, an ordinary user cannot open the target for writing, so the copy
  // must get past the file mode.
  fs::permissions(dir + "/b", fs::perms::owner_read);
  EXPECT_TRUE(initGS::myCopyFile(dir + "/a", dir + "/b"));
  EXPECT_EQ(readFile(dir + "/b"), "A");

  writeFile(dir + "/c", "C");
  EXPECT_TRUE(initGS::myMoveFile(dir + "/c", dir + "/b"));
  EXPECT_EQ(readFile(dir + "/b"), "C");
  EXPECT_FALSE(fs::exists(dir + "/c"));

  fs::permissions(dir + "/b", fs::perms::owner_read);
  EXPECT_TRUE(initGS::myDeleteFile(dir + "/b"));
  EXPECT_FALSE(fs::exists(dir + "/b"));
  // Deleting a file that is not there counts as success and logs nothing.
  EXPECT_TRUE(initGS::myDeleteFile(dir + "/never"));
  EXPECT_TRUE(debugLines.empty());
}

TEST_F(InitGS, FailedCopyLogsItsFiveDebugLines) {
  std::string dir = freshFolder("failcopy");
  EXPECT_FALSE(initGS::myCopyFile(dir + "/missing", dir + "/x"));
  ASSERT_EQ(debugLines.size(), 5u);
  EXPECT_EQ(debugLines[0], "Error: myCopyFile");
  EXPECT_EQ(debugLines[2], "  srcF =" + dir + "/missing");
  EXPECT_EQ(debugLines[3], "  destF=" + dir + "/x");
  EXPECT_EQ(debugLines[4], "====================");
  // Without this the move's lines would be added to the copy's and the count would be 10.
  debugLines.clear();
  EXPECT_FALSE(initGS::myMoveFile(dir + "/missing", dir + "/x"));
  ASSERT_EQ(debugLines.size(), 5u);
  EXPECT_EQ(debugLines[2], "  srcFile=" + dir + "/missing");
}

TEST_F(InitGS, FoldersAreDeletedAndMovedWithReadOnlyContent) {
  std::string dir = freshFolder("folders");
  fs::create_directories(dir + "/f/sub");
  writeFile(dir + "/f/sub/ro", "x");
  fs::permissions(dir + "/f/sub/ro", fs::perms::owner_read);
  // A folder without its write bit does not let an ordinary user remove its entries; the execute
  // bit stays so it can still be entered.
  fs::permissions(dir + "/f/sub", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_directories(dir + "/g");
  writeFile(dir + "/g/old", "old");
  // The target folder is replaced, not merged: sub ends up directly under g and the old file is
  // gone.
  EXPECT_TRUE(initGS::myMoveFolder(dir + "/f", dir + "/g"));
  EXPECT_FALSE(fs::exists(dir + "/f"));
  EXPECT_TRUE(fs::exists(dir + "/g/sub/ro"));
  EXPECT_FALSE(fs::exists(dir + "/g/old"));
  EXPECT_TRUE(initGS::myDeleteFolder(dir + "/g"));
  EXPECT_FALSE(fs::exists(dir + "/g"));
  EXPECT_TRUE(debugLines.empty());
}

TEST(InitGSStrings, SplitCsvLineGrowsBeyondHundredItems) {
  std::string line = "x";
  for (int i = 1; i <= 100; ++i) line += "," + std::to_string(i);
  int count = 0;
  std::vector<std::string> items;
  initGS::splitCsvLine(count, items, line);
  // "x" and the numbers 1 to 100 make 101 items. They are stored from index 1, so the last is
  // items[101].
  ASSERT_EQ(count, 101);
  EXPECT_EQ(items[1], "x");
  EXPECT_EQ(items[101], "100");
  // The vector still holds the long line's items. Two commas give three items, the last two empty.
  initGS::splitCsvLine(count, items, "a,,");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(items[2], "");
}

TEST(InitGSStrings, ConversionsAndLists) {
  EXPECT_EQ(initGS::replaceBackslash("a\\b\\c", "/"), "a/b/c");
  EXPECT_EQ(initGS::replaceWithBackslash("a/b/c", '/'), "a\\b\\c");
  EXPECT_EQ(initGS::appendCsvItem(false, "", "a"), "a");
  EXPECT_EQ(initGS::appendCsvItem(true, "a", "b"), "a,b");
  // Each $ gets the prefix d, each quote a backslash, and the CR LF is dropped while the space
  // after it stays.
  EXPECT_EQ(initGS::toSColumnFormula("$age > \"3\"\r\n & $w", "d"),
            "d$age > \\\"3\\\" & d$w");
  EXPECT_TRUE(nodekind::isAddOnKind(64));
  EXPECT_TRUE(nodekind::isAddOnKind(65));
  EXPECT_FALSE(nodekind::isAddOnKind(58));
}

TEST_F(InitGS, ShellAndWaitWaitsAndReportsAFailedStart) {
  std::string dir = freshFolder("shell");
  EXPECT_EQ(initGS::shellAndWait("/bin/sh -c \"echo done > '" + dir + "/out'; exit 3\""), 3);
  EXPECT_EQ(readFile(dir + "/out"), "done\n");
  EXPECT_THROW(initGS::shellAndWait(dir + "/no-such-program"), std::runtime_error);
}

TEST_F(InitGS, ComparesNodeNamesInOrder) {
  qelNode node;
  node.inputs = {"in1", "in2"};
  node.outputs = {"out"};
  // Both flags start true, so the call with a null node has to clear them itself.
  bool inDiffer = true, outDiffer = true;
  initGS::compareNodeIONames(nullptr, inDiffer, outDiffer, {}, {});
  EXPECT_FALSE(inDiffer);
  EXPECT_FALSE(outDiffer);
  initGS::compareNodeIONames(&node, inDiffer, outDiffer, {"in1", "in2"}, {"other"});
  EXPECT_FALSE(inDiffer);
  EXPECT_TRUE(outDiffer);
  // The same names in swapped order count as different.
  initGS::compareNodeIONames(&node, inDiffer, outDiffer, {"in2", "in1"}, {"out"});
  EXPECT_TRUE(inDiffer);
  EXPECT_FALSE(outDiffer);
}

TEST_F(InitGS, ModifiedTimeAndDataFileUpdates) {
  std::string dir = freshFolder("mtime");
  std::string file = dir + "/data.csv";
  writeFile(file, "x");
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 3;
  tm.tm_sec = 7;
  // Letting mktime work out daylight saving keeps the local hour at 9.
  tm.tm_isdst = -1;
  utimbuf times{std::mktime(&tm), std::mktime(&tm)};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
  std::string upTime;
  EXPECT_EQ(initGS::getFileModifiedTime(file, upTime), 0);
  EXPECT_EQ(upTime, "1/5/2024 09:03:07");
  EXPECT_EQ(initGS::getFileModifiedTime(dir + "/none", upTime), 1);

  qelNode node;
  PrjFlow flow;
  // The new node holds no matching time yet, so the file counts as updated and its time is stored;
  // the next call finds them equal.
  EXPECT_TRUE(initGS::checkDataFileUpdated(file, &node, &flow));
  EXPECT_EQ(node.upTime, "1/5/2024 09:03:07");
  EXPECT_FALSE(initGS::checkDataFileUpdated(file, &node, &flow));  // unchanged
  EXPECT_FALSE(initGS::checkDataFileUpdated(dir + "/none", &node, &flow));

  // A placeholder in the work folder is resolved before its time is read.
  std::string real = dir + "/real.csv";
  writeFile(real, "y");
  // data.csv keeps its 2024 time, already stored in the node, so only the time of real.csv can
  // make the next check true.
  host.resolved[file] = real;
  EXPECT_TRUE(initGS::checkDataFileUpdated(file, &node, &flow));
  std::string realTime;
  initGS::getFileModifiedTime(real, realTime);
  EXPECT_EQ(node.upTime, realTime);
}
