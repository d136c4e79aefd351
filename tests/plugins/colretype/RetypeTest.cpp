// The column-type conversion (the table both exports share) and the export
// dsColRetype of ColRetype, which takes everything in the call.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "PluginHarness.h"
#include "platform/RealText.h"
#include "plugins/colretype/RetypeSheet.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

using plugintest::Rows;

namespace {

// s string, i integer, r real.
dslib::DataSheet* mixed(int rows = 2) {
  Rows all = {{"12abc", "42", "2.9"}, {"abc", "-7", "-2.9"}, {" 3.5x", "0", "3.5"}};
  Rows cells;
  for (int r = 0; r < rows; ++r) cells.push_back(all[r % all.size()]);
  return plugintest::makeSheet({"s", "i", "r"}, {1, 2, 3}, cells);
}

std::unique_ptr<dslib::DataSheet> retype(dslib::DataSheet& in, const std::vector<int32_t>& types,
                                         dslib::KbxRunStatus* status = nullptr) {
  in.reopen();
  auto out = colretype::retypeSheet(in, {"a", "b", "c"}, types, 20, status);
  if (out) out->reopen();
  return out;
}

}  // namespace

TEST(Retype, EveryPairOfTypesConverts) {
  struct Case {
    std::vector<int32_t> types;
    Rows cells;
  } cases[] = {
      {{2, 2, 2}, {{"12", "42", "2"}, {"0", "-7", "-2"}, {"3", "0", "3"}}},  // leading number, toward zero
      {{3, 3, 3}, {{"12", "42", "2.9"}, {"0", "-7", "-2.9"}, {"3.5", "0", "3.5"}}},
      {{1, 1, 1}, {{"12abc", "42", "2.9"}, {"abc", "-7", "-2.9"}, {" 3.5x", "0", "3.5"}}},
  };
  for (const auto& c : cases) {
    std::unique_ptr<dslib::DataSheet> in(mixed(3));
    auto out = retype(*in, c.types);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->column_types(), c.types);
    EXPECT_EQ(out->column_names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(plugintest::cells(*out), c.cells) << c.types[0];
  }
  EXPECT_EQ(colretype::realToInteger(1e20), INT32_MAX);
  EXPECT_EQ(colretype::realToInteger(-1e20), INT32_MIN);
  EXPECT_EQ(colretype::typeOfWord("整数"), 2);
  EXPECT_EQ(colretype::typeOfWord("文字列"), 1);
  EXPECT_EQ(colretype::typeOfWord("実数"), 3);
  EXPECT_EQ(colretype::typeOfWord("カテゴリ"), 3);
}

// A real turned text is the shortest text that reads back as the same
// double: no digit lost, none made up.
TEST(Retype, ARealBecomesTheShortestTextThatReadsBackAsIt) {
  const struct {
    double value;
    const char* text;
  } rows[] = {
      {1e-7, "1e-07"},
      {123456789.123456789, "123456789.12345679"},
      {0.1 + 0.2, "0.30000000000000004"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {9007199254740993.0, "9007199254740992"},
      {-1.5e300, "-1.5e+300"},
      {100, "100"},
      {-0.0, "-0"},
  };
  Rows cells;
  for (const auto& r : rows) cells.push_back({"x", "0", platform::realText(r.value)});
  std::unique_ptr<dslib::DataSheet> in(plugintest::makeSheet({"s", "i", "r"}, {1, 2, 3}, cells));
  in->reopen();
  std::vector<double> stored(std::size(rows));
  ASSERT_TRUE(in->get_column_values(2, 0, static_cast<int>(stored.size()), stored.data()));
  auto out = retype(*in, {1, 1, 1});
  ASSERT_TRUE(out);
  const Rows got = plugintest::cells(*out);
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(got[i][2], rows[i].text) << rows[i].value;
    EXPECT_EQ(std::bit_cast<uint64_t>(std::strtod(got[i][2].c_str(), nullptr)), std::bit_cast<uint64_t>(stored[i]))
        << got[i][2];
  }
}

