// The learning library's family scores and dependence judgement against
// values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "outside/lernix/FamilyScore.h"

namespace {

// Column 0: a a b b b; column 1 equal to column 0; column 2: x y x y x.
lernix::DataTable table() {
  lernix::DataTable t;
  t.names = {"X", "Y", "Z"};
  t.labels = {{"a", "b"}, {"a", "b"}, {"x", "y"}};
  t.codes = {{0, 0, 1, 1, 1}, {0, 0, 1, 1, 1}, {0, 1, 0, 1, 0}};
  t.rows = 5;
  return t;
}

TEST(LernixScore, FamilyScoresMatchTheirFormulas) {
  const lernix::DataTable t = table();
  const double ll = 2 * std::log(2.0 / 5) + 3 * std::log(3.0 / 5);
  EXPECT_NEAR(lernix::familyScore(t, 0, {}, lernix::kAIC), ll - 1, 1e-12);
  EXPECT_NEAR(lernix::familyScore(t, 0, {}, lernix::kBIC), ll - 0.5 * std::log(5.0), 1e-12);
  // Cooper-Herskovits: (r-1)! / (N + r - 1)! * prod N_k! = 1! 2! 3! / 6! = 1/60.
  EXPECT_NEAR(lernix::familyScore(t, 0, {}, lernix::kCHM), std::log(1.0 / 60), 1e-12);
  // X given Y is certain: log-likelihood 0, two configurations.
  EXPECT_NEAR(lernix::familyScore(t, 0, {1}, lernix::kAIC), -2, 1e-12);
  EXPECT_NEAR(lernix::familyScore(t, 0, {1}, lernix::kBIC), -std::log(5.0), 1e-12);
  // Per configuration: 1! 2! / 3! and 1! 3! / 4!.
  EXPECT_NEAR(lernix::familyScore(t, 0, {1}, lernix::kCHM), std::log(2.0 / 6) + std::log(6.0 / 24), 1e-12);
}

TEST(LernixScore, CountsNameOnlyTheConfigurationsSeen) {
  const lernix::DataTable t = table();
  const lernix::FamilyCounts f = lernix::countFamily(t, 2, {0, 1});
  EXPECT_EQ(f.configurations, 4u);
  // (a, a) = 0 and (b, b) = 3 are reached, last parent fastest.
  EXPECT_EQ(f.seen, (std::vector<uint64_t>{0, 3}));
  EXPECT_EQ(f.counts, (std::vector<std::vector<uint32_t>>{{1, 1}, {2, 1}}));
}

TEST(LernixScore, DependenceGainByEachCriterion) {
  const lernix::DataTable t = table();
  const double mi = -(2 * std::log(2.0 / 5) + 3 * std::log(3.0 / 5));  // N I(X;Y) for Y = X
  EXPECT_NEAR(lernix::dependenceGain(t, 0, 1, 0), mi - 1, 1e-12);
  EXPECT_NEAR(lernix::dependenceGain(t, 0, 1, 1), mi - 0.5 * std::log(5.0), 1e-12);
  EXPECT_NEAR(lernix::dependenceGain(t, 0, 1, 2), mi / 5 / std::log(2.0), 1e-12);
}

}  // namespace
