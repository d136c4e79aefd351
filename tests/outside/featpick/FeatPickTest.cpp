// The feature-selection stand-in: cut points against hand values, scores
// against hand-computed criteria, and the searches finding the one column
// the target depends on, called as the node-run server calls the export;
// rows with NaN, infinities or empty texts left out and named.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "PluginHarness.h"
#include "outside/featpick/FeatPick.h"
#include "outside/featpick/FeatPickRun.h"
#include "platform/CRand.h"

using namespace featpick;

TEST(FeatPick, EqualWidthAndEqualCountCutsMatchHandValues) {
  const std::vector<double> v = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const std::vector<int> none(v.size(), 0);
  EXPECT_EQ(cutPoints(v, none, 1, 5, Disc::EqualWidth), (std::vector<double>{2, 4, 6, 8}));
  const std::vector<double> ten = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(cutPoints(ten, none, 1, 3, Disc::EqualCount), (std::vector<double>{4, 7}));
  // Ties stay together: fewer intervals than asked.
  EXPECT_EQ(cutPoints({1, 1, 1, 1, 2, 2}, none, 1, 3, Disc::EqualCount), (std::vector<double>{1}));
  EXPECT_TRUE(cutPoints({5, 5, 5}, none, 1, 4, Disc::EqualWidth).empty());
  // A value on a cut goes to the lower interval.
  const std::vector<double> cuts = {2, 4};
  EXPECT_EQ((std::vector<int>{intervalOf(cuts, 1), intervalOf(cuts, 2), intervalOf(cuts, 3), intervalOf(cuts, 5)}),
            (std::vector<int>{0, 0, 1, 2}));
}

TEST(FeatPick, SupervisedCutsFindTheClassBoundaries) {
  // Classes change at 3|4 and 7|8.
  std::vector<double> v;
  std::vector<int> y;
  for (int i = 1; i <= 12; ++i) v.push_back(i), y.push_back(i <= 3 ? 0 : i <= 7 ? 1 : 2);
  for (Disc d : {Disc::ChiSquare, Disc::Gini, Disc::Misclassified})
    EXPECT_EQ(cutPoints(v, y, 3, 3, d), (std::vector<double>{3, 7})) << static_cast<int>(d);
}

TEST(FeatPick, ScoresMatchHandComputedCriteria) {
  // One column of two levels against two classes: cells (a: 3 x, 1 y), (b: 0 x, 2 y).
  Coded d;
  d.columns = {{0, 0, 0, 0, 1, 1}};
  d.levels = {2};
  d.y = {0, 0, 0, 1, 1, 1};
  d.K = 2;
  const double ll = 3 * std::log(3.0 / 4) + std::log(1.0 / 4);
  EXPECT_NEAR(score(d, {0}, Criterion::Aic), -2 * ll + 2 * 2, 1e-12);
  EXPECT_NEAR(score(d, {0}, Criterion::Bic), -2 * ll + 2 * std::log(6.0), 1e-12);
  EXPECT_NEAR(score(d, {}, Criterion::Aic), -2 * 6 * std::log(0.5) + 2, 1e-12);
  // Leave one out: the lone y of cell a is missed (a keeps 3 x), every other row is kept.
  EXPECT_NEAR(score(d, {0}, Criterion::AllenCv), 1.0 / 6, 1e-12);
}

namespace {

// a cycles 0..5 (three equal-width intervals of two values each), the target
// is a's interval; n1 numbers and n2 labels from the generator.
plugintest::Rows dependentRows(int n) {
  platform::CRand rng(7);
  plugintest::Rows rows;
  const char* classes[] = {"low", "mid", "high"};
  for (int i = 0; i < n; ++i) {
    const int a = i % 6;
    rows.push_back({std::to_string(a), std::to_string(rng.next() % 100), std::string(1, static_cast<char>('p' + rng.next() % 3)),
                    classes[a / 2]});
  }
  return rows;
}

std::unique_ptr<plugintest::Outcome> select(const plugintest::Rows& rows, const std::string& comb, const std::string& criterion,
                                            const std::string& limit, const std::string& keys = "") {
  const std::string param = plugintest::writeInfoFile(
      "fs.ifo", "FeatureSelection",
      {"離散化方法=等間隔", "目的変数名=t", "対象列名=a,3,n1,3,n2,", "情報量規準=" + criterion, "最大組み合わせ列数=" + limit,
       "組み合わせ方法=" + comb, "キー列名=" + keys, "input_qdt_file=", "max_memory=100", "input=t,1,a,2,n1,2,n2,1"});
  return plugintest::call(plugintest::loadExport("FeatPick.so", "feature_selection1"), "feature_selection1",
                          plugintest::makeSheet({"a", "n1", "n2", "t"}, {2, 2, 1, 1}, rows), param);
}

// The rows of the steps table: step, count, columns, score, taken.
plugintest::Rows steps(plugintest::Outcome& o) { return o.out[0] ? plugintest::cells(*o.out[0]) : plugintest::Rows{}; }

}  // namespace

