// The common folder set-up and the shared file routines.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ScratchFiles.h"
#include "platform/Encoding.h"
#include "system/SystemInit.h"
#include "workspace/CommonFolder.h"
#include "workspace/FileRoutines.h"
#include "workspace/TreeBuilder.h"

using namespace workspace;
using testsupport::freshFolder;
using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

namespace {
// The template is the product's own 共通 folder, found through a path that the build must define, so
// the set-up is compared with the real catalogue files.
const std::string kTemplate = std::string(KBX_INSTALL_SOURCE) + "/共通";
}

TEST(CommonFolder, SetupMakesMarkerSubfoldersAndCatalogues) {
  const std::string folder = freshFolder("common");
  ASSERT_TRUE(setupCommonFolder(folder, kTemplate));
  EXPECT_TRUE(fs::is_regular_file(folder + "/aCommonFolder"));
  EXPECT_EQ(fs::file_size(folder + "/aCommonFolder"), 0u);
  // Going through kCommonSubfolders itself keeps the test in step with that list. The ASSERT ends
  // the test at the first missing file and names its subfolder, before two unread files could
  // compare as equal.
  for (const char* sub : kCommonSubfolders) {
    const std::string df = folder + "/" + sub + "/" + kDescriptionFile;
    ASSERT_TRUE(fs::is_regular_file(df)) << sub;
    EXPECT_EQ(readFile(df), readFile(kTemplate + "/" + sub + "/" + kDescriptionFile));
  }
  // A prepared folder keeps its own catalogue files; only the marker comes back.
  writeFile(folder + "/データ/" + kDescriptionFile, "own");
  fs::remove(folder + "/aCommonFolder");
  ASSERT_TRUE(setupCommonFolder(folder, kTemplate));
  EXPECT_EQ(readFile(folder + "/データ/" + kDescriptionFile), "own");
  EXPECT_TRUE(fs::exists(folder + "/aCommonFolder"));
}

TEST(CommonFolder, FailureStopsAndReportsFalse) {
  const std::string folder = freshFolder("common_fail");
  // The template path was not created, so set-up gets only part of the way: the marker and S-スクリプト
  // are made before the first failure, while スクリプト is not reached. This pins down both the order
  // of the steps and that nothing is rolled back.
  EXPECT_FALSE(setupCommonFolder(folder, folder + "/no-template"));
  EXPECT_TRUE(fs::exists(folder + "/aCommonFolder"));  // steps done stay done
  EXPECT_TRUE(fs::is_directory(folder + "/S-スクリプト"));
  EXPECT_FALSE(fs::exists(folder + "/スクリプト"));
  // Here the parent folder is missing as well, and set-up must answer false even though the
  // template is good.
  EXPECT_FALSE(setupCommonFolder(folder + "/missing/deeper", kTemplate));
}

TEST(CommonFolder, ChoosingTheMarkerChoosesItsFolder) {
  // The marker's name is recognised whatever its case. The next two checks add that backslashes
  // come back as slashes, and that a path ending in a slash, with no marker, only loses that
  // slash.
  EXPECT_EQ(commonFolderOfChoice("/srv/share/ACOMMONFOLDER"), "/srv/share");
  EXPECT_EQ(commonFolderOfChoice("\\srv\\share\\aCommonFolder"), "/srv/share");
  EXPECT_EQ(commonFolderOfChoice("/srv/share/"), "/srv/share");
}

TEST(FileRoutines, CopyByPatternsTakesPlaceholdersFromTheFallback) {
  const std::string root = freshFolder("patterns");
  fs::create_directories(root + "/src");
  fs::create_directories(root + "/dst");
  fs::create_directories(root + "/fallback");
  writeFile(root + "/src/a.qdt", "data a");
  writeFile(root + "/src/b.qdt", "");  // placeholder
  writeFile(root + "/src/c.txt", "text");
  writeFile(root + "/src/d.ifo", "info");
  writeFile(root + "/fallback/b.qdt", "data b");
  writeFile(root + "/dst/a.qdt", "old");
  // "*.QDT" takes a.qdt and b.qdt despite the different case, "?.txt" takes c.txt, and d.ifo fits
  // neither. Since src/b.qdt is empty, its content comes from the fallback folder, and the old
  // a.qdt in the destination is overwritten.
  copyFilesByPatterns(root + "/src", root + "/dst", {"*.QDT", "?.txt"}, root + "/fallback");
  EXPECT_EQ(readFile(root + "/dst/a.qdt"), "data a");
  EXPECT_EQ(readFile(root + "/dst/b.qdt"), "data b");
  EXPECT_EQ(readFile(root + "/dst/c.txt"), "text");
  EXPECT_FALSE(fs::exists(root + "/dst/d.ifo"));
}