// A text read as a real that no double holds is the missing value (NaN), as
// the import takes it, told once per column; a text with no number keeps the
// conversion's 0 and an integer column its leading digits.
TEST(Retype, ATextBeyondADoublesRangeBecomesAMissingRealAndIsTold) {
  const struct {
    const char* text;
    bool missing;
    double real;
  } rows[] = {
      {"2.5", false, 2.5},  {"1e400", true, 0},  {"abc", false, 0},  {"-1E+400", true, 0},
      {"1e-400", false, 0}, {"inf", true, 0},    {"nan", true, 0},   {"1.7976931348623157e308", false, 1.7976931348623157e308},
  };
  Rows cells;
  for (const auto& r : rows) cells.push_back({r.text, r.text, "7"});
  std::unique_ptr<dslib::DataSheet> in(plugintest::makeSheet({"s", "t", "u"}, {1, 1, 2}, cells));
  in->reopen();
  std::vector<std::string> notes;
  auto out = colretype::retypeSheet(*in, {"a", "b", "c"}, {3, 1, 3}, 20, nullptr, false, &notes);
  ASSERT_TRUE(out);
  out->reopen();
  std::vector<double> got(std::size(rows));
  ASSERT_TRUE(out->get_column_values(0, 0, static_cast<int>(got.size()), got.data()));
  for (size_t i = 0; i < std::size(rows); ++i) {
    if (rows[i].missing) {
      EXPECT_TRUE(std::isnan(got[i])) << rows[i].text << " " << got[i];
    } else {
      EXPECT_EQ(got[i], rows[i].real) << rows[i].text;
    }
  }
  EXPECT_EQ(notes, (std::vector<std::string>{"入力データの2行目ほか3か所：列の型の数として読めない値を欠損値として補完しました。"
                                             "（列「a」、4個、例：「1e400」）",
                                             "入力データの3行目：数を含まない値を0にしました。（列「a」、1個、例：「abc」）"}));
  // A sheet whose texts all begin with a number tells nothing.
  std::unique_ptr<dslib::DataSheet> plain(plugintest::makeSheet({"s", "i", "r"}, {1, 2, 3}, Rows{{"12abc", "42", "2.9"}, {" 3.5x", "0", "3.5"}}));
  notes.clear();
  ASSERT_TRUE(colretype::retypeSheet((plain->reopen(), *plain), {"a", "b", "c"}, {3, 3, 3}, 20, nullptr, false, &notes));
  EXPECT_EQ(notes, std::vector<std::string>{});
}

// A text with no number at all becomes 0, as the conversion table gives
// it, and is told once per column with its count and an example, whether
// the column becomes integers or reals; a text that begins with a number
// keeps that number untold.
TEST(Retype, ATextWithNoNumberBecomesZeroAndIsToldPerColumn) {
  const struct {
    const char* text;
    double real;
    int32_t integer;
  } rows[] = {
      {"abc", 0, 0}, {"12abc", 12, 12}, {"", 0, 0}, {"  ", 0, 0}, {"-", 0, 0}, {"7", 7, 7}, {".5", 0.5, 0},
  };
  Rows cells;
  for (const auto& r : rows) cells.push_back({r.text, r.text, "3"});
  std::unique_ptr<dslib::DataSheet> in(plugintest::makeSheet({"s", "t", "i"}, {1, 1, 2}, cells));
  in->reopen();
  std::vector<std::string> notes;
  auto out = colretype::retypeSheet(*in, {"a", "b", "c"}, {3, 2, 3}, 20, nullptr, false, &notes);
  ASSERT_TRUE(out);
  out->reopen();
  for (size_t i = 0; i < std::size(rows); ++i) {
    double real = -1;
    int32_t integer = -1;
    ASSERT_TRUE(out->get_real_cell(static_cast<int>(i), 0, &real));
    ASSERT_TRUE(out->get_int_cell(static_cast<int>(i), 1, &integer));
    EXPECT_EQ(real, rows[i].real) << "「" << rows[i].text << "」";
    EXPECT_EQ(integer, rows[i].integer) << "「" << rows[i].text << "」";
  }
  // ".5" has no leading integer: 0 in the integer column, and told there.
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "入力データの1行目ほか3か所：数を含まない値を0にしました。（列「a」、4個、例：「abc」）",
                       "入力データの1行目ほか4か所：数を含まない値を0にしました。（列「b」、5個、例：「abc」）"}));
}

