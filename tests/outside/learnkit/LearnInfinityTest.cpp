// The learners and their predictors on infinities and on values whose squares
// do not fit a double.  An infinity is a missing value: its row is left out
// exactly as a NaN's row is, the message says so, and the other rows are
// learnt as scikit-learn learns the rows it accepts (it refuses the whole
// table; tests/data/learn/make_infinity_reference.py stored its figures).
// A value near the largest double is refused with the column named.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LearnTables.h"
#include "outside/learnkit/LearnRun.h"
#include "outside/learnkit/Scored.h"
#include "plugins/dslib/DataSheet.h"

using namespace learntest;
using learnkit::Learner;
using learnkit::RunOutcome;

namespace {

// scikit-learn's figure of a method on the accepted rows.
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

struct LearnerCase {
  std::string name;
  Learner learner;
  std::string method;
  std::vector<std::string> entries;
  std::string sklearn;  // the reference's method; "" for none
};

void PrintTo(const LearnerCase& c, std::ostream* os) { *os << c.name; }

const LearnerCase kLearners[] = {
    {"knn", Learner::Knn, "KNN", {"k値=5", "距離関数=Euclid"}, "knn"},
    {"nnet", Learner::Nnet, "NeuralNetwork",
     {"隠れ層のユニット数=3", "WeightDecay=0.01", "繰り返し最大数=300", "目的関数=Softmax-Multinomial", "乱数の初期値=1"},
     "nnet"},
    {"rbfn", Learner::Rbfn, "NeuralNetwork",
     {"WeightDecay=0.01", "繰り返し最大数=100", "係数=1.2", "目的関数=Softmax-Multinomial", "乱数の初期値=1"}, ""},
    {"svm", Learner::DagSvm, "SupportVectorMachine",
     {"Kernel関数=Gaussian", "Kernel関数のパラメータ=0.5", "Slack変数の係数=1", "回帰分析の精度=0.1"}, "svm"},
};

const char* kInputs = "sepal_length,sepal_width,petal_length,petal_width";
bool isHole(size_t row) { return row % 10 == 3; }  // 15 of iris's 150 rows

// Iris with `value` in petal_length of the hole rows.
Table holed(const std::string& value) {
  Table t = iris();
  for (size_t r = 0; r < t.rows.size(); ++r)
    if (isHole(r)) t.rows[r][2] = value;
  return t;
}

RunOutcome learnOn(const LearnerCase& c, const std::string& name, const Table& t) {
  return learnkit::learn(c.learner, learnFile(name, c.method, c.entries, "species", kInputs),
                         std::unique_ptr<dslib::DataSheet>(t.sheet()));
}

RunOutcome predictOn(const LearnerCase& c, const std::string& model, const Table& t) {
  return learnkit::predict(c.learner, predictFile(model), std::unique_ptr<dslib::DataSheet>(t.sheet()));
}

}  // namespace

class Infinities : public ::testing::TestWithParam<LearnerCase> {};

TEST_P(Infinities, AreMissingValuesAndTheRestIsLearntAsScikitLearnLearnsIt) {
  const LearnerCase& c = GetParam();
  const Table clean = iris();
  const RunOutcome cleanModel = learnOn(c, c.name + "_inf_clean", clean);
  ASSERT_EQ(cleanModel.code, 0) << cleanModel.message;
  const RunOutcome nan = learnOn(c, c.name + "_inf_nan", holed("nan"));
  ASSERT_EQ(nan.code, 0) << nan.message;
  const auto nanPredicted = textColumn(*nan.scored, "予測値");
  const auto nanConfidence = realColumn(*nan.scored, "確信度");

  for (const char* value : {"inf", "-inf"}) {
    SCOPED_TRACE(value);
    const Table t = holed(value);
    const RunOutcome o = learnOn(c, c.name + "_inf", t);
    ASSERT_EQ(o.code, 0) << o.message;
    EXPECT_EQ(o.message, "欠損値のある15行を除いて学習しました。無限大の値のある15行は欠損値として扱いました。");
    // Left out exactly as NaN's rows: every answer is the NaN run's.
    const auto predicted = textColumn(*o.scored, "予測値");
    EXPECT_EQ(predicted, nanPredicted);
    EXPECT_EQ(realColumn(*o.scored, "確信度"), nanConfidence);
    int right = 0, rows = 0;
    for (size_t r = 0; r < predicted.size(); ++r) {
      if (isHole(r)) {
        EXPECT_EQ(predicted[r], learnkit::kUndecided) << r;
        continue;
      }
      ++rows;
      right += predicted[r] == t.rows[r].back();
    }
    const double accuracy = static_cast<double>(right) / rows;
    EXPECT_GT(accuracy, 0.9);
    if (!c.sklearn.empty()) EXPECT_NEAR(accuracy, reference(c.sklearn), 0.05);

    // The clean model scores the other rows as it scores the clean table.
    const RunOutcome scored = predictOn(c, c.name + "_inf_clean", t);
    ASSERT_EQ(scored.code, 0) << scored.message;
    EXPECT_EQ(scored.message, "欠損値のある15行は予測値を欠損としました。無限大の値のある15行は欠損値として扱いました。");
    const auto again = textColumn(*scored.scored, "予測値");
    const auto cleanPredicted = textColumn(*cleanModel.scored, "予測値");
    ASSERT_EQ(again.size(), 150u);
    for (size_t r = 0; r < again.size(); ++r)
      EXPECT_EQ(again[r], isHole(r) ? std::string(learnkit::kUndecided) : cleanPredicted[r]) << r;
  }

  // Two values whose squares overflow: no model, no answer, the column named.
  Table huge = iris();
  huge.rows[3][2] = "1e308";
  huge.rows[13][2] = "-1.7976931348623157e308";
  const RunOutcome refused = learnOn(c, c.name + "_huge", huge);
  EXPECT_EQ(refused.code, dslib::kResultParameterContent);
  EXPECT_EQ(refused.scored, nullptr);
  EXPECT_NE(refused.message.find("列(petal_length)に大きすぎる値(1e+308)があります。"), std::string::npos)
      << refused.message;
  const RunOutcome notScored = predictOn(c, c.name + "_inf_clean", huge);
  EXPECT_EQ(notScored.code, dslib::kResultInputContent);
  EXPECT_EQ(notScored.scored, nullptr);
  EXPECT_NE(notScored.message.find("列(petal_length)"), std::string::npos) << notScored.message;
}

