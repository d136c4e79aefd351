// The histogram library's computations against answers worked by hand.
#include <gtest/gtest.h>

#include <numeric>

#include "outside/bininfo/BinInfo.h"

using bininfo::counterInfo;
using bininfo::equalBlockInfo;
using bininfo::numberInfo;

namespace {

// Feeds short value lists to the three computations and compares the results exactly. range
// includes both ends, so range(18, 80) holds 63 values. numberInfo and equalBlockInfo return an
// empty optional for an empty list or a count of zero, while counterInfo returns one count for
// each pair of bounds.
std::vector<double> range(int from, int to) {
  std::vector<double> v(to - from + 1);
  std::iota(v.begin(), v.end(), from);
  return v;
}

}  // namespace

// For ages the width is (80 - 18) / 20 = 3.1, so the first bin runs from 18 to 21.1 and takes 18
// to 21, four values. The last begins at 76.9 and takes 77 to 80, because its upper end is
// included.
TEST(BinInfo, NumberInfoCountsEqualWidthBinsWithTheLastClosed) {
  struct Case {
    const char* what;
    std::vector<double> values;
    int32_t k;
    double max, min;
    std::vector<int32_t> counts;
  } cases[] = {
      {"0..10 in 5 bins, 10 in the last", range(0, 10), 5, 10, 0, {2, 2, 2, 2, 3}},
      {"ages 18..80 in 20 bins of 3.1", range(18, 80), 20, 80, 18,
       {4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 3, 3, 3, 3, 3, 3, 4}},
      {"one value: all rows in bin 0", {5, 5, 5}, 3, 5, 5, {3, 0, 0}},
      {"an empty bin in the middle", {0, 0.5, 3.5, 4}, 4, 4, 0, {2, 0, 0, 2}},
      {"negative reals", {-1.5, -1.0, 0.25}, 1, 0.25, -1.5, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto h = numberInfo(c.values, c.k);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->maximum, c.max);
    EXPECT_EQ(h->minimum, c.min);
    EXPECT_EQ(h->counts, c.counts);
    // largest is the highest bin count, not the highest value: 3 for 0..10 in five bins.
    EXPECT_EQ(h->largest, *std::max_element(c.counts.begin(), c.counts.end()));
  }
  EXPECT_FALSE(numberInfo({}, 3));
  EXPECT_FALSE(numberInfo({1, 2}, 0));
}

// The rank of split i is i * n / g rounded up: 63 ages into 4 give 15.75, 31.5 and 47.25, hence
// ranks 16, 32 and 48 and the values 33, 49 and 65.
TEST(BinInfo, EqualBlockInfoTakesTheSmallestValueReachingEachQuantile) {
  struct Case {
    const char* what;
    std::vector<double> values;
    int32_t g;
    std::vector<double> points;
  } cases[] = {
      {"1..8 into 4", {8, 3, 1, 6, 2, 7, 5, 4}, 4, {2, 4, 6}},
      {"1..8 into 3: ranks 3 and 6", range(1, 8), 3, {3, 6}},
      {"ages 18..80 into 4: ranks 16, 32, 48", range(18, 80), 4, {33, 49, 65}},
      {"ties: the tied value is the split", {1, 1, 1, 1, 2, 3}, 2, {1}},
      {"more groups than values repeat a value", {10, 20}, 4, {10, 10, 20}},
      {"one group: no split point", {1, 2, 3}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = equalBlockInfo(c.values, c.g);
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, c.points);
  }
  EXPECT_FALSE(equalBlockInfo({}, 2));
  EXPECT_FALSE(equalBlockInfo({1}, 0));
}

TEST(BinInfo, CounterInfoCountsLowerInclusiveUpperExclusive) {
  const std::vector<double> ages = range(18, 80);
  // The bounds are read in pairs: 18 to 29 are 12 ages, 30 to 59 are 30 and 60 to 80 are 21,
  // together all 63.
  EXPECT_EQ(counterInfo(ages, {-1e20, 30, 30, 60, 60, 1e20}), (std::vector<int32_t>{12, 30, 21}));
  // Split points out of order make overlapping intervals; each is counted on its own.
  EXPECT_EQ(counterInfo(ages, {-1e20, 10, 10, 30, 30, 20, 20, 1e20}), (std::vector<int32_t>{0, 12, 0, 61}));
  // An unusable bound (lower +1e20 or upper -1e20) counts no row.
  EXPECT_EQ(counterInfo(ages, {1e20, 1e20, -1e20, -1e20}), (std::vector<int32_t>{0, 0}));
  // 1.0 lies on the lower bound and counts, 1.5 lies on the upper bound and does not.
  EXPECT_EQ(counterInfo({0.5, 1.0, 1.5}, {1.0, 1.5}), (std::vector<int32_t>{1}));
}
