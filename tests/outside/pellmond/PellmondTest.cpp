// The merge-and-sort library: dsSort1 and dsSort order rows stably by several
// keys (also through runs on disk), dsMerge1 stacks rows or joins tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <random>

#include "PluginHarness.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

using plugintest::Rows;

namespace {

// Five rows picked so that each sort has something to decide: age has only the values 20 and 30,
// "a" and the score 2.5 occur twice, and "Ä" and "B" tell byte order from alphabetical order. The
// column types are 2 for integers, 1 for text and 3 for reals. The pointer is raw because
// ownership depends on the export called: dsSort1 takes the sheet over, while after dsSort the
// test still owns it.
dslib::DataSheet* people() {
  return plugintest::makeSheet({"id", "name", "age", "score"}, {2, 1, 2, 3},
                               {{"1", "b", "30", "1.5"},
                                {"2", "a", "20", "2.5"},
                                {"3", "Ä", "30", "-1"},
                                {"4", "B", "20", "2.5"},
                                {"5", "a", "30", "0.25"}});
}

// Takes cell c of every row, in row order, so that a whole sort result can be compared as one
// short list of ids.
std::vector<std::string> column(const Rows& rows, size_t c) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r[c]);
  return out;
}

// Runs dsSort1 on a sheet the caller gives up. The keys travel as text in the info file, as pairs
// of column and direction such as "age,昇順,name,降順", and the memory limit is text too, 64 unless a
// test asks for less.
std::unique_ptr<plugintest::Outcome> sort1(dslib::DataSheet* in, const std::string& keys,
                                           const std::string& memory = "64") {
  const std::string file = plugintest::writeInfoFile("sort.ifo", "Sort",
                                                     {"sort_key=" + keys, "input_qdt_file=", "max_memory=" + memory,
                                                      "input="});
  // The name passed here comes back at the front of the result line, which is why the tests expect
  // "ソート,0" for success and "ソート,102" for bad keys.
  return plugintest::call(plugintest::loadExport("Pellmond.so", "dsSort1"), "ソート", in, file);
}

}  // namespace

// Every case lists the ids in their expected order. For "age,昇順,name,降順" the rows aged 20 come
// first, "a" (2) before "B" (4), then those aged 30 as "Ä" (3), "b" (1), "a" (5). Descending order
// turns the keys round but not the ties: by age downwards the rows aged 30 stay 1, 3, 5.
TEST(PellmondSort, KeysTypesDirectionsAndStableTies) {
  struct Case {
    std::string keys;
    std::vector<std::string> ids;
  } cases[] = {
      {"age,昇順", {"2", "4", "1", "3", "5"}},  // ties keep their order
      {"age,降順", {"1", "3", "5", "2", "4"}},
      {"name,昇順", {"4", "2", "5", "1", "3"}},  // UTF-8 bytes: "B" < "a" < "b" < "Ä"
      {"score,降順", {"2", "4", "1", "5", "3"}},
      {"age,昇順,name,降順", {"2", "4", "3", "1", "5"}},
  };
  for (const auto& c : cases) {
    auto outcome = sort1(people(), c.keys);  // the export takes the sheet over
    EXPECT_EQ(outcome->result, "ソート,0") << c.keys;
    // This check has to stop the test, since the next line dereferences the sheet.
    ASSERT_TRUE(outcome->out[0]) << c.keys;
    EXPECT_EQ(column(plugintest::cells(*outcome->out[0]), 0), c.ids) << c.keys;
  }
}

TEST(PellmondSort, BadKeysFailWithTheParameterCode) {
  // Three different mistakes share one code: a column the sheet lacks, a direction that is neither
  // 昇順 nor 降順, and a column with no direction after it. In each case no sheet may come back.
  for (const std::string keys : {"nothere,昇順", "age,上", "age"}) {
    auto outcome = sort1(people(), keys);
    EXPECT_EQ(outcome->result, "ソート,102") << keys;
    EXPECT_FALSE(outcome->out[0]);
  }
}

