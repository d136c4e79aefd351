// The module's utilities: message formatting, paths, number checks, string
// cutting, files, running a program and array bounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "netmodule/settings/FSOHelper.h"
#include "netmodule/settings/StringManager.h"
#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/modSafeArray.h"
#include "netmodule/settings/modUtility.h"
#include "platform/automation/Object.h"
#include "tests/support/ScratchFiles.h"

using namespace cvmodule;
namespace fs = std::filesystem;

// A text that cannot be built in full comes back empty, not cut short or half filled: this holds
// for a missing insert and for a text of 1,025 bytes, while 1,024 bytes still pass.
TEST(FormatMsg, FillsInsertsLineBreaksAndPercents) {
  struct Case {
    std::string templ;
    // The inserts count from 1 and may be used in another order or more than once: "%2-%1 100%%
    // %1" with a and b gives "b-a 100% a".
    std::vector<std::string> texts;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {loadResString(128), {"ログファイルサイズ"}, "ログファイルサイズ は正の整数値を入力してください"},
      {loadResString(123), {"net1"}, "プロジェクト net1 の内容は変更されています。\r\n変更を保存しますか？"},
      {"%2-%1 100%% %1", {"a", "b"}, "b-a 100% a"},
      {"%12!", std::vector<std::string>(12, "x"), "x!"},    // two digits make one insert
      {"line1\nline2 %1", {"z"}, "line1\nline2 z"},          // template line breaks stay
      {"%1 and %2", {"only one"}, ""},                       // a missing text
      {"%1", {std::string(1025, 'a')}, ""},                  // over 1,024 bytes
      {"%1", {std::string(1024, 'a')}, std::string(1024, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(modUtility::formatMsg(c.templ, c.texts), c.expected) << c.templ;
}

TEST(StringTable, MissingTextIsEmpty) {
  EXPECT_EQ(loadResString(151), "不正なパラメータが指定されました");
  // An unknown number gives an empty text, not an error, so the caller gets no other sign that the
  // text is absent.
  EXPECT_EQ(loadResString(99999), "");
}

TEST(Paths, KeepCaseAndAcceptBothSeparators) {
  // A folder that really exists, needed by the last case, where the files on disk decide whether a
  // backslash is a separator or part of the name.
  const std::string work = KBX_TEST_WORK_DIR;
  struct Case {
    // A path without an extension counts as a folder and gets a closing separator of its own kind,
    // yet its last part is still returned as the name: "/home/User/run" gives "/home/User/run/"
    // and "run".
    std::string path, folder, name, withoutExt, ext;
  };
  // Outer blanks are dropped for the folder and the name but kept by the two extension functions,
  // so "  /d/x.y.xml  " gives the name "x.y.xml" but the extension "xml  ". A bare "a.csv" comes
  // back as the folder, with an empty name.
  const std::vector<Case> cases = {
      {"C:\\Data\\run", "C:\\Data\\run\\", "run", "C:\\Data\\run", ""},
      {"C:\\Data\\a.csv", "C:\\Data\\", "a.csv", "C:\\Data\\a", "csv"},
      {"/home/User/Data/A.CSV", "/home/User/Data/", "A.CSV", "/home/User/Data/A", "CSV"},
      {"/home/User/run", "/home/User/run/", "run", "/home/User/run", ""},
      {"/data/", "/data/", "", "/data/", ""},
      {"  /d/x.y.xml  ", "/d/", "x.y.xml", "  /d/x.y", "xml  "},
      {"a.csv", "a.csv", "", "a", "csv"},
      {"D:", "D:/", "", "D:", ""},
      // A "\\" in a name of our own (its folder is there) is part of the name.
      {work + "/a\\b.csv", work + "/", "a\\b.csv", work + "/a\\b", "csv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modUtility::getFolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(modUtility::getFileNamePart(c.path), c.name) << c.path;
    EXPECT_EQ(modUtility::removeExtension(c.path), c.withoutExt) << c.path;
    EXPECT_EQ(modUtility::getExtension(c.path), c.ext) << c.path;
  }
}

TEST(Numbers, ValidNumberIntegerAndLimits) {
  struct Case {
    // An empty lower or upper means no limit on that side, and an empty kind asks for neither
    // integer nor decimal.
    std::string text, lower, upper, kind;
    bool valid;
  };
  // Both limits belong to the range: 1 and 10 pass for 1 to 10, while 0 and 11 fail. The kind
  // "int" looks at the writing as well as the value, so "3.0" is refused, but blanks around a
  // number are accepted.
  const std::vector<Case> cases = {
      {"3.0", "", "", "int", false}, {"10", "1", "10", "int", true}, {"1", "1", "10", "int", true},
      {"0", "1", "", "int", false},  {"11", "1", "10", "", false},   {"2.5", "1", "", "dbl", true},
      {"abc", "", "", "", false},    {"", "", "", "", false},        {" 7 ", "1", "", "int", true},
      {"-3", "", "0", "int", true},  {"1e3", "", "", "dbl", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(modUtility::isValidNumber(c.text, c.lower, c.upper, c.kind), c.valid) << c.text;

  EXPECT_TRUE(modUtility::isInteger("32767"));
  // The range is that of a 16-bit integer, so 32768 is refused although it is a whole number.
  EXPECT_FALSE(modUtility::isInteger("32768"));
  EXPECT_TRUE(modUtility::isInteger("-32768"));
  EXPECT_FALSE(modUtility::isInteger("x"));
  int32_t v = 5;
  // Changes the variable and also returns the new value; the next check covers the first of these.
  EXPECT_EQ(modUtility::addTo(v, 3), 8);
  EXPECT_EQ(v, 8);
  EXPECT_EQ(modUtility::maxLong(-1, 2), 2);
  EXPECT_EQ(modUtility::minLong(-1, 2), -1);
  EXPECT_EQ(modUtility::encloseStr("a", "\""), "\"a\"");
}

TEST(Numbers, PictureFormatKeepsThePointAndDropsTrailingZeros) {
  struct Case {
    double value;
    int decimals;
    std::string text;
  };
  // 0.125, -0.25 and 12.5 are exact in binary, so they are true ties and show that halves round
  // away from zero: 0.13, -0.3 and 13. The point stays even when no decimals are left.
  const std::vector<Case> cases = {
      {0.5, 4, "0.5"},   {1.0, 4, "1."},   {0.123456, 4, "0.1235"}, {0.6, 0, "1."},
      {0.123, 2, "0.12"}, {0.0, 3, "0."},  {0.00004, 4, "0."},      {0.125, 2, "0.13"},
      {-0.25, 1, "-0.3"}, {12.5, 0, "13."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(modUtility::formatPicture(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
}

TEST(StringManager, CutsAndCopies) {
  // The null characters are added by count because a literal given as a plain pointer would end at
  // the first one.
  std::string t = std::string("abc") + std::string(3, '\0');
  StringManager::trimRightToken(t, std::string(1, '\0'));
  EXPECT_EQ(t, "abc");

  struct Case {
    std::string text;
    // Without a separator each of the three functions returns the whole text. An empty answer, as
    // for the left part of ",x", therefore means that the separator was found at the edge.
    std::string afterFirst, leftOfLast, afterLast;
  };
  const std::vector<Case> cases = {
      {"a,b,c", "b,c", "a,b", "c"},
      {"abc", "abc", "abc", "abc"},  // no separator: unchanged
      {",x", "x", "", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StringManager::getRightOfFirst(c.text, ","), c.afterFirst) << c.text;
    EXPECT_EQ(StringManager::getLeftOfLast(c.text, ","), c.leftOfLast) << c.text;
    EXPECT_EQ(StringManager::getRightOfLast(c.text, ","), c.afterLast) << c.text;
  }
  std::string s = "key=value=x";
  // Works on the string itself and cuts at the first separator, so the second "=" plays no part.
  StringManager::cutBeforeFirst(s, "=");
  EXPECT_EQ(s, "key");

  // Separates the entries in a token list; the first entry of one list is replaced by the first of
  // the other, and so on.
  const std::string nul(1, '\0');
  EXPECT_EQ(StringManager::replaceTokens("/d/Run.qdt", "qdt", "csv"), "/d/Run.csv");
  // Both replacements happen in one pass. One after the other would turn "ab-ba" into "bb-bb" and
  // then "aa-aa" instead of swapping the letters.
  EXPECT_EQ(StringManager::replaceTokens("ab-ba", "a" + nul + "b", "b" + nul + "a"), "ba-ab");
  EXPECT_EQ(StringManager::replaceTokens("abc", "a" + nul + "b", "x"), "abc");  // unpaired lists
  EXPECT_EQ(StringManager::replaceTokens("abc", "", "x"), "abc");
}

TEST(Files, WriteCountAndRead) {
  const std::string dir = testsupport::freshFolder("files");
  const std::string f = dir + "/t.txt";
  // The last argument allows a new file to be made; without it a write to an absent path does
  // nothing and reports no error.
  modUtility::writeTextFile(f, "x", false);  // not made without create
  EXPECT_FALSE(modUtility::fileExists(f));
  EXPECT_EQ(modUtility::countLines(f), 0);
  modUtility::writeTextFile(f, "one\r\ntwo\r\nthree", true);
  EXPECT_EQ(modUtility::countLines(f), 3);  // a last line without an end counts
  // The file exists now, so it is written even without that permission, and the old three lines
  // are replaced rather than added to.
  modUtility::writeTextFile(f, "a\r\n", false);
  EXPECT_EQ(modUtility::countLines(f), 1);
  EXPECT_EQ(FSOHelper::readTextFile(f), "a\r\n");
  EXPECT_EQ(FSOHelper::readTextFile(dir + "/none.txt"), "");
  // Folders count as existing too, so a true answer does not promise a file that can be read.
  EXPECT_TRUE(modUtility::fileExists(dir));
  EXPECT_FALSE(modUtility::fileExists(""));
}

TEST(ShellAndWait, RunsInTheGivenFolderAndKeepsOurs) {
  // The blank in the folder name checks that the path reaches the child in one piece.
  const std::string dir = testsupport::freshFolder("shell run");
  const fs::path before = fs::current_path();
  // where.txt is a relative name, so it lands in dir only if the child was started there. A
  // non-zero answer means that the program was started; the absent program below gives 0.
  EXPECT_NE(modUtility::shellAndWait("/bin/sh", "-c \"pwd > where.txt\"", dir), 0);
  EXPECT_EQ(fs::current_path(), before);
  // The path is resolved first, since pwd may print a folder reached through a link under its real
  // name.
  EXPECT_EQ(testsupport::readFile(dir + "/where.txt"), fs::canonical(dir).string() + "\n");
  EXPECT_EQ(modUtility::shellAndWait("/no/such/program", "", dir), 0);
}

TEST(SafeArray, DimensionsAndBounds) {
  const automation::Variant none;
  // The second argument is the lower bound, so the three elements have the indexes 1 to 3 and not
  // 0 to 2.
  const automation::Variant oneD(automation::makeArray(std::vector<int32_t>{1, 2, 3}, 1));
  const StringArray2D empty;
  // First dimension 0 to 2, second 1 to 2, both ends included: three by two elements.
  StringArray2D pairs(0, 2, 1, 2);
  pairs.at(2, 2) = "v";
  EXPECT_EQ(pairs.at(2, 2), "v");
  // The second index is valid; 3 lies just above the first dimension's upper bound of 2.
  EXPECT_THROW(pairs.at(3, 1), automation::Error);

  EXPECT_EQ(modSafeArray::getArrayDims(none), 0);
  EXPECT_EQ(modSafeArray::getArrayDims(oneD), 1);
  EXPECT_EQ(modSafeArray::getArrayDims(empty), 0);
  EXPECT_EQ(modSafeArray::getArrayDims(pairs), 2);
  EXPECT_EQ(modSafeArray::getLowerBound(oneD, 1), 1);
  EXPECT_EQ(modSafeArray::getUpperBound(oneD, 1), 3);
  EXPECT_EQ(modSafeArray::getArrayCount(oneD, 1), 3);
  // A dimension the array does not have gives the bounds 0 and -1. A loop from lower to upper then
  // runs no times, and the count is -1 - 0 + 1 = 0.
  EXPECT_EQ(modSafeArray::getLowerBound(oneD, 2), 0);
  EXPECT_EQ(modSafeArray::getUpperBound(oneD, 2), -1);
  EXPECT_EQ(modSafeArray::getArrayCount(oneD, 2), 0);
  EXPECT_EQ(modSafeArray::getLowerBound(pairs, 2), 1);
  EXPECT_EQ(modSafeArray::getUpperBound(pairs, 1), 2);
  EXPECT_EQ(modSafeArray::getArrayCount(pairs, 1), 3);
  EXPECT_EQ(modSafeArray::getArrayCount(pairs, 2), 2);
  // An array made without bounds behaves like a missing dimension, so callers need no check of
  // their own before looping.
  EXPECT_EQ(modSafeArray::getArrayCount(empty, 1), 0);
  EXPECT_EQ(modSafeArray::getUpperBound(empty, 1), -1);
}
