/*
 * Checks how text read from a file is made fit to store and how the changes are told to the user.
 * importNames turns a header into unique, storable names and reports renames when it is given an
 * ImportNotes; changed cells are added with note and noteText. lines(names) then writes the
 * collected notes out, quoting the column names passed at that moment, so the final names have to
 * be known first.
 */
#include "platform/ImportNotes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>

TEST(ImportNotes, IntegersANumberColumnWouldNotGiveBack) {
  struct Case {
    const char* text;
    bool needsText;
  };
  // A leading zero is lost only in a whole number, so "007" needs text and "007.5" does not.
  // Blanks around the digits are set aside, blanks between them make it no number. Above 2^53 a
  // double no longer holds each whole number: 9007199254740993 would come back as
  // 9007199254740992.
  const Case cases[] = {
      {"007", true},  {"-010", true}, {"+05", true}, {"00", true},
      {"0", false},   {"-0", false},  {"10", false}, {"0.5", false}, {"007.5", false}, {"1e3", false},
      {"9007199254740992", false}, {"-9007199254740992", false},   // 2^53
      {"9007199254740993", true},  {"-9007199254740993", true},    // one beyond
      {"9223372036854775807", true}, {"-9223372036854775808", true}, {"18446744073709551616", true},
      {"", false}, {"-", false}, {"abc", false}, {"12a", false}, {" 007 ", true}, {"\t12\t", false}, {"0 7", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::numberNeedsText(c.text), c.needsText) << c.text;
  // The same bound of a whole number a database hands over as an integer.
  const std::pair<int64_t, bool> values[] = {{0, false},
                                             {9007199254740992, false},
                                             {-9007199254740992, false},
                                             {9007199254740993, true},
                                             {-9007199254740993, true},
                                             {INT64_MAX, true},
                                             {INT64_MIN, true}};
  // The bound is on size, not on whether this one value is exact: INT64_MIN is -2^63, which a
  // double holds, yet it needs text. Negating it to compare sizes would overflow.
  for (const auto& [value, needsText] : values) EXPECT_EQ(platform::numberNeedsText(value), needsText) << value;
}

TEST(ImportNotes, OneLinePerColumnAndKindWithCountAndExample) {
  platform::ImportNotes notes("ファイル「a.csv」");
  notes.note(1, platform::ImportNotes::KeptAsText, 3, "007");
  // A second note of the same column and kind raises the count only: row 3 and "007" stay the
  // place and example shown.
  notes.note(1, platform::ImportNotes::KeptAsText, 9, "010");
  notes.note(0, platform::ImportNotes::Comma, 2, "晴れ,雨");
  notes.note(0, platform::ImportNotes::LineBreak, 4, "二\r\n行");
  notes.note(2, platform::ImportNotes::NullAsMissing, 5, "NA");
  notes.noteName(2, "名前,カナ", platform::storableText("名前,カナ"));
  notes.noteName(3, "same", "same");
  EXPECT_EQ(notes.count(1, platform::ImportNotes::KeptAsText), 2u);
  // Lines follow the column, not the order of the calls: column 0 comes first though column 1 was
  // noted before it. The CR LF pair shows as one ↵, and the unchanged name "same" gives no line.
  EXPECT_EQ(notes.lines({"天気", "code", "名前，カナ", "same"}),
            (std::vector<std::string>{
                "ファイル「a.csv」の2行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「天気」、1個、例：「晴れ,雨」）",
                "ファイル「a.csv」の4行目：値の中の改行を取り除いて取り込みました。（列「天気」、1個、例：「二↵行」）",
                "ファイル「a.csv」の3行目ほか1か所：数として正確に保てない値があるため、列全体を文字列として取り込みました。"
                "（列「code」、2個、例：「007」）",
                "ファイル「a.csv」の5行目：NULLを欠損値「NA」として取り込みました。（列「名前，カナ」、1個）",
                "ファイル「a.csv」：列名「名前,カナ」を「名前，カナ」として取り込みました。",
            }));
  notes.forget(1, platform::ImportNotes::KeptAsText);
  EXPECT_EQ(notes.count(1, platform::ImportNotes::KeptAsText), 0u);
  EXPECT_EQ(platform::storableText("a,b\r\nc"), "a，bc");
}

TEST(ImportNotes, ImportNamesAreStorableUniqueAndNotEmpty) {
  platform::ImportNotes notes("ファイル「a.csv」");
  // The explicit length keeps the NUL inside the name; the bare literal would end after "n".
  const std::vector<std::string> header{"天気", "", "天気", "a,b", "天気_2", "x\ny", std::string("n\0ul", 4)};
  const auto names = platform::importNames(header, &notes);
  // An empty name is made from its position, A2 for the second column. The repeat in third place
  // takes 天気_2 first, so the file's own 天気_2 further on becomes 天気_2_2.
  EXPECT_EQ(names, (std::vector<std::string>{"天気", "A2", "天気_2", "a，b", "天気_2_2", "xy", "nul"}));
  EXPECT_EQ(notes.lines(names), (std::vector<std::string>{
                                    "ファイル「a.csv」：列名「」を「A2」として取り込みました。",
                                    "ファイル「a.csv」：列名「天気」を「天気_2」として取り込みました。",
                                    "ファイル「a.csv」：列名「a,b」を「a，b」として取り込みました。",
                                    "ファイル「a.csv」：列名「天気_2」を「天気_2_2」として取り込みました。",
                                    "ファイル「a.csv」：列名「x↵y」を「xy」として取り込みました。",
                                    "ファイル「a.csv」：列名「n␀ul」を「nul」として取り込みました。",
                                }));
}

TEST(ImportNotes, TextCellsNulBytesUndecodableBytesAndNotFiniteWords) {
  platform::ImportNotes notes("ファイル「a.csv」");
  notes.noteText(0, 2, std::string("晴\0れ", 7));
  notes.noteText(0, 3, "plain");
  notes.note(3, platform::ImportNotes::NotFiniteAsText, 6, "nan");
  EXPECT_EQ(platform::storableText(std::string("晴\0れ", 7)), "晴れ");
  EXPECT_EQ(notes.lines({"天気", "風", "雲", "気温"}),
            (std::vector<std::string>{
                "ファイル「a.csv」の2行目：値の中のNUL文字（コード0）を取り除いて取り込みました。（列「天気」、1個、例：「晴␀れ」）",
                "ファイル「a.csv」の6行目：数の列に無限大または非数（nan、inf）の値があるため、列全体を文字列として取り込みました。"
                "（列「気温」、1個、例：「nan」）",
            }));
  for (const char* t : {"nan", "NaN", "inf", "-inf", "+Inf", "Infinity", "-infinity", " nan "})
    EXPECT_TRUE(platform::notFiniteText(t)) << t;
  // The whole word has to match: "infinite" and "nan1" only begin like one.
  for (const char* t : {"", "1", "infinite", "na", "-", "nan1"}) EXPECT_FALSE(platform::notFiniteText(t)) << t;
}

// A repeated name is told once for all its repeats (the count, the first and
// the last new name) where its first repeat stands; one repeat alone, a name
// cleaned and a name the file gave itself that was met before, each as a
// rename.
TEST(ImportNotes, RepeatedNamesAreToldOncePerName) {
  platform::ImportNotes notes("ファイル「a.csv」");
  const std::vector<std::string> header{"x", "x", "a,b", "x", "x_2", "a,b", "y", "y", "x"};
  const auto names = platform::importNames(header, &notes);
  EXPECT_EQ(names, (std::vector<std::string>{"x", "x_2", "a，b", "x_3", "x_2_2", "a，b_2", "y", "y_2", "x_4"}));
  EXPECT_EQ(notes.lines(names), (std::vector<std::string>{
                                    "ファイル「a.csv」：列名「x」の重複する3列を「x_2」～「x_4」として取り込みました。",
                                    "ファイル「a.csv」：列名「a,b」を「a，b」として取り込みました。",
                                    "ファイル「a.csv」：列名「x_2」を「x_2_2」として取り込みました。",
                                    "ファイル「a.csv」：列名「a,b」を「a，b_2」として取り込みました。",
                                    "ファイル「a.csv」：列名「y」を「y_2」として取り込みました。",
                                }));
  // The repeats at indexes 1, 3 and 8 are gathered under column 1, where the first of them stands;
  // the x at index 0 is not counted.
  EXPECT_EQ(notes.count(1, platform::ImportNotes::NameRepeated), 3u);
}

// Repeated names take the next free suffix of their own counter: a header
// of one name repeated is named in time linear in its width, and a name the
// file gives itself ("x_2") is never given twice.
TEST(ImportNotes, RepeatedNamesTakeTheFirstFreeSuffix) {
  EXPECT_EQ(platform::importNames({"x", "x", "x_2", "x", "x_2", "x"}, nullptr),
            (std::vector<std::string>{"x", "x_2", "x_2_2", "x_3", "x_2_3", "x_4"}));
  // The file's own x_3 is taken, so the counter of x steps from 2 to 4.
  EXPECT_EQ(platform::importNames({"x_3", "x", "x", "x", "x"}, nullptr),
            (std::vector<std::string>{"x_3", "x", "x_2", "x_4", "x_5"}));
  std::vector<std::string> wide(200000, "x");
  // By index 100 only x to x_100 are given out, so x_150 is still free and stays as it is. From
  // index 150 on the suffix is one above the index, which gives x_200000 at index 199999.
  wide[100] = "x_150";
  const std::vector<std::string> names = platform::importNames(wide, nullptr);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), wide.size());
  EXPECT_EQ(names[100], "x_150");
  EXPECT_EQ(names[150], "x_151");  // x_150 is the file's own
  EXPECT_EQ(names.back(), "x_" + std::to_string(wide.size()));
}