TEST(FileRoutines, FindFilesRecursiveListsFilesBeforeSubfolders) {
  const std::string root = freshFolder("find");
  fs::create_directories(root + "/b/deep");
  fs::create_directories(root + "/a.csv");  // a folder is never added
  writeFile(root + "/z.csv", "");
  writeFile(root + "/b/deep/y.csv", "");
  writeFile(root + "/b/x.csv", "");
  writeFile(root + "/b/x.txt", "");
  // Starting with an entry shows that the results are appended and the caller's list is not
  // cleared.
  std::vector<std::string> found{"kept"};
  findFilesRecursive(root, "*.csv", found);
  // At each level the files come first: z.csv precedes everything in b, although plain path order
  // would put b first, and b/x.csv precedes b/deep/y.csv.
  EXPECT_EQ(found, (std::vector<std::string>{"kept", root + "/z.csv", root + "/b/x.csv", root + "/b/deep/y.csv"}));
}

TEST(FileRoutines, WildcardsAndFirstLines) {
  EXPECT_TRUE(matchesWildcard("天気.CSV", "*.csv"));
  EXPECT_TRUE(matchesWildcard("天.csv", "?.csv"));  // "?" is one character, not one byte
  EXPECT_FALSE(matchesWildcard("天気.csv", "?.csv"));
  EXPECT_TRUE(matchesWildcard("a.pr0", "*"));
  // A pattern has to cover the whole name, so the extra "x" after ".pr0" is enough to fail.
  EXPECT_FALSE(matchesWildcard("a.pr0x", "*.pr0"));
  const std::string root = freshFolder("firstline");
  writeFile(root + "/l.rf1", "C:\\data\\x.csv\r\nsecond\r\n");
  // The line end is cut off as a whole, including the carriage return, so the result can be used
  // directly as a path. A missing file gives an empty string instead of an error.
  EXPECT_EQ(readFirstLine(root + "/l.rf1"), "C:\\data\\x.csv");
  EXPECT_EQ(readFirstLine(root + "/none"), "");
}

TEST(FileRoutines, DebugLogIsWrittenOnlyWhileItExists) {
  const std::string root = freshFolder("debuglog");
  // The log path is state shared by the whole program, so it is set to a scratch file before the
  // first write. The file's existence is the switch: the first call leaves no file behind, and an
  // empty file made by hand turns logging on.
  initGS::debugMessageLog = root + "/debugMessageLog.txt";
  writeDebugMessageLog("nothing", true);
  EXPECT_FALSE(fs::exists(initGS::debugMessageLog));
  writeFile(initGS::debugMessageLog, "");
  writeDebugMessageLog("plain", false);
  struct Dump : DebugDumpable {
    void dumpToFile(std::vector<std::string>& lines) const override { lines.push_back("dumped"); }
  } dump;
  dumpObjectToDebugLog("with object", &dump);
  const auto lines = platform::readTextLines(initGS::debugMessageLog);
  ASSERT_TRUE(lines);
  // One line comes from the plain call and three from the dump: a time heading, the message and
  // the line the object adds. The heading is compared by its beginning only, because the time
  // differs on each run.
  ASSERT_EQ(lines->size(), 4u);
  EXPECT_EQ((*lines)[0], "plain");
  EXPECT_EQ((*lines)[1].rfind("=========== time = ", 0), 0u);
  EXPECT_EQ((*lines)[2], "with object");
  EXPECT_EQ((*lines)[3], "dumped");
}

TEST(FileRoutines, BothSidesCopiesWorkLocallyInStandAloneMode) {
  const std::string root = freshFolder("bothsides");
  fs::create_directories(root + "/src/sub");
  writeFile(root + "/src/sub/f.txt", "x");
  writeFile(root + "/file.txt", "y");
  // The destination folder does not exist beforehand; the copy has to create it together with its
  // subfolder.
  EXPECT_TRUE(copyFolderBothSides(root + "/src", root + "/dst"));
  EXPECT_EQ(readFile(root + "/dst/sub/f.txt"), "x");
  EXPECT_TRUE(copyFileBothSides(root + "/file.txt", root + "/copy.txt"));
  EXPECT_EQ(readFile(root + "/copy.txt"), "y");
  EXPECT_TRUE(copyFileBothSides(root + "/missing.txt", root + "/copy2.txt"));  // errors ignored
}
