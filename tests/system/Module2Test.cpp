/*
 * Checks Module2: the package type file and the mode read from it, the product kind and version
 * taken from the settings, temporary and result files, string routines, and moves that replace
 * their target. Package tests build files with chosen bytes or let Module2 write one and read it
 * back. Settings and cached package type are process-wide, so the tests that depend on them set or
 * reset them first. The last tests use the shell fixture to catch help requests and messages and
 * to open flow windows.
 */
#include "system/Module2.h"

#include <filesystem>

#include "platform/Encoding.h"
#include "system/GUIConfig.h"
#include "system/OpenPrjFlows.h"
#include "system/SystemPaths.h"
#include "tests/system/SystemTestSupport.h"

namespace fs = std::filesystem;
using testsupport::freshFolder;
using testsupport::readFile;
using testsupport::writeFile;

namespace {
// Byte 0 carries the edition and byte 10 the mode; the rest is filler of value 1, so reading the
// mode from a wrong place would give stand-alone.
std::string packageFile(const std::string& dir, unsigned char edition, unsigned char mode) {
  std::string bytes(10000, '\1');
  bytes[0] = static_cast<char>(edition);
  bytes[10] = static_cast<char>(mode);
  std::string path = dir + "/package_type_info.bin";
  writeFile(path, bytes);
  return path;
}

// A settings object with the given title and version, read from a file.
std::unique_ptr<GUIConfig> configTitled(const std::string& title, const std::string& version) {
  std::vector<std::string> lines = {"h"};
  // The title is the fifth value and the version the eighth; GUIConfig tells them apart by
  // position, so the order must stay.
  for (std::string v : {"0", "0", "0", "0", title.c_str(), "h", "i", version.c_str(), "6",
                        "False", "True", "False", "True", "-", "データ"}) {
    lines.push_back("l");
    lines.push_back(v);
  }
  lines.push_back(GUIConfig::kMarkerLine);
  std::string dir = freshFolder("config_" + title);
  platform::writeTextLines(dir + "/sys_default_set.txt", lines);
  return std::make_unique<GUIConfig>(dir);
}
}  // namespace

// Only a mode byte of 0 gives false, for edition 1 as well as edition 2; 1 and 255 both mean
// stand-alone. A missing file or one too short to hold the byte also counts as stand-alone.
TEST(PackageType, FileDecidesTheModeWhateverTheEditionByte) {
  std::string dir = freshFolder("package");
  EXPECT_TRUE(Module2::standAloneFromFile(dir + "/package_type_info.bin"));  // no file
  EXPECT_TRUE(Module2::standAloneFromFile(packageFile(dir, 1, 1)));
  EXPECT_TRUE(Module2::standAloneFromFile(packageFile(dir, 2, 255)));
  EXPECT_FALSE(Module2::standAloneFromFile(packageFile(dir, 1, 0)));
  EXPECT_FALSE(Module2::standAloneFromFile(packageFile(dir, 2, 0)));
  writeFile(dir + "/short.bin", "\1\0\0");  // unreadable byte 11: stand-alone
  EXPECT_TRUE(Module2::standAloneFromFile(dir + "/short.bin"));
}

TEST(PackageType, BuildShipsNoFileSoTheProgramIsStandAlone) {
  Module2::resetPackageTypeCache();
  // States the precondition: if a file lay there, its mode byte would decide the next answer.
  EXPECT_FALSE(fs::exists(Module2::getPackageTypeFilePath()));
  EXPECT_TRUE(Module2::isStandAlone());
}

TEST(PackageType, WrittenFileReadsBack) {
  std::string path = freshFolder("write") + "/package_type_info.bin";
  // The old file is shorter than the new one, so the size check below shows that writing over it
  // gives the full 10000 bytes.
  writeFile(path, "old");
  ASSERT_TRUE(Module2::writePackageTypeFile(2, 0, path));
  std::string bytes = readFile(path);
  ASSERT_EQ(bytes.size(), 10000u);
  for (size_t i = 1; i < bytes.size(); ++i) {
    if (i != 10) {
      ASSERT_TRUE(bytes[i] == 0 || bytes[i] == 1) << i;
    }
  }
  // Both start with values other than the expected ones, so a reader that leaves them untouched
  // fails the test.
  int edition = 0;
  bool standAlone = true;
  ASSERT_TRUE(Module2::readPackageTypeFile(edition, standAlone, path));
  EXPECT_EQ(edition, 2);
  EXPECT_FALSE(standAlone);
}

