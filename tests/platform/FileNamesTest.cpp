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