TEST(PellmondSort, ManyRunsOnDiskMergeStably) {
  // 1 MB of budget: about 30,000 rows a run, so 200,000 rows make several runs.
  std::mt19937 random(7);
  Rows rows;
  std::vector<std::pair<int, int>> expected;
  for (int i = 0; i < 200000; ++i) {
    // 200,000 rows over 1000 keys give about 200 ties a key, so equal keys are sure to lie in
    // different runs and the merge has to keep their order. The row number in the second column
    // shows any tie that moved, and the text follows from the key (key 40 gives "k3"), so a text
    // that parted from its row shows too.
    const int key = static_cast<int>(random() % 1000);
    rows.push_back({std::to_string(key), std::to_string(i), "k" + std::to_string(key % 37)});
    expected.emplace_back(key, i);
  }
  // Comparing with > under a stable sort puts keys in descending order and leaves equal keys in
  // input order. Sorting upwards and reversing the result would turn the ties round.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  auto outcome = sort1(plugintest::makeSheet({"key", "row", "s"}, {2, 2, 1}, rows), "key,降順", "1");
  ASSERT_EQ(outcome->result, "ソート,0");
  const Rows got = plugintest::cells(*outcome->out[0]);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i][0], std::to_string(expected[i].first)) << i;
    ASSERT_EQ(got[i][1], std::to_string(expected[i].second)) << i;
    ASSERT_EQ(got[i][2], "k" + std::to_string(expected[i].first % 37)) << i;
  }
}

TEST(PellmondSort, RandomRowsInTheOrderOfAStableSortOnAnyKeys) {
  // Integers with ties and negatives, reals with -0 beside 0, texts in UTF-8,
  // up to five keys (records of several words); in memory and in runs.
  std::mt19937 random(11);
  const char* texts[] = {"", "B", "a", "b", "Ä", "a1", "10", "9"};
  const char* reals[] = {"0", "-0", "1.5", "-2.25", "1e+300", "-1e-300", "3", "-7"};
  Rows rows;
  // The first column runs from -20 to 29. The last holds the row number, so no two rows are alike
  // and a tie out of place cannot pass unnoticed.
  for (int i = 0; i < 40000; ++i)
    rows.push_back({std::to_string(static_cast<int>(random() % 50) - 20), texts[random() % 8], reals[random() % 8],
                    reals[random() % 8], std::to_string(i)});
  struct Key {
    size_t column;
    bool descending;
  };
  // Three-way comparison of one key, ascending; the caller applies the direction. Texts compare by
  // bytes, so "10" comes before "9". Numbers compare as doubles, which makes "-0" and "0" a tie
  // that the next key or the input order settles.
  auto compare = [](const std::vector<std::string>& a, const std::vector<std::string>& b, const Key& k) {
    if (k.column == 1) return a[1] < b[1] ? -1 : b[1] < a[1] ? 1 : 0;  // bytes
    const double x = std::stod(a[k.column]), y = std::stod(b[k.column]);
    return x < y ? -1 : y < x ? 1 : 0;
  };
  struct Case {
    std::string keys;
    std::vector<Key> order;
  } cases[] = {
      {"r,昇順", {{2, false}}},
      {"s,降順,k,昇順", {{1, true}, {0, false}}},
      {"k,降順,r,昇順", {{0, true}, {2, false}}},
      {"r,昇順,r2,降順,k,昇順,s,昇順,k,降順", {{2, false}, {3, true}, {0, false}, {1, false}, {0, true}}},
  };
  for (const auto& c : cases) {
    Rows expected = rows;
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      // The first key that differs decides. When all are equal the result must be false both ways
      // round, as std::stable_sort requires of its comparison, and the rows then keep their input
      // order. The last case names k a second time, in the other direction: by then k is already
      // equal, so the repeat must change nothing.
      for (const Key& k : c.order)
        if (const int d = compare(a, b, k)) return k.descending ? d > 0 : d < 0;
      return false;
    });
    for (const std::string memory : {"1", "64"}) {
      // The sheet is made afresh for each memory size because the export has taken over the one
      // before.
      auto outcome = sort1(plugintest::makeSheet({"k", "s", "r", "r2", "v"}, {2, 1, 3, 3, 2}, rows), c.keys, memory);
      ASSERT_EQ(outcome->result, "ソート,0") << c.keys;
      const Rows got = plugintest::cells(*outcome->out[0]);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        // Whole rows are compared as text, so cells that were no key must have moved with their
        // row, and "-0" must not come back as "0" even though the two sort as equals.
        ASSERT_EQ(got[i], expected[i]) << c.keys << " in " << memory << " MB, row " << i;
      }
    }
  }
}

