// Texts and names as they enter the Basic code put into workbooks.
#include <gtest/gtest.h>

#include <string>

#include "platform/spreadsheet/BasicText.h"

namespace {

// A text and the Basic it becomes.
struct Case {
  std::string text;
  const char* basic;
};

// A quote, a backslash, a semicolon and Japanese stay inside the literal; a
// line end, which no literal holds, is joined in as Chr(code), so what
// follows it stays inside the text.
TEST(BasicText, TextsStayInsideTheirLiteral) {
  const Case cases[] = {
      {"/tmp/run node.sh", R"("/tmp/run node.sh")"},
      {"a\"b\"\"c", R"("a""b""""c")"},
      {"back\\slash;x", R"("back\slash;x")"},
      {"東京/実行.sh", R"("東京/実行.sh")"},
      {"a\nEnd Sub\r\nSub x", R"("a" & Chr(10) & "End Sub" & Chr(13) & "" & Chr(10) & "Sub x")"},
      {"\t", R"("" & Chr(9) & "")"},
      {"", R"("")"},
  };
  for (const Case& c : cases) EXPECT_EQ(spreadsheet::basicText(c.text), c.basic) << c.basic;
}

TEST(BasicText, RoutineNamesAreLettersDigitsAndUnderscores) {
  for (const char* name : {"kbxRunNode12", "a", "x_1"}) EXPECT_TRUE(spreadsheet::isBasicName(name)) << name;
  for (const char* name : {"", "1a", "_a", "kbxRunNode1\nEnd Sub", "kbx RunNode", "kbxRunNode実行", "a(b)"})
    EXPECT_FALSE(spreadsheet::isBasicName(name)) << name;
}

// Shell takes a quoted part of its command line whole, with no escape inside:
// a path stands in the quote it does not hold, and one holding both cannot
// stand in a command line.
TEST(BasicText, ShellPathsStandInTheQuoteTheyDoNotHold) {
  const Case cases[] = {
      {"/tmp/run node.sh", R"(Chr(34) & "/tmp/run node.sh" & Chr(34))"},
      {"/tmp/it's.sh", R"(Chr(34) & "/tmp/it's.sh" & Chr(34))"},
      {"/tmp/run \"q\".sh", R"(Chr(39) & "/tmp/run ""q"".sh" & Chr(39))"},
      {"/tmp/a\nb.sh", R"(Chr(34) & "/tmp/a" & Chr(10) & "b.sh" & Chr(34))"},
      {"/tmp/it's \"q\".sh", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(spreadsheet::basicShellPath(c.text), c.basic) << c.text;
}

}  // namespace
