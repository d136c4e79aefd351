// The decision tree and its predictor on infinities and on values whose
// squares do not fit a double.  An infinity is a missing value: the tree and
// its answers are those of a NaN in the same cells, and the rows it routes to
// a leaf are classified as scikit-learn's tree classifies the rows it accepts
// (it refuses the whole table; tests/data/learn/make_infinity_reference.py
// stored its figure).  A value near the largest double is refused by name.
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

Scored score(const std::string& model, const learntest::Table& t) {
  const std::string path = plugintest::writeFile("inf_scored.mod", model);
  std::unique_ptr<dslib::DataSheet> sheet(t.sheet());
  Scored s;
  s.code = predictkit::scoreAnyModel(path, predictkit::PredictOptions{}, *sheet, s.rows, s.why);
  return s;
}

}  // namespace

TEST(TreeInfinities, AreMissingValuesAndTheRestIsClassifiedAsScikitLearnDoes) {
  const Grown clean = grow(learntest::iris());
  const Grown nan = grow(holed("nan"));
  ASSERT_EQ(clean.why, "");
  ASSERT_EQ(nan.why, "");
  const Scored nanScored = score(clean.model, holed("nan"));
  ASSERT_EQ(nanScored.code, 0) << nanScored.why;
  for (const char* value : {"inf", "-inf"}) {
    SCOPED_TRACE(value);
    const learntest::Table t = holed(value);
    const Grown g = grow(t);
    ASSERT_EQ(g.why, "");
    EXPECT_EQ(g.model, nan.model);
    EXPECT_EQ(g.routing.node, nan.routing.node);
    EXPECT_EQ(g.routing.atLeaf, nan.routing.atLeaf);
    int right = 0, rows = 0;
    for (size_t r = 0; r < t.rows.size(); ++r) {
      if (isHole(r)) continue;
      const treebench::Node& n = g.tree.nodes[g.routing.node[r]];
      ++rows;
      right += g.routing.atLeaf[r] && g.tree.target.classes[n.majority()] == t.rows[r][4];
    }
    EXPECT_NEAR(static_cast<double>(right) / rows, reference("tree"), 0.05);

    // The clean tree answers the rows with an infinity as those with NaN.
    const Scored s = score(clean.model, t);
    ASSERT_EQ(s.code, 0) << s.why;
    EXPECT_EQ(s.rows.scores.predicted, nanScored.rows.scores.predicted);
    EXPECT_EQ(s.rows.scores.node, nanScored.rows.scores.node);
    EXPECT_EQ(s.rows.scores.perClass, nanScored.rows.scores.perClass);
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