INSTANTIATE_TEST_SUITE_P(Learners, Infinities, ::testing::ValuesIn(kLearners),
                         [](const auto& info) { return info.param.name; });

// A number target or a weight holding an infinity leaves its row out too, and
// a target, a weight or an integer-sized explanatory column just inside the
// limit is learnt (its spread is taken without overflow), just outside it is
// refused by name.
TEST(InfinitiesOfEveryColumn, TargetAndWeightRowsLeftOutAndTheLimitIsTheSquare) {
  Table t = madeUp(120, 5);  // x1, x2, x3, cls, y
  t.names.push_back("w");
  t.types.push_back(3);
  for (auto& row : t.rows) row.push_back("1");
  t.rows[4][4] = "inf";   // y
  t.rows[9][5] = "-inf";  // w
  const std::vector<std::string> knn = {"k値=3", "距離関数=Euclid"};
  const std::vector<std::string> byColumn = {"重み付け方法=列指定", "重み列=w"};
  RunOutcome o = learnkit::learn(Learner::Knn, learnFile("inf_y", "KNN", knn, "y", "x1,x2,x3", byColumn),
                                 std::unique_ptr<dslib::DataSheet>(t.sheet()));
  ASSERT_EQ(o.code, 0) << o.message;
  EXPECT_EQ(o.message, "欠損値のある2行を除いて学習しました。無限大の値のある2行は欠損値として扱いました。");
  const auto value = realColumn(*o.scored, "予測値");
  EXPECT_TRUE(std::isnan(value[4]));
  EXPECT_TRUE(std::isnan(value[9]));
  EXPECT_TRUE(std::isfinite(value[5]));

  // 1e154 squared fits a double, 1.5e154 squared does not.
  struct Case {
    int column;
    std::string value, target;
    bool learnt;
  } cases[] = {
      {0, "1e154", "cls", true},  {0, "-1e154", "cls", true}, {0, "1.5e154", "cls", false},
      {4, "1e154", "y", true},    {4, "-1.5e154", "y", false}, {5, "1.5e154", "cls", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(t.names[c.column] + " " + c.value);
    Table big = madeUp(60, 6);
    big.names.push_back("w");
    big.types.push_back(3);
    for (auto& row : big.rows) row.push_back("1");
    big.rows[7][c.column] = c.value;
    big.rows[8][c.column] = c.value;
    o = learnkit::learn(Learner::Knn, learnFile("big", "KNN", knn, c.target, "x1,x2,x3", byColumn),
                        std::unique_ptr<dslib::DataSheet>(big.sheet()));
    if (c.learnt) {
      ASSERT_EQ(o.code, 0) << o.message;
      EXPECT_EQ(o.message, "");
      const auto scored = c.target == "cls" ? realColumn(*o.scored, "確信度") : realColumn(*o.scored, "予測値");
      for (double v : scored) EXPECT_TRUE(std::isfinite(v));
    } else {
      EXPECT_EQ(o.code, dslib::kResultParameterContent);
      EXPECT_NE(o.message.find("列(" + big.names[c.column] + ")に大きすぎる値"), std::string::npos) << o.message;
    }
  }
}