// Without settings the kind is 1, the same as for a title other than ZELTO. The major version is
// the part before the dot: "7.01" gives 7.
TEST(PackageType, EditionFollowsTheApplicationTitle) {
  setTheGUIConfig(nullptr);
  EXPECT_EQ(Module2::getProductKind(), 1);
  setTheGUIConfig(configTitled("ZELTO", "6.06"));
  EXPECT_EQ(Module2::getProductKind(), 2);
  setTheGUIConfig(configTitled("Kobix Studio", "7.01"));
  EXPECT_EQ(Module2::getProductKind(), 1);
  EXPECT_EQ(Module2::getVersionMajor(), 7);
  setTheGUIConfig(nullptr);
}

// getTempFileName also creates the file, unlike Module1::makeUniqTempPath, which returns a path
// where nothing exists yet.
TEST(Module2, TempNamesAreUniqueAndCreated) {
  initGS::systemTemp = freshFolder("temp");
  std::string a = Module2::getTempFileName(), b = Module2::getTempFileName();
  EXPECT_NE(a, b);
  for (const auto& p : {a, b}) {
    EXPECT_TRUE(fs::is_regular_file(p)) << p;
    std::string name = fs::path(p).filename().string();
    EXPECT_EQ(name.front(), '0');
    EXPECT_EQ(fs::path(p).extension(), ".tmp");
    EXPECT_EQ(fs::path(p).parent_path(), fs::path(initGS::systemTemp));
  }
  // If the folder is missing, no file can be created and the name comes back empty.
  initGS::systemTemp = freshFolder("temp") + "/missing";
  EXPECT_EQ(Module2::getTempFileName(), "");
}

TEST(Module2, DeleteResultFilesKeepsAtrWithoutAdt) {
  std::string base = freshFolder("results") + "/qelNode1.out";
  for (const char* ext : {".qdt", ".sta", ".atr", ".ans", ".ifo"}) writeFile(base + ext, "x");
  Module2::deleteResultFiles(base);
  for (const char* ext : {".qdt", ".sta", ".ans"}) EXPECT_FALSE(fs::exists(base + ext)) << ext;
  EXPECT_TRUE(fs::exists(base + ".atr"));
  EXPECT_TRUE(fs::exists(base + ".ifo"));
  writeFile(base + ".adt", "x");
  Module2::deleteResultFiles(base);
  EXPECT_FALSE(fs::exists(base + ".adt"));
  EXPECT_FALSE(fs::exists(base + ".atr"));
}