// This form leaves its input alone: the result is another sheet, and the input is read afterwards
// and still has its rows in the order 1 to 5. Both sheets therefore belong to the test, each in
// its own unique_ptr.
TEST(PellmondSort, ArgumentVectorFormReturnsANewSheet) {
  auto* fn = plugintest::loadExport("Pellmond.so", "dsSort");
  std::unique_ptr<dslib::DataSheet> in(people());
  int16_t flag = 1;  // descending
  intptr_t argv[5] = {2, 8 << 20, reinterpret_cast<intptr_t>(in.get()), 2, 1};
  fn(&flag, nullptr, argv, "", nullptr, nullptr);
  // The first slot serves both ways: it holds a number on entry and the address of the new sheet
  // on return.
  std::unique_ptr<dslib::DataSheet> out(reinterpret_cast<dslib::DataSheet*>(argv[0]));
  ASSERT_TRUE(out);
  ASSERT_NE(out.get(), in.get());
  out->reopen();
  EXPECT_EQ(column(plugintest::cells(*out), 0), (std::vector<std::string>{"3", "1", "5", "2", "4"}));
  EXPECT_EQ(column(plugintest::cells(*in), 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

namespace {

// What one dsMerge1 call leaves behind: its result line and the joined sheet, which is null when
// the merge fails.
struct MergeRun {
  std::string result;
  std::unique_ptr<dslib::DataSheet> out;
};

// Builds the info file from the number of inputs, the entries of the test, the memory limit and
// one file entry per input, numbered from 1. It then calls dsMerge1, which takes over every sheet
// in inputs, so callers pass new sheets each time.
MergeRun merge1(const std::vector<dslib::DataSheet*>& inputs, const std::vector<std::string>& entries,
                const std::string& memory = "64") {
  std::vector<std::string> all = {"入力データ数=" + std::to_string(inputs.size())};
  all.insert(all.end(), entries.begin(), entries.end());
  all.push_back("max_memory=" + memory);
  for (size_t k = 1; k <= inputs.size(); ++k) all.push_back("input_qdt_file" + std::to_string(k) + "=");
  const std::string file = plugintest::writeInfoFile("merge.ifo", "Merge", all);
  plugintest::RunFiles files("マージ");
  auto status = files.make();
  int16_t intArgs[4] = {};
  double dblArgs[4] = {};
  std::vector<intptr_t> lngArgs(inputs.size() + 4, 0);
  // The inputs go in as addresses in the first slots, in order. The export puts the result into
  // slot 0, over the first input, so the check for cleared slots below begins at 1.
  for (size_t k = 0; k < inputs.size(); ++k) lngArgs[k] = reinterpret_cast<intptr_t>(inputs[k]);
  plugintest::loadExport("Pellmond.so", "dsMerge1")(intArgs, dblArgs, lngArgs.data(), file.c_str(), "", status.get());
  MergeRun run{files.resultLine(), std::unique_ptr<dslib::DataSheet>(reinterpret_cast<dslib::DataSheet*>(lngArgs[0]))};
  for (size_t k = 1; k < inputs.size(); ++k) EXPECT_EQ(lngArgs[k], 0);  // every input taken over
  if (run.out) run.out->reopen();
  return run;
}

}  // namespace

TEST(PellmondMerge, RowsFilledOrCommonOnly) {
  // Each of these makes a new sheet per call, because a merge consumes its inputs. The second has
  // its columns in another order and with other types, so cells must be matched by column name,
  // not by position.
  auto a = [] { return plugintest::makeSheet({"id", "x"}, {2, 2}, {{"1", "10"}}); };
  auto b = [] { return plugintest::makeSheet({"x", "id", "y"}, {3, 2, 1}, {{"2.5", "2", "p"}}); };
  auto c = [] { return plugintest::makeSheet({"id", "x", "z"}, {1, 2, 2}, {{"c3", "30", "7"}}); };
  {
    auto run = merge1({a(), b(), c()}, {"マージ方法=行", "オプション=埋める"});
    ASSERT_EQ(run.result, "マージ,0");
    // id widens to text (c), x to real (b); missing cells "" or 0.
    EXPECT_EQ(run.out->column_names(), (std::vector<std::string>{"id", "x", "y", "z"}));
    EXPECT_EQ(run.out->column_types(), (std::vector<int32_t>{1, 3, 1, 2}));
    EXPECT_EQ(plugintest::cells(*run.out),
              (Rows{{"1", "10", "", "0"}, {"2", "2.5", "p", "0"}, {"c3", "30", "", "7"}}));
  }
  {
    auto run = merge1({a(), b(), c()}, {"マージ方法=行", "オプション=共通のみ"});
    ASSERT_EQ(run.result, "マージ,0");
    // Only id and x occur in all three inputs; y is in the second alone and z in the third alone,
    // so both are dropped.
    EXPECT_EQ(run.out->column_names(), (std::vector<std::string>{"id", "x"}));
    EXPECT_EQ(plugintest::cells(*run.out), (Rows{{"1", "10"}, {"2", "2.5"}, {"c3", "30"}}));
  }
}

// The output selections hold one digit per input column, 1 to keep it, followed by the names of
// the kept columns. "10,w" keeps w of the second input and leaves out its k, since the key already
// comes from the first.
TEST(PellmondMerge, ColumnsOnKeysWithAndWithoutUnmatchedRows) {
  auto a = [] { return plugintest::makeSheet({"k", "v"}, {2, 1}, {{"3", "a3"}, {"1", "a1"}, {"2", "a2"}, {"1", "a1b"}}); };
  auto b = [] { return plugintest::makeSheet({"w", "k"}, {3, 2}, {{"1.5", "1"}, {"4.5", "4"}, {"2.5", "2"}, {"0.5", "1"}}); };
  const std::vector<std::string> common = {"マージ方法=列", "オプション=マージキー列指定", "キー列=k,k",
                                           "出力列選択1=11,k,v", "出力列選択2=10,w"};
  struct Case {
    // One digit per input, 1 to keep its rows that find no partner. With "10" key 3 of the first
    // input stays and its missing real reads 0. With "01" key 4 of the second input stays with an
    // empty text, and its key still appears in k although the second input's own k is not
    // selected.
    std::string flags;
    Rows rows;
  } cases[] = {
      // Every pairing of equal keys in ascending key order.
      {"00", {{"1", "a1", "1.5"}, {"1", "a1", "0.5"}, {"1", "a1b", "1.5"}, {"1", "a1b", "0.5"}, {"2", "a2", "2.5"}}},
      {"10", {{"1", "a1", "1.5"}, {"1", "a1", "0.5"}, {"1", "a1b", "1.5"}, {"1", "a1b", "0.5"}, {"2", "a2", "2.5"},
              {"3", "a3", "0"}}},
      {"01", {{"1", "a1", "1.5"}, {"1", "a1", "0.5"}, {"1", "a1b", "1.5"}, {"1", "a1b", "0.5"}, {"2", "a2", "2.5"},
              {"4", "", "4.5"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> entries = common;
    // The entry goes in after the method and the option, into a copy, so the common list stays the
    // same for the next case.
    entries.insert(entries.begin() + 2, "マッチしない行を含む=" + c.flags);
    auto run = merge1({a(), b()}, entries);
    ASSERT_EQ(run.result, "マージ,0") << c.flags;
    EXPECT_EQ(run.out->column_names(), (std::vector<std::string>{"k", "v", "w"}));
    EXPECT_EQ(plugintest::cells(*run.out), c.rows) << c.flags;
  }
}

// Rows are joined by position here and no key is read. The flags choose the length: "00" stops
// with the shorter input after two rows, "01" goes on to the end of the longer. The row added then
// comes from the first input, so the second digit does not stand for the second input as it does
// in a key merge.
TEST(PellmondMerge, PlainJoinShortestOrLongest) {
  auto a = [] { return plugintest::makeSheet({"ID", "v"}, {2, 1}, {{"1", "x"}, {"2", "y"}, {"3", "z"}}); };
  auto b = [] { return plugintest::makeSheet({"ID"}, {2}, {{"7"}, {"8"}}); };
  for (const std::string flags : {"00", "01"}) {
    auto run = merge1({a(), b()}, {"マージ方法=列", "オプション=単純結合", "マッチしない行を含む=" + flags,
                                           "出力列選択1=11,ID,v", "出力列選択2=1,ID0"});
    ASSERT_EQ(run.result, "マージ,0");
    EXPECT_EQ(run.out->column_names(), (std::vector<std::string>{"ID", "v", "ID0"}));
    Rows rows = {{"1", "x", "7"}, {"2", "y", "8"}};
    if (flags == "01") rows.push_back({"3", "z", "0"});
    EXPECT_EQ(plugintest::cells(*run.out), rows) << flags;
  }
}

TEST(PellmondMerge, KeyMergeInMemoryAndOnDiskGivesEveryPairingInKeyOrder) {
  // Keys repeat within each input; integer keys meet integer or real keys,
  // text keys come in string lists of another order in each input.  1 MB
  // orders the inputs through sorted copies on disk, 64 MB in memory.
  std::mt19937 random(5);
  auto keyText = [](bool text, int key) { return text ? "t" + std::to_string(key) : std::to_string(key); };
  struct Case {
    int32_t typeA, typeB;
  } cases[] = {{2, 2}, {2, 3}, {1, 1}};
  for (const auto& c : cases) {
    const bool text = c.typeA == 1;
    Rows a, b;
    // 50,000 draws from 20,000 keys use each key 2.5 times on average and miss about 8 in 100 of
    // them. Both inputs thus have repeated keys and keys the other lacks, and the matched rows
    // number about 125,000.
    for (int i = 0; i < 50000; ++i) a.push_back({keyText(text, static_cast<int>(random() % 20000)), std::to_string(i)});
    for (int i = 0; i < 50000; ++i) b.push_back({keyText(text, static_cast<int>(random() % 20000)), std::to_string(i)});
    // The expected rows: keys ascending (texts by bytes), every pairing with
    // b's rows changing fastest; an unmatched row alone, its key its own.
    auto before = [&](const std::string& x, const std::string& y) { return text ? x < y : std::stod(x) < std::stod(y); };
    std::vector<std::string> keys;
    for (const auto& r : a) keys.push_back(r[0]);
    for (const auto& r : b) keys.push_back(r[0]);
    // The order depends on the key type: as text "t10" comes before "t9", as numbers 9 comes
    // before 10. The sort must come first, as std::unique drops only neighbours, here those where
    // neither key is before the other.
    std::sort(keys.begin(), keys.end(), before);
    keys.erase(std::unique(keys.begin(), keys.end(), [&](auto& x, auto& y) { return !before(x, y) && !before(y, x); }),
               keys.end());
    // The row numbers of each key, in input order. That order is the one in which the pairings of
    // a key must appear.
    std::map<std::string, std::vector<std::string>> ofA, ofB;
    for (const auto& r : a) ofA[r[0]].push_back(r[1]);
    for (const auto& r : b) ofB[r[0]].push_back(r[1]);
    for (const std::string flags : {"00", "11"}) {
      Rows expected;
      for (const auto& k : keys) {
        // Looking up a key that an input lacks adds an empty list for it, which is what the test
        // for a partner below relies on.
        const auto& x = ofA[k];
        const auto& y = ofB[k];
        if (!x.empty() && !y.empty()) {
          for (const auto& v : x)
            for (const auto& w : y) expected.push_back({k, v, w});
        } else if (flags == "11") {
          // Every key came from one input or the other, so here exactly one of the two lists has
          // rows and only one of these loops adds any. The missing cell is an integer and reads
          // "0".
          for (const auto& v : x) expected.push_back({k, v, "0"});
          for (const auto& w : y) expected.push_back({k, "0", w});
        }
      }
      for (const std::string memory : {"1", "64"}) {
        auto run = merge1({plugintest::makeSheet({"k", "v"}, {c.typeA, 2}, a),
                           plugintest::makeSheet({"k", "w"}, {c.typeB, 2}, b)},
                          {"マージ方法=列", "オプション=マージキー列指定", "マッチしない行を含む=" + flags, "キー列=k,k",
                           "出力列選択1=11,k,v", "出力列選択2=01,w"},
                          memory);
        ASSERT_EQ(run.result, "マージ,0") << c.typeA << c.typeB << flags << memory;
        EXPECT_EQ(plugintest::cells(*run.out), expected) << c.typeA << c.typeB << " " << flags << " " << memory;
        if (memory == "64") {
          // A result that fits its memory stays there: none of its rows go
          // to the row store.
          EXPECT_TRUE(run.out->all_in_memory());
          // With an error code file_size reports a missing file instead of throwing. A row store
          // that was never written and one that is empty both pass.
          std::error_code error;
          const auto stored = std::filesystem::file_size(run.out->row_store()->path(), error);
          EXPECT_TRUE(error || stored == 0u) << stored;
        }
      }
    }
  }
}

// Integer and real keys can be joined, as the case above with types 2 and 3 shows, but text
// against a number is refused with code 104, even though both cells here read "1". Slot 0 must
// then be null, so that no sheet is returned.
TEST(PellmondMerge, TextKeyAgainstNumberKeyFails) {
  auto run = merge1({plugintest::makeSheet({"k"}, {2}, {{"1"}}), plugintest::makeSheet({"k"}, {1}, {{"1"}})},
                    {"マージ方法=列", "オプション=マージキー列指定", "マッチしない行を含む=00", "キー列=k,k",
                     "出力列選択1=1,k", "出力列選択2=1,k2"});
  EXPECT_EQ(run.result, "マージ,104");
  EXPECT_FALSE(run.out);
}