// A text that cannot be read ends the conversion, told by its row and
// column, never converted as an empty text.
TEST(Retype, ATextThatCannotBeReadFailsTheConversionByItsCell) {
  for (const int32_t type : {dslib::kStringColumn, dslib::kIntegerColumn, dslib::kRealColumn}) {
    SCOPED_TRACE(type);
    std::unique_ptr<dslib::DataSheet> in(plugintest::sheetWithUnreadableTexts());
    in->reopen();
    std::vector<std::string> notes;
    EXPECT_FALSE(colretype::retypeSheet(*in, {"a", "b"}, {type, 2}, 20, nullptr, false, &notes));
    EXPECT_EQ(notes, std::vector<std::string>{"入力データの2行目、列「t」を読めません。"});
  }
}

TEST(Retype, ProgressStepsEveryEightiethOfTheRows) {
  plugintest::RunFiles files("retype");
  for (auto [rows, steps] : {std::pair{1, 0}, {5, 4}, {79, 78}, {160, 79}}) {
    auto status = files.make();
    status->progress = 0;
    std::unique_ptr<dslib::DataSheet> in(mixed(rows));
    ASSERT_TRUE(retype(*in, {1, 2, 3}, status.get()));
    EXPECT_EQ(status->progress, steps) << rows;
  }
}

TEST(DsColRetype, BuildsTheSheetTheCallDescribes) {
  PluginEntryFn* fn = plugintest::loadExport("ColRetype.so", "dsColRetype");
  ASSERT_TRUE(fn);
  std::unique_ptr<dslib::DataSheet> in(plugintest::makeSheet({"x", "y", "z"}, {3, 2, 1}, Rows{{"3.7", "5", "8"}}));
  plugintest::RunFiles files("dsColRetype");
  auto status = files.make();
  int16_t intArgs[2] = {-1, 0};
  intptr_t lngArgs[3] = {reinterpret_cast<intptr_t>(in.get()), 3, 50000000};
  fn(intArgs, nullptr, lngArgs, "a,b,c", "213", status.get());
  EXPECT_EQ(files.resultLine(), "dsColRetype,0");
  EXPECT_EQ(intArgs[0], 0);
  ASSERT_NE(lngArgs[0], reinterpret_cast<intptr_t>(in.get()));
  std::unique_ptr<dslib::DataSheet> out(reinterpret_cast<dslib::DataSheet*>(lngArgs[0]));
  out->reopen();
  EXPECT_EQ(out->column_types(), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(plugintest::cells(*out), (Rows{{"3", "5", "8"}}));
  in->reopen();  // the caller's sheet is untouched
  EXPECT_EQ(plugintest::cells(*in), (Rows{{"3.7", "5", "8"}}));

  struct Case {
    const char* what;
    intptr_t count;
    const char *names, *digits;
  } faults[] = {
      {"fewer names", 3, "a,b", "213"},
      {"fewer digits", 3, "a,b,c", "21"},
      {"a digit outside 1 to 3", 3, "a,b,c", "214"},
      {"digit 0", 3, "a,b,c", "013"},
      {"no column", 0, "", ""},
      {"more columns than the input", 4, "a,b,c,d", "2222"},
  };
  for (const auto& f : faults) {
    auto st = files.make();
    intptr_t slots[3] = {reinterpret_cast<intptr_t>(in.get()), f.count, 50000000};
    fn(intArgs, nullptr, slots, f.names, f.digits, st.get());
    EXPECT_EQ(files.resultLine(), "dsColRetype,102") << f.what;
    EXPECT_EQ(slots[0], reinterpret_cast<intptr_t>(in.get())) << f.what;
  }
}
