/*
 * Checks Module1's helpers for names and paths, memo text, numeric texts, temporary files, CSV
 * cells, the debug log and IPv4 addresses. Many tests walk a table of inputs and expected results
 * and print the input on failure. The name checks also compare the messages collected by the shell
 * fixture, since a refusal must tell the user why. File tests work in folders from freshFolder and
 * compare the resulting content, line endings included.
 */
#include "system/Module1Util.h"

#include <filesystem>

#include "platform/Encoding.h"
#include "system/SystemPaths.h"
#include "tests/system/SystemTestSupport.h"

namespace fs = std::filesystem;
using testsupport::freshFolder;
using testsupport::readFile;
using testsupport::writeFile;

class NameChecks : public testsupport::ShellFixture {};

// A refused name gives exactly one message even when several characters are forbidden. Which one
// is named depends on the character, not on its place: "a,b&c" reports the earlier comma, but
// a"b:c reports the later colon. A slash or backslash wins over &.
TEST_F(NameChecks, RefusedCharactersWithTheirMessages) {
  struct Case {
    std::string name;
    bool ok;
    std::string message;
  };
  const std::string slash = "「\\」または「/」が含まれている名前は使用できません。";
  for (const auto& c : std::vector<Case>{
           {"good name", true, ""},
           {"a&b", false, " & が含まれている名前は使用出来ません。"},
           {"a,b&c", false, " , が含まれている名前は使用出来ません。"},
           {"a\"b:c", false, " : が含まれている名前は使用出来ません。"},
           {"a/b", false, slash},
           {"a\\b&", false, slash}}) {
    // Messages pile up across calls, so each case starts from an empty list.
    messages.clear();
    EXPECT_EQ(Module1::checkName(c.name), c.ok) << c.name;
    if (c.ok) EXPECT_TRUE(messages.empty());
    else EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
  }
}

TEST_F(NameChecks, PathsRefuseDoubleBackslashButAllowSeparators) {
  EXPECT_TRUE(Module1::checkPathName("/home/u/p.pr0"));
  EXPECT_TRUE(Module1::checkPathName("a\\b"));
  EXPECT_TRUE(messages.empty());
  // The literal stands for two backslashes in a row; a single one, as in the case above, is
  // accepted.
  EXPECT_FALSE(Module1::checkPathName("a\\\\b"));
  EXPECT_EQ(messages, std::vector<std::string>{"「\\」が２つ続けて含まれているパスは使用できません。"});
  messages.clear();
  EXPECT_FALSE(Module1::checkPathName("/a/b&c"));
  EXPECT_EQ(messages, std::vector<std::string>{" & が含まれている名前は使用出来ません。"});
  std::string found;
  EXPECT_TRUE(Module1::hasNoForbiddenChar("abc", found));
  EXPECT_FALSE(Module1::hasNoForbiddenChar("a&b\"", found));
  // The quote is reported although & comes first in the text.
  EXPECT_EQ(found, "\"");
}

// Two adjacent break characters, alike or mixed in either order, make one dollar, and a single one
// at the very end is dropped. In "a\n\n\nb" the first two give one dollar and the third, followed
// by b, gives another: "a$$b".
TEST(Module1Text, MemoLineBreaksAndDollars) {
  struct Case { std::string in, out; };
  for (const auto& c : std::vector<Case>{{"a\r\nb", "a$b"}, {"a\n\nb", "a$b"},
                                         {"a\n", "a"}, {"a\r", "a"}, {"a\n\rb", "a$b"},
                                         {"a\r\rb", "a$b"}, {"a\n\n\nb", "a$$b"},
                                         {"a\r\n", "a$"}, {"ab", "ab"}})
    EXPECT_EQ(Module1::newLineToDollar(c.in), c.out) << c.in;
  EXPECT_EQ(Module1::dollarToNewLine("a$b$"), "a\r\nb\r\n");
  // The round trip holds because a dollar becomes CR LF, a pair that folds back into one dollar.
  EXPECT_EQ(Module1::newLineToDollar(Module1::dollarToNewLine("x$y")), "x$y");
}

// isLongString asks whether the text is a number within the long range, not whether it is whole,
// so 1.5 and 1e3 pass. 3000000000 lies above 2147483647 and passes as a double only. Surrounding
// blanks are accepted; thousands separators and an unfinished exponent are not.
TEST(Module1Text, NumericTexts) {
  struct Case { const char* text; bool isLong, isDouble; };
  for (auto c : {Case{"12", true, true}, Case{" -7 ", true, true}, Case{"1.5", true, true},
                 Case{"1e3", true, true}, Case{"3000000000", false, true},
                 Case{"abc", false, false}, Case{"", false, false}, Case{"1,000", false, false},
                 Case{".", false, false}, Case{"2e", false, false}}) {
    EXPECT_EQ(Module1::isLongString(c.text), c.isLong) << c.text;
    EXPECT_EQ(Module1::isDoubleString(c.text), c.isDouble) << c.text;
  }
}

