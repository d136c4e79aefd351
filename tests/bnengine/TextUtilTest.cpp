/*
 * Pins down the text helpers and the parameter table built on the same kind of parsing: numbers to
 * text, splitting, trimming, replacing, enumerating index combinations and looking up typed values
 * by key. The cases are independent and mostly sit at the edges, such as empty input, trailing
 * separators, unclosed quotes and unparsable numbers.
 */
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <random>

#include "bnengine/core/ParamTable.h"
#include "bnengine/core/TextUtil.h"

using namespace bn;
using Texts = std::vector<std::string>;

TEST(TextUtilTest, NumberTexts) {
  // The width counts digits only, so the sign comes on top of the three.
  EXPECT_EQ(intToString(-5, 3), "-005");
  EXPECT_EQ(intToString(42), "42");
  EXPECT_EQ(intToString(0), "0");
  EXPECT_EQ(intToString(7, 3), "007");
  EXPECT_EQ(intToString(INT_MIN), "-2147483648");
  EXPECT_EQ(doubleToString(0.1), "0.1");
  EXPECT_EQ(doubleToString(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(doubleToString(1e-20), "1e-20");
  EXPECT_EQ(doubleToString(-1), "-1");
}

// The engine's messages name values as the C library's "%.15g" writes
// them, whatever the value (random bit patterns, so subnormals, infinities
// and NaNs too).
TEST(TextUtilTest, NumberTextsAreTheCLibrarysFifteenDigits) {
  // The fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 bits(7);
  std::vector<double> values = {0.0, -0.0, 1e15, 1e16, 123456789012345678.0, 0.1 + 0.2, 5e-324, 2.2250738585072014e-308,
                                1.7976931348623157e308, 0.000123456789012345, 999999999999999.5, 9.5, 0.5};
  for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<double>(bits()));
  for (double v : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.15g", v);
    // Comparing texts rather than numbers lets NaN match and tells -0 from 0. The value is printed
    // in hexadecimal because fifteen digits may not identify it.
    ASSERT_EQ(doubleToString(v), expected) << std::hexfloat << v;
  }
}

TEST(TextUtilTest, BlankAndJoin) {
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t"));
  EXPECT_FALSE(isBlank(" x"));
  EXPECT_EQ(joinTexts(","), "");
  EXPECT_EQ(joinTexts(",", "a"), "a");
  EXPECT_EQ(joinTexts(", ", "a", std::string("b"), "c"), "a, b, c");
  EXPECT_EQ(join(",", {}), "");
  EXPECT_EQ(join("<>", {"a", "b"}), "a<>b");
}

TEST(TextUtilTest, Split) {
  EXPECT_EQ(split(",", ""), Texts{});
  // A trailing separator opens one more, empty cell, whereas the empty text above has no cells at
  // all.
  EXPECT_EQ(split(",", "a,b,"), (Texts{"a", "b", ""}));
  EXPECT_EQ(split(",", ",a"), (Texts{"", "a"}));
  EXPECT_EQ(split(",", "abc"), (Texts{"abc"}));
  EXPECT_EQ(split("<>", "a<>b"), (Texts{"a", "b"}));
}

TEST(TextUtilTest, SplitCsv) {
  struct Case { std::string line; Texts cells; };
  // Blanks around a cell are dropped but those inside quotes stay, a doubled quote stands for one,
  // and an unclosed quote runs to the end of the line, commas included.
  const std::vector<Case> cases = {
      {"", {}},
      {" ", {""}},
      {"x,", {"x", ""}},
      {"a, b ,\"c,d\"", {"a", "b", "c,d"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"a\" x,y", {"a x", "y"}},
      {"\"open,cell", {"open,cell"}},
      {"\t\" q \",  ", {" q ", ""}},
      {",,", {"", "", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCsv(c.line), c.cells) << c.line;
}

TEST(TextUtilTest, TrimAndReplace) {
  EXPECT_EQ(trim("  abc  "), "abc");
  EXPECT_EQ(trim("\"abc\""), "abc");
  EXPECT_EQ(trim("\" abc \""), " abc");
  // The closing quote ends the text even without an opening one, so b is lost.
  EXPECT_EQ(trim("a\"b"), "a");
  EXPECT_EQ(trim(" \t\"\" "), "");
  EXPECT_EQ(trim("x"), "x");
  EXPECT_EQ(replaceAll("a&b&c", "&", "&amp;"), "a&amp;b&amp;c");
  // Inserted text is not searched again, or this replacement would never end.
  EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(replaceAll("abc", "x", "y"), "abc");
}

TEST(TextUtilTest, EnumerateCombinations) {
  using Combos = std::vector<std::vector<int>>;
  EXPECT_EQ(enumerateCombinations({}), (Combos{{}}));
  EXPECT_EQ(enumerateCombinations({2, 3}),
            (Combos{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
  // The zero size ends the list of dimensions: only the leading 2 counts, and the 3 after it is
  // ignored.
  EXPECT_EQ(enumerateCombinations({2, 0, 3}), (Combos{{0}, {1}}));
  EXPECT_EQ(enumerateCombinations({1, 1}), (Combos{{0, 0}}));
}

TEST(ParamTableTest, LookupsAndRemoval) {
  ParamTable t;
  t.append("k", "1");
  t.append("k", "2");
  t.append("oct", "010");
  t.append("hex", " 0x1F");
  t.append("bad", "abc");
  t.append("d", "1e-3");
  t.append("tail", "12abc");
  EXPECT_EQ(t.getString("k", "x"), "1");
  EXPECT_EQ(t.getString("none", "x"), "x");
  // The prefix chooses the base as in C: 010 is octal 8, and 0x1F is 31 even after a blank.
  EXPECT_EQ(t.getInt("oct", -1), 8);
  EXPECT_EQ(t.getInt("hex", -1), 31);
  EXPECT_EQ(t.getInt("bad", -1), -1);
  EXPECT_EQ(t.getInt("tail", -1), 12);
  EXPECT_EQ(t.getInt("none", 5), 5);
  EXPECT_DOUBLE_EQ(t.getDouble("d", 0), 0.001);
  EXPECT_EQ(t.getDouble("bad", 2.5), 2.5);
  t.removeAll("k");
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t.entry(0).first, "oct");

  ParamTable p("algorithm/loopyBP/");
  p.append("algorithm/loopyBP/type", "1");
  p.append("type", "2");
  // The bare key finds the entry stored under the table's prefix, not the one appended as plain
  // "type".
  EXPECT_EQ(p.getInt("type", 0), 1);
}
