// The sort and the key merge on several threads against the same on one:
// every row the same, in the same order, on rows with many ties and
// repeated keys, whether the rows are held in memory or in runs on disk
// (merged a range of keys on each thread, or one row at a time when one
// key's rows are too many for a range).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outside/pellmond/SheetMerge.h"
#include "outside/pellmond/SheetSort.h"
#include "plugins/dslib/DataSheet.h"

namespace {

using dslib::DataSheet;

uint64_t nextOf(uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 11;
}

// k: integers with many ties, r: reals with -0 beside 0, s: a few texts,
// v: the row number (so that a row out of place shows); budget in bytes;
// k from `low` on.
std::unique_ptr<DataSheet> tiedRows(int rows, uint64_t seed, int64_t budget, int keys = 300, int low = -20) {
  auto sheet = std::make_unique<DataSheet>(budget);
  EXPECT_TRUE(sheet->create(4, {"k", "r", "s", "v"},
                            {dslib::kIntegerColumn, dslib::kRealColumn, dslib::kStringColumn, dslib::kIntegerColumn},
                            rows));
  const char* texts[] = {"b", "a", "Ä", "", "a1"};
  sheet->begin_strings();
  for (const char* t : texts) sheet->intern_string(t, 2);
  sheet->end_strings();
  std::vector<char> row(size_t(sheet->row_width()));
  uint64_t state = seed;
  for (int i = 0; i < rows; ++i) {
    const int32_t k = int32_t(nextOf(state) % uint64_t(keys)) + low, s = int32_t(nextOf(state) % 5);
    const double reals[] = {0.0, -0.0, 1.5, -2.25, 1e300};
    const double r = reals[nextOf(state) % 5];
    std::memcpy(row.data() + sheet->cell_offset(0), &k, 4);
    std::memcpy(row.data() + sheet->cell_offset(1), &r, 8);
    std::memcpy(row.data() + sheet->cell_offset(2), &s, 4);
    std::memcpy(row.data() + sheet->cell_offset(3), &i, 4);
    EXPECT_TRUE(sheet->append_row(row.data()));
  }
  sheet->finish();
  return sheet;
}

// Every row's bytes and every string list the same.
void expectSameSheets(DataSheet& a, DataSheet& b) {
  ASSERT_EQ(a.column_names(), b.column_names());
  ASSERT_EQ(a.column_types(), b.column_types());
  ASSERT_EQ(a.row_count(), b.row_count());
  ASSERT_TRUE(a.reopen() && b.reopen());
  std::vector<char> x(size_t(std::max(a.row_width(), 1))), y(x.size());
  for (int r = 0; r < a.row_count(); ++r) {
    ASSERT_TRUE(a.get_row(r, x.data()) && b.get_row(r, y.data())) << r;
    ASSERT_EQ(std::memcmp(x.data(), y.data(), x.size()), 0) << "row " << r;
  }
  for (int c = 0; c < a.column_count(); ++c) {
    if (a.column_type(c) != dslib::kStringColumn) continue;
    ASSERT_EQ(a.string_count(c), b.string_count(c));
    for (int i = 0; i < a.string_count(c); ++i) EXPECT_EQ(std::string(a.get_column_string(c, i)), b.get_column_string(c, i));
  }
}

// The key merge of a and b on `keys` giving k, r, v of a and v of b as v2
// (and b's text as s2 when `texts`).
std::unique_ptr<DataSheet> keyMerge(DataSheet& a, DataSheet& b, const std::string& unmatched,
                                    const std::vector<int>& keys, bool texts, int64_t budget, int threads) {
  pellmond::MergeRequest request;
  request.byRows = false;
  request.keepUnmatched = {unmatched[0] == '1', unmatched[1] == '1'};
  request.keys = {keys, keys};
  request.outputColumns = {{0, 1, 3}, {3}};
  request.outputNames = {{"k", "r", "v"}, {"v2"}};
  if (texts) {
    request.outputColumns[1].push_back(2);
    request.outputNames[1].push_back("s2");
  }
  request.budgetBytes = budget;
  request.threads = threads;
  return pellmond::mergeSheets({&a, &b}, request, nullptr);
}

// run(threads) on 2 and 8 threads gives the rows of run(1), more than
// `rows` of them.
void expectManyThreadsLikeOne(const std::function<std::unique_ptr<DataSheet>(int)>& run, int rows) {
  auto one = run(1);
  ASSERT_TRUE(one);
  ASSERT_GT(one->row_count(), rows);
  for (int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    auto many = run(threads);
    ASSERT_TRUE(many);
    expectSameSheets(*many, *one);
  }
}

}  // namespace

TEST(PellmondThreads, SortOnManyThreadsGivesTheOneThreadRows) {
  struct Case {
    const char* name;
    std::vector<pellmond::SortKey> keys;
    int64_t budget;
  } cases[] = {
      {"one integer key in memory", {{0, false}}, int64_t(256) << 20},
      {"one integer key in runs on disk", {{0, true}}, int64_t(2) << 20},
      {"real, text and integer keys in runs", {{1, true}, {2, false}, {0, false}}, int64_t(3) << 20},
      {"text key descending in memory", {{2, true}}, int64_t(256) << 20},
      // Each text's rows fill many runs: too many for one range of keys.
      {"text key in runs", {{2, false}}, int64_t(2) << 20},
  };
  // The input in memory and held in a window over its row store.
  for (const int64_t inputBudget : {int64_t(256) << 20, int64_t(2) << 20}) {
    auto input = tiedRows(300000, 3, inputBudget);
    ASSERT_EQ(input->all_in_memory(), inputBudget > (int64_t(100) << 20));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (input->all_in_memory() ? ", input in memory" : ", input in a window"));
      auto one = pellmond::sortSheet(*input, c.keys, c.budget, nullptr, 1);
      ASSERT_TRUE(one);
      for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(threads);
        auto many = pellmond::sortSheet(*input, c.keys, c.budget, nullptr, threads);
        ASSERT_TRUE(many);
        expectSameSheets(*many, *one);
      }
    }
  }
}

TEST(PellmondThreads, KeyMergeOnManyThreadsGivesTheOneThreadRows) {
  // Keys repeat in both inputs (every pairing of a key's rows comes out),
  // and some keys are in one input only, the smaller input's keys below and
  // above every key of the larger; outputs of numbers only (their rows made
  // on several threads) and with a text column.
  for (const bool texts : {false, true})
    for (const std::string unmatched : {"00", "10", "11"}) {
      SCOPED_TRACE(unmatched + (texts ? " with texts" : " numbers only"));
      auto run = [&](int threads) {
        auto a = tiedRows(200000, 5, int64_t(256) << 20, 60000, 0);
        auto b = tiedRows(150000, 6, int64_t(256) << 20, 70000);
        return keyMerge(*a, *b, unmatched, {0, 1}, texts, int64_t(256) << 20, threads);
      };
      expectManyThreadsLikeOne(run, 100000);
    }
}

TEST(PellmondThreads, KeyMergeWhoseResultOutgrowsItsWindowGivesTheOneThreadRows) {
  // The inputs and their key records fit the budget, the result's many
  // pairings do not fit what it leaves: past the result's window the
  // ranges' rows are made a few ranges at a time and appended.
  auto run = [&](int threads) {
    auto a = tiedRows(200000, 7, int64_t(256) << 20, 100000, 0);
    auto b = tiedRows(150000, 8, int64_t(256) << 20, 100000, 0);
    return keyMerge(*a, *b, "10", {0}, false, int64_t(14) << 20, threads);
  };
  expectManyThreadsLikeOne(run, 250000);
}
