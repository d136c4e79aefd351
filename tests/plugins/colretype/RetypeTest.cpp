// The column-type conversion (the table both exports share) and the export
// dsColRetype of ColRetype, which takes everything in the call.
#include <gtest/gtest.h>

#include <memory>

#include "PluginHarness.h"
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
      {{1, 1, 1}, {{"12abc", "42", "2.900000"}, {"abc", "-7", "-2.900000"}, {" 3.5x", "0", "3.500000"}}},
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
