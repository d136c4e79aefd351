// The positional parameter-file reader and the random choice of positions.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "TestRoot.h"
#include "platform/CRand.h"
#include "plugins/dslib/PositionalFields.h"
#include "plugins/dslib/RandomChoice.h"

using dslib::PositionalFields;
using namespace dslibtest;

namespace {
// Reads values until next returns false. At the end of the text next leaves v empty; on a refused
// value v is not empty, which is how the two stops are told apart.
std::vector<std::string> readAllFields(const std::string& text, bool strict, bool* failed) {
  std::string path = rootDir() + "/fields.txt";
  writeAll(path, text);
  PositionalFields f(strict);
  EXPECT_TRUE(f.open(path));
  std::vector<std::string> values;
  std::string v;
  while (f.next(v)) values.push_back(v);
  *failed = !v.empty();  // stopped on a value, not at the end
  return values;
}
}  // namespace

TEST(PositionalFields, ValuesEndAtCommasLineEndsAndByte255) {
  bool failed = false;
  // A carriage return with its line feed ends one value, not two. An empty line gives an empty
  // value, and the last value needs no line end.
  EXPECT_EQ(readAllFields("a,b\r\nc\n\nd", false, &failed),
            (std::vector<std::string>{"a", "b", "c", "", "d"}));
  EXPECT_EQ(readAllFields("x\xffy\n", false, &failed), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(readAllFields("", false, &failed), std::vector<std::string>{});
}

TEST(PositionalFields, LongValues) {
  // 1030 characters exceed the limit of 1023 by 7. The lenient reader cuts the value and drops the
  // rest up to the comma, so the next value is still "1"; the strict one stops there.
  std::string longValue(1030, 'v');
  bool failed = false;
  auto lenient = readAllFields(longValue + ",1\n", false, &failed);
  ASSERT_EQ(lenient.size(), 2u);
  EXPECT_EQ(lenient[0].size(), 1023u);
  EXPECT_EQ(lenient[1], "1");
  auto strict = readAllFields(longValue + ",1\n", true, &failed);
  EXPECT_TRUE(strict.empty());
  EXPECT_TRUE(failed);
  // Exactly 1023 characters still fit, even in strict mode.
  EXPECT_EQ(readAllFields(std::string(1023, 'v'), true, &failed).size(), 1u);
}

TEST(RandomChoice, ChoosesExactlyK) {
  for (int64_t n : {1, 2, 7, 100, 5000}) {
    // The counts run from none to more than there are positions; n + 3 must set all n flags. For
    // small n some of these counts coincide.
    for (int64_t k : {int64_t{0}, int64_t{1}, n / 3, n / 2, n - 1, n, n + 3}) {
      // A seed made from n and k makes a failing pair repeatable.
      platform::crtSrand(static_cast<uint32_t>(n * 31 + k));
      auto flags = dslib::choose_positions(n, k, 5.0 * n);
      ASSERT_EQ(static_cast<int64_t>(flags.size()), n);
      EXPECT_EQ(std::accumulate(flags.begin(), flags.end(), int64_t{0}), std::min(n, std::max<int64_t>(k, 0)))
          << n << " " << k;
    }
  }
  EXPECT_TRUE(dslib::choose_positions(0, 0, 0).empty());
}

TEST(RandomChoice, FollowsTheGenerator) {
  // Seed 7, 3 of 7 with the sampling spread: the draws 61, 17422, 15215 give 0, 2, 5.
  platform::crtSrand(7);
  auto flags = dslib::choose_positions(7, 3, 35.0);
  EXPECT_EQ(flags, (std::vector<uint8_t>{1, 0, 1, 0, 0, 1, 0}));
  // 4 of 5: one position is drawn out of a full set.
  platform::crtSrand(1);  // first rand() is 41: (int)(41 * 5 / 32767) % 5 = 0
  // The drawn position is the one left out, so flag 0 is cleared and the other four stay set.
  EXPECT_EQ(dslib::choose_positions(5, 4, 5.0), (std::vector<uint8_t>{0, 1, 1, 1, 1}));
}
