#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/FileNames.h"
#include "platform/SplitAt.h"
#include "platform/TextCase.h"

using namespace platform;

// Extensions as std::filesystem reads them and as the Windows shell reads
// them differ only for a name that starts with its only dot.
TEST(FileNames, ExtensionsLoweredByEitherRule) {
  struct Case {
    const char* path;
    const char* extension;  // lowerExtension
    const char* afterDot;   // lowerExtensionAfterLastDot
  };
  const Case cases[] = {
      {"/w/売上.QDT", "qdt", "qdt"},      {"C:/w/a.b.Csv", "csv", "csv"}, {"/w/.PR0", "", "pr0"},
      {"/w/dir.ext/name", "", ""},       {"/w/name.", "", ""},           {"name", "", ""},
      {"/w/データ.ＣＳＶ", "ＣＳＶ", "ＣＳＶ"},  // full-width letters are not ASCII: unchanged
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowerExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(lowerExtensionAfterLastDot(c.path), c.afterDot) << c.path;
  }
}

TEST(FileNames, DirectlyInAFolderIgnoringAsciiCase) {
  struct Case {
    const char* path;
    const char* folder;
    bool in;
  };
  const Case cases[] = {
      {"/u/Temp/a.qdt", "/u/temp", true},     {"/u/temp/x/../b.qdt", "/u/temp", true},
      {"/u/temp/sub/a.qdt", "/u/temp", false}, {"/u/temp", "/u/temp", false},
      {"/u/temp2/a.qdt", "/u/temp", false},    {"a.qdt", "", false},
      {"", "/u/temp", false},                  {"/u/一時/a.qdt", "/u/一時", true},
      {"/u/temp/c.qdt", "/u/temp/", true},
  };
  for (const Case& c : cases) EXPECT_EQ(isDirectlyIn(c.path, c.folder), c.in) << c.path << " in " << c.folder;
}

TEST(TextCase, OnlyAsciiLettersFold) {
  EXPECT_EQ(lowerAscii("Kobix ÄÖ データ ABC"), "kobix ÄÖ データ abc");
  EXPECT_TRUE(equalsNoCase("Prj.PR0", "prj.pr0"));
  EXPECT_FALSE(equalsNoCase("ä", "Ä"));
  EXPECT_FALSE(equalsNoCase("prj", "prj "));
  EXPECT_TRUE(endsWithNoCase("a.KBXOLD", ".kbxold"));
  EXPECT_FALSE(endsWithNoCase("old", ".kbxold"));
}

TEST(SplitAt, EverySeparatorCutsNoQuoting) {
  using Fields = std::vector<std::string>;
  EXPECT_EQ(splitAt("", ','), Fields{""});
  EXPECT_EQ(splitAt("a,,b", ','), (Fields{"a", "", "b"}));
  EXPECT_EQ(splitAt("a,", ','), (Fields{"a", ""}));
  EXPECT_EQ(splitAt("\"x,y\"", ','), (Fields{"\"x", "y\""}));
}

// The extension rules side by side: the shell's (after the last dot of the
// file name) and std::filesystem's (a name that only starts with its dot has
// none), both with the case kept.
TEST(FileNames, ExtensionsWithTheirCaseKept) {
  struct Case {
    const char* path;
    const char* afterDot;    // extensionOf
    const char* filesystem;  // filesystemExtension
  };
  const Case cases[] = {
      {"x.CSV", "CSV", "CSV"},          {"/w/a.b.Qdt", "Qdt", "Qdt"},     {".profile", "profile", ""},
      {"/w/.PR0", "PR0", ""},           {"a.b/c", "", ""},                {"/w/my.project/data", "", ""},
      {"noext", "", ""},                {"name.", "", ""},                {"", "", ""},
      {"c:\\w.x\\data", "", "x\\data"},  // a backslash separates names for the shell's rule only
      {"c:\\w\\売上.Txt", "Txt", "Txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(extensionOf(c.path), c.afterDot) << c.path;
    EXPECT_EQ(filesystemExtension(c.path), c.filesystem) << c.path;
    EXPECT_EQ(lowerExtension(c.path), lowerAscii(c.filesystem)) << c.path;
  }
}