TEST(Module1Files, UniqueTempPathsAndWritableFolders) {
  std::string dir = freshFolder("uniq");
  fs::path before = fs::current_path();
  EXPECT_EQ(Module1::makeUniqTempPath(dir + "/missing", "csv"), "");
  // The current folder belongs to the whole process, so a failed call must not leave it changed.
  EXPECT_EQ(fs::current_path(), before);
  std::string p = Module1::makeUniqTempPath(dir, "csv");
  EXPECT_EQ(fs::path(p).parent_path(), fs::path(dir));
  EXPECT_EQ(fs::path(p).extension(), ".csv");
  EXPECT_FALSE(fs::exists(p));  // not created
  std::string q = Module1::makeUniqTempPath(dir, "");
  EXPECT_EQ(fs::path(q).extension(), ".tmp");
  EXPECT_TRUE(Module1::canWriteFolder(dir));
  // The write test has to remove whatever it made, and neither path handed out above may have been
  // created.
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_FALSE(Module1::canWriteFolder(dir + "/missing"));
  EXPECT_EQ(Module1::getShortPath(dir), dir);
  EXPECT_EQ(Module1::getShortPath(dir + "/missing"), "");
}

TEST(Module1Files, OneLineFileIsReplaced) {
  std::string path = freshFolder("oneline") + "/f.txt";
  writeFile(path, "old\r\nlines\r\n");
  EXPECT_TRUE(Module1::writeOneLineFile(path, "新しい"));
  EXPECT_EQ(readFile(path), "新しい\r\n");
}

// Files go by extension regardless of case, as d.QDT shows, and a folder named like a temporary
// file goes with everything in it.
TEST(Module1Files, CleanTempFolderKeepsWhatRunsDoNotLeave) {
  initGS::systemTemp = freshFolder("clean");
  const std::string& t = initGS::systemTemp;
  for (const char* f : {"a.tmp", "b.qdt", "c.qModel", "d.QDT", "keep.txt"}) writeFile(t + "/" + f, "x");
  fs::create_directories(t + "/run.tmp/inner");
  fs::create_directories(t + "/keepdir");
  Module1::cleanTempFolder();
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(t)) left.push_back(e.path().filename().string());
  // directory_iterator gives no particular order, so the names are sorted before they are
  // compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"keep.txt", "keepdir"}));
}

using TrimCsv = testsupport::ShellFixture;

// Blanks and tabs are cut from both ends of each cell. A table with three columns is refused and
// its file stays as it was.
TEST_F(TrimCsv, TrimsTwoColumnTablesOnly) {
  std::string dir = freshFolder("trimcsv");
  writeFile(dir + "/two.csv", " a \t, b\r\n\tc,d \r\n");
  EXPECT_TRUE(Module1::trimCsvCells(dir + "/two.csv"));
  EXPECT_EQ(readFile(dir + "/two.csv"), "a,b\r\nc,d\r\n");
  writeFile(dir + "/three.csv", "a,b,c\r\n");
  EXPECT_FALSE(Module1::trimCsvCells(dir + "/three.csv"));
  EXPECT_EQ(readFile(dir + "/three.csv"), "a,b,c\r\n");
  EXPECT_FALSE(Module1::trimCsvCells(dir + "/missing.csv"));
  // An empty line is kept as it is; the rows after it are trimmed too.
  writeFile(dir + "/gap.csv", "a ,b\r\n\r\n c, d\r\n");
  EXPECT_TRUE(Module1::trimCsvCells(dir + "/gap.csv"));
  EXPECT_EQ(readFile(dir + "/gap.csv"), "a,b\r\n\r\nc,d\r\n");
}

// Each entry is written as its text, CR LF and an empty line. An empty text writes nothing at all,
// so the file holds two entries after three calls.
TEST(Module1DebugLog, AppendsTextAndAnEmptyLine) {
  std::string path = freshFolder("debuglog") + "/debug.txt";
  Module1::setDebugLogPath("");
  Module1::appendDebugLog("ignored without a path");
  Module1::setDebugLogPath(path);
  Module1::appendDebugLog("first");
  Module1::appendDebugLog("");
  Module1::appendDebugLog("second");
  EXPECT_EQ(readFile(path), "first\r\n\r\nsecond\r\n\r\n");
  // The log path now runs through an existing regular file, so it cannot be opened; logging must
  // swallow that error.
  Module1::setDebugLogPath(path + "/not/a/folder");
  Module1::appendDebugLog("error ignored");
  Module1::setDebugLogPath("");
}

TEST(Module1Address, DottedFormAndHexDigits) {
  // The lowest byte comes first: 0x0100007F splits into 7F, 00, 00, 01, which is 127.0.0.1.
  EXPECT_EQ(Module1::formatIPv4(0x0100007Fu), "127.0.0.1");
  EXPECT_EQ(Module1::formatIPv4(0xFFFFFFFFu), "255.255.255.255");
  EXPECT_EQ(Module1::hexToLong("ff"), 255);
  EXPECT_EQ(Module1::hexToLong("1A"), 26);
  // 1 * 16 + 16 = 32, so a bad digit changes the value instead of being reported.
  EXPECT_EQ(Module1::hexToLong("1g"), 32);  // a foreign character counts as 16
  std::string host, address;
  ASSERT_TRUE(Module1::resolveHostAddress("localhost", host, address));
  EXPECT_EQ(address, "127.0.0.1");
}

TEST(Module1Captions, FixedTexts) {
  EXPECT_EQ(Module1::getModuleInputCaption(), "外部からの入力");
  EXPECT_EQ(Module1::getModuleOutputCaption(), "外部への出力");
  EXPECT_EQ(Module1::getSystemVersionNumber(), "2.2");
}