TEST(FeatPick, EverySearchPicksTheColumnTheTargetDependsOn) {
  const plugintest::Rows rows = dependentRows(60);
  // Forward with AIC: the null model, then a alone with -2LL = 0 and 3 cells x 2.
  auto forward = select(rows, "Forward", "AIC", "3");
  ASSERT_EQ(forward->result, "feature_selection1,0");
  const plugintest::Rows f = steps(*forward);
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0][2], "");
  EXPECT_NEAR(std::stod(f[0][3]), 120 * std::log(3.0) + 4, 1e-3);
  EXPECT_EQ(f[1], (plugintest::Rows::value_type{"1", "1", "a", "12", "1"}));
  for (const auto& [comb, criterion] : std::vector<std::pair<std::string, std::string>>{
           {"Backward", "AIC"}, {"全件", "AIC"}, {"Forward", "BIC"}, {"Backward", "BIC"}, {"Forward", "AllenのCV規準"}}) {
    auto o = select(rows, comb, criterion, "1");
    ASSERT_EQ(o->result, "feature_selection1,0") << comb;
    std::string taken;
    for (const auto& s : steps(*o))
      if (s[4] == "1") taken = s[2];
    EXPECT_EQ(taken, "a") << comb << " " << criterion;
  }
  // A required column stays in the selection.
  auto kept = select(rows, "Forward", "AIC", "3", "n2");
  const plugintest::Rows k = steps(*kept);
  EXPECT_EQ(k.front()[2], "n2");
  EXPECT_EQ(k.back()[2], "a,n2");
  EXPECT_EQ(k.back()[4], "1");
}

TEST(FeatPick, ParametersThatCannotBeUsedAreRunFailures) {
  const plugintest::Rows rows = dependentRows(12);
  EXPECT_EQ(select(rows, "Sideways", "AIC", "1")->result, "feature_selection1,102");
  EXPECT_EQ(select(rows, "Forward", "AIC", "0")->result, "feature_selection1,102");
}

// Equal-width cuts of values spanning more than the largest double.
TEST(FeatPick, EqualWidthCutsOfTheWholeRangeOfDoubles) {
  const std::vector<double> v = {-DBL_MAX, -1, 0, 1, DBL_MAX};
  const std::vector<int> none(v.size(), 0);
  EXPECT_EQ(cutPoints(v, none, 1, 2, Disc::EqualWidth), (std::vector<double>{0}));
  EXPECT_EQ(cutPoints(v, none, 1, 4, Disc::EqualWidth), (std::vector<double>{-DBL_MAX / 2, 0, DBL_MAX / 2}));
}

namespace {

// The selection run on rows of a (real), n1 (integer), n2 and t (texts).
learnkit::RunOutcome selectOn(const plugintest::Rows& rows, const std::string& name) {
  const std::string param = plugintest::writeInfoFile(
      name + ".ifo", "FeatureSelection",
      {"離散化方法=等間隔", "目的変数名=t", "対象列名=a,3,n1,3,n2,", "情報量規準=AIC", "最大組み合わせ列数=3",
       "組み合わせ方法=Forward", "キー列名=", "input_qdt_file=", "max_memory=100"});
  return featpick::runFeatureSelection(
      param, std::unique_ptr<dslib::DataSheet>(plugintest::makeSheet({"a", "n1", "n2", "t"}, {3, 2, 1, 1}, rows)));
}

}  // namespace

// NaN, infinities and an empty class leave their rows out, with a message
// naming the count, the columns and the first row; the steps are those of
// the table without those rows, never a ranking of made-up intervals.
TEST(FeatPick, MissingAndInfiniteCellsLeaveTheirRowsOutByName) {
  const plugintest::Rows clean = dependentRows(60);
  plugintest::Rows holed = clean, kept;
  holed[2][0] = "nan";
  holed[9][0] = "inf";
  holed[19][0] = "-inf";
  holed[30][3] = "";
  for (size_t r = 0; r < clean.size(); ++r)
    if (r != 2 && r != 9 && r != 19 && r != 30) kept.push_back(clean[r]);
  const learnkit::RunOutcome got = selectOn(holed, "holed"), want = selectOn(kept, "kept");
  ASSERT_EQ(got.code, 0) << got.message;
  ASSERT_EQ(want.code, 0) << want.message;
  EXPECT_EQ(got.message, "欠損値のある4行を除いて選択しました（列: t, a、最初は3行目）。"
                         "無限大の値のある2行は欠損値として扱いました。");
  EXPECT_EQ(want.message, "");
  ASSERT_TRUE(got.scored && want.scored);
  const plugintest::Rows steps = plugintest::cells(*got.scored);
  EXPECT_EQ(steps, plugintest::cells(*want.scored));
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back()[2], "a");

  plugintest::Rows none = clean;
  for (auto& row : none) row[0] = "nan";
  const learnkit::RunOutcome refused = selectOn(none, "none");
  EXPECT_EQ(refused.code, dslib::kResultInputContent);
  EXPECT_EQ(refused.message, "欠損値のない行がありません。");
}