// The left and right parts split at the first separator. Without one, the left part is the whole
// text and the right part is empty. Splitting keeps empty fields, so a trailing separator adds one
// and an empty text still gives one field.
TEST(Module2, StringRoutines) {
  EXPECT_EQ(Module2::leftOfChar("abc", ","), "abc");
  EXPECT_EQ(Module2::leftOfChar("a,b,c", ","), "a");
  EXPECT_EQ(Module2::rightOfChar("a,b,c", ","), "b,c");
  EXPECT_EQ(Module2::rightOfChar("abc", ","), "");
  EXPECT_EQ(Module2::firstTwoFields("a,b,c", ","), "a,b");
  EXPECT_EQ(Module2::firstTwoFields("a,b", ","), "a,b");
  EXPECT_TRUE(Module2::pathStartsWith("/u/p/x", "/u/p"));
  EXPECT_FALSE(Module2::pathStartsWith("/U/p/x", "/u/p"));
  EXPECT_FALSE(Module2::pathStartsWith("/u", "/u/p"));
  EXPECT_EQ(Module2::splitByComma("a,,b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Module2::splitByComma(""), (std::vector<std::string>{""}));
  EXPECT_EQ(Module2::splitByChar("a b ", ' '), (std::vector<std::string>{"a", "b", ""}));
  EXPECT_EQ(Module2::toBackslashPath(""), "0");
  EXPECT_EQ(Module2::toBackslashPath("/a/b"), "/a/b");  // "/" is this platform's separator
}

// The numbers are counted as decimal text, so they may exceed the signed 64-bit range. Leading
// zeros are dropped: "009" gives "10" and "100" gives "99". An empty text acts as zero, which is
// why decrementing "1" yields "".
TEST(Module2, NumberStringsBeyondTheIntegerRange) {
  struct Case { const char* in; const char* up; };
  for (auto c : {Case{"", "1"}, Case{"0", "1"}, Case{"009", "10"}, Case{"99", "100"},
                 Case{"12345678901234567890", "12345678901234567891"}})
    EXPECT_EQ(Module2::incrementNumberString(c.in), c.up) << c.in;
  for (auto c : {Case{"1", ""}, Case{"100", "99"}, Case{"10", "9"},
                 Case{"10000000000000000000", "9999999999999999999"}})
    EXPECT_EQ(Module2::decrementNumberString(c.in), c.up) << c.in;
}

TEST(Module2, ProjectFormatVersion) {
  std::string dir = freshFolder("version");
  // A folder without a version file counts as format 1.2.
  EXPECT_EQ(Module2::readVersionNumber(dir), "1.2");
  platform::writeTextLines(dir + "/" + Module2::getVersionNumberFileName(), {"2.2"});
  EXPECT_EQ(Module2::readVersionNumber(dir), "2.2");
}

TEST(Module2, MoveFolderOverReplacesTheTarget) {
  std::string dir = freshFolder("movefolder");
  fs::create_directories(dir + "/src/sub");
  writeFile(dir + "/src/sub/a.txt", "a");
  fs::create_directories(dir + "/dst");
  writeFile(dir + "/dst/old.txt", "old");
  // A write-protected file in the target must not stop the replacement.
  fs::permissions(dir + "/dst/old.txt", fs::perms::owner_read);
  Module2::moveFolderOver(dir + "/src", dir + "/dst");
  EXPECT_FALSE(fs::exists(dir + "/src"));
  EXPECT_EQ(readFile(dir + "/dst/sub/a.txt"), "a");
  // The target is replaced, not merged: what was there before is gone.
  EXPECT_FALSE(fs::exists(dir + "/dst/old.txt"));

  writeFile(dir + "/f1", "1");
  writeFile(dir + "/f2", "2");
  Module2::moveFileOver(dir + "/f1", dir + "/f2");
  EXPECT_EQ(readFile(dir + "/f2"), "1");
  EXPECT_FALSE(fs::exists(dir + "/f1"));
  EXPECT_NO_THROW(Module2::moveFileOver(dir + "/missing", dir + "/f2"));  // nothing to move
}

class Module2Windows : public testsupport::ShellFixture {};

// The caption picks the help context and the flag is passed on unchanged. An unknown caption gives
// a message and no help request, so the list stays at two entries.
TEST_F(Module2Windows, NodeHelpShowsTheDialogsContext) {
  std::vector<std::pair<int, bool>> shown;
  shellHooks::hooks().prtHelp = [&](int context, bool inFront) { shown.push_back({context, inFront}); };
  Module2::showNodeHelp("ソート", true);
  Module2::showNodeHelp("S-スクリプト", false);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], std::make_pair(507, true));
  EXPECT_EQ(shown[1], std::make_pair(2013, false));
  Module2::showNodeHelp("未知", true);
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(messages, (std::vector<std::string>{"HELPファイルが存在しません。"}));
}

TEST_F(Module2Windows, ResetFlowColorsReachesEveryOpenWindow) {
  PrjFlow* a = Module1::newPrjFlow();
  PrjFlow* b = Module1::newPrjFlow();
  Module2::resetFlowColors();
  EXPECT_EQ(a->colorResets, 1);
  EXPECT_EQ(b->colorResets, 1);
  // The list of open windows outlives the test, so both are taken off it here.
  Module1::closePrjFlow(a);
  Module1::closePrjFlow(b);
}
