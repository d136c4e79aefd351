// The decision tree and its predictor on infinities and on values whose
// squares do not fit a double.  A row with an infinity is left out as the
// other learners leave out their rows with a missing value, told in their
// words: the tree is the one grown without those rows, and the rest is
// classified as scikit-learn's tree classifies the rows it accepts (it
// refuses the whole table; tests/data/learn/make_infinity_reference.py
// stored its figure).  The predictor answers such a row "判定不能" whatever
// its missing-value rule.  A value near the largest double is refused by
// name.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LearnTables.h"
#include "PluginHarness.h"
#include "outside/learnkit/LearnData.h"
#include "outside/predictkit/AnyModel.h"
#include "outside/treebench/TreeFiles.h"
#include "outside/treebench/TreeGrow.h"
#include "plugins/dslib/DataSheet.h"

namespace {

double reference(const std::string& method) {
  std::ifstream in(std::string(LEARN_TEST_DATA) + "/infinity_reference.csv");
  std::string line;
  while (std::getline(in, line)) {
    const auto f = learnkit::splitComma(line);
    if (f.size() == 3 && f[0] == method) return std::stod(f[2]);
  }
  ADD_FAILURE() << "no reference for " << method;
  return 0;
}

bool isHole(size_t row) { return row % 10 == 3; }  // 15 of iris's 150 rows

// Iris with `value` in petal_length of the hole rows.
learntest::Table holed(const std::string& value) {
  learntest::Table t = learntest::iris();
  for (size_t r = 0; r < t.rows.size(); ++r)
    if (isHole(r)) t.rows[r][2] = value;
  return t;
}

struct Grown {
  std::string why;
  treebench::Tree tree;
  treebench::Routing routing;
  std::string model;  // the model file's text
};

Grown grow(const learntest::Table& t) {
  std::unique_ptr<dslib::DataSheet> sheet(t.sheet());
  std::vector<learnkit::RawColumn> columns(t.names.size());
  for (size_t c = 0; c < t.names.size(); ++c) EXPECT_TRUE(learnkit::readColumn(*sheet, t.names[c], columns[c]));
  treebench::GrowSpec spec;
  spec.target = "species";
  spec.inputs = {"sepal_length", "sepal_width", "petal_length", "petal_width"};
  spec.maxDepth = 3;
  spec.minLeaf = 1;
  Grown g;
  g.why = treebench::growTree(columns, spec, g.tree, g.routing);
  if (g.why.empty()) {
    const std::string path = plugintest::writeFile("inf_tree.mod", "");
    EXPECT_TRUE(treebench::writeModel(path, g.tree));
    g.model = learntest::readText(path);
  }
  return g;
}

// The predictor's answers and its failure.
struct Scored {
  int code = 0;
  std::string why;
  learnkit::ScoredRows rows;
};

Scored score(const std::string& model, const learntest::Table& t,
             predictkit::MissingRule rule = predictkit::MissingRule::Undecided) {
  const std::string path = plugintest::writeFile("inf_scored.mod", model);
  std::unique_ptr<dslib::DataSheet> sheet(t.sheet());
  Scored s;
  predictkit::PredictOptions options;
  options.missing = rule;
  s.code = predictkit::scoreAnyModel(path, options, *sheet, s.rows, s.why);
  return s;
}

}  // namespace

