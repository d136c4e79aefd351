#include "platform/ImportNotes.h"

#include <gtest/gtest.h>

TEST(ImportNotes, IntegersANumberColumnWouldNotGiveBack) {
  struct Case {
    const char* text;
    bool needsText;
  };
  const Case cases[] = {
      {"007", true},  {"-010", true}, {"+05", true}, {"00", true},
      {"0", false},   {"-0", false},  {"10", false}, {"0.5", false}, {"007.5", false}, {"1e3", false},
      {"9007199254740992", false}, {"-9007199254740992", false},   // 2^53
      {"9007199254740993", true},  {"-9007199254740993", true},    // one beyond
      {"9223372036854775807", true}, {"-9223372036854775808", true}, {"18446744073709551616", true},
      {"", false}, {"-", false}, {"abc", false}, {"12a", false}, {" 007 ", true}, {"\t12\t", false}, {"0 7", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::integerNeedsText(c.text), c.needsText) << c.text;
}

TEST(ImportNotes, OneLinePerColumnAndKindWithCountAndExample) {
  platform::ImportNotes notes("ファイル「a.csv」");
  notes.note(1, platform::ImportNotes::KeptAsText, 3, "007");
  notes.note(1, platform::ImportNotes::KeptAsText, 9, "010");
  notes.note(0, platform::ImportNotes::Comma, 2, "晴れ,雨");
  notes.note(0, platform::ImportNotes::LineBreak, 4, "二\r\n行");
  notes.note(2, platform::ImportNotes::NullAsMissing, 5, "NA");
  notes.noteName(2, "名前,カナ", platform::storableText("名前,カナ"));
  notes.noteName(3, "same", "same");
  EXPECT_EQ(notes.count(1, platform::ImportNotes::KeptAsText), 2u);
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