TEST(TreeInfinities, RowsAreLeftOutWithTheLearnersMessageAndAnsweredUndecided) {
  const Grown clean = grow(learntest::iris());
  learntest::Table kept = learntest::iris();
  kept.rows.clear();
  for (size_t r = 0; r < learntest::iris().rows.size(); ++r)
    if (!isHole(r)) kept.rows.push_back(learntest::iris().rows[r]);
  const Grown without = grow(kept);
  ASSERT_EQ(clean.why, "");
  ASSERT_EQ(without.why, "");
  const std::string note = "欠損値のある15行を除いて学習しました。無限大の値のある15行は欠損値として扱いました。";
  EXPECT_EQ(treebench::leftOutNote(clean.routing), "");
  for (const char* value : {"inf", "-inf"}) {
    SCOPED_TRACE(value);
    const learntest::Table t = holed(value);
    const Grown g = grow(t);
    ASSERT_EQ(g.why, "");
    EXPECT_EQ(g.model, without.model) << "the tree of the rows without an infinity";
    EXPECT_EQ(g.tree.nodes[0].rows, 135);
    EXPECT_EQ(g.routing.leftOut, 15);
    EXPECT_EQ(g.routing.infiniteRows, 15);
    EXPECT_EQ(treebench::leftOutNote(g.routing), note);
    int right = 0, rows = 0;
    for (size_t r = 0; r < t.rows.size(); ++r) {
      if (isHole(r)) {
        EXPECT_FALSE(g.routing.atLeaf[r]) << "row " << r << " is answered \"判定不能\"";
        continue;
      }
      const treebench::Node& n = g.tree.nodes[g.routing.node[r]];
      ++rows;
      right += g.routing.atLeaf[r] && g.tree.target.classes[n.majority()] == t.rows[r][4];
    }
    EXPECT_NEAR(static_cast<double>(right) / rows, reference("tree"), 0.05);

    // The clean tree answers a row with an infinity "判定不能" even where a
    // NaN is answered at the node it reached, and says so as the learners do.
    for (const predictkit::MissingRule rule : {predictkit::MissingRule::Undecided, predictkit::MissingRule::StopAtNode,
                                               predictkit::MissingRule::Children}) {
      const Scored nan = score(clean.model, holed("nan"), rule);
      const Scored s = score(clean.model, t, rule);
      ASSERT_EQ(s.code, 0) << s.why;
      EXPECT_EQ(s.rows.missingRows, 15);
      EXPECT_EQ(s.rows.infiniteRows, 15);
      EXPECT_EQ(nan.rows.missingRows, 0);
      for (size_t r = 0; r < t.rows.size(); ++r) {
        if (isHole(r)) {
          EXPECT_EQ(s.rows.scores.predicted[r], -1) << r;
          EXPECT_EQ(s.rows.scores.node[r], nan.rows.scores.node[r]) << "the node where the row stopped";
        } else {
          EXPECT_EQ(s.rows.scores.predicted[r], nan.rows.scores.predicted[r]) << r;
        }
      }
      EXPECT_EQ(learnkit::answerOf(s.rows, 100).message,
                "欠損値のある15行は予測値を欠損としました。無限大の値のある15行は欠損値として扱いました。");
    }
  }

  learntest::Table huge = learntest::iris();
  huge.rows[3][2] = "1e308";
  huge.rows[13][2] = "-1.7976931348623157e308";
  const std::string named = "列(petal_length)に大きすぎる値(1e+308)があります。";
  const Grown refused = grow(huge);
  EXPECT_NE(refused.why.find(named), std::string::npos) << refused.why;
  const Scored notScored = score(clean.model, huge);
  EXPECT_EQ(notScored.code, dslib::kResultInputContent);
  EXPECT_NE(notScored.why.find(named), std::string::npos) << notScored.why;
}

// Naive Bayes leaves a number column with an infinity out of the row's
// product, as it does for NaN, and refuses a value whose square overflows.
TEST(BayesInfinities, AreMissingValuesAndHugeValuesAreRefused) {
  const std::string model =
      "NaiveBayes\ntarget\tspecies\nsmoothing\t0\nclasses\tIris-setosa\tIris-versicolor\tIris-virginica\n"
      "priors\t1\t1\t1\nnumber\tpetal_length\nmean\t1.46\t4.26\t5.55\nsd\t0.17\t0.47\t0.55\n"
      "number\tpetal_width\nmean\t0.25\t1.33\t2.03\nsd\t0.11\t0.2\t0.27\n";
  const Scored nan = score(model, holed("nan"));
  ASSERT_EQ(nan.code, 0) << nan.why;
  for (const char* value : {"inf", "-inf"}) {
    SCOPED_TRACE(value);
    const Scored s = score(model, holed(value));
    ASSERT_EQ(s.code, 0) << s.why;
    EXPECT_EQ(s.rows.scores.predicted, nan.rows.scores.predicted);
    EXPECT_EQ(s.rows.scores.perClass, nan.rows.scores.perClass);
  }
  learntest::Table huge = learntest::iris();
  huge.rows[3][3] = "-1e200";
  const Scored refused = score(model, huge);
  EXPECT_EQ(refused.code, dslib::kResultInputContent);
  EXPECT_NE(refused.why.find("列(petal_width)に大きすぎる値(-1e+200)があります。"), std::string::npos) << refused.why;
}
