// The learning stand-ins against known answers: brute-force neighbours,
// least squares and ridge, finite differences of the network losses, XOR,
// libsvm's svm-predict and a line recovered by regression.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "LearnTables.h"
#include "PluginHarness.h"
#include "outside/learnkit/LearnData.h"
#include "outside/learnkit/LearnRun.h"
#include "outside/learnkit/Network.h"
#include "outside/learnkit/NetworkLoss.h"
#include "outside/learnkit/Rbfn.h"
#include "outside/learnkit/Svm.h"
#include "platform/CRand.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

using namespace learntest;
using plugintest::writeInfoFile;

namespace {

// Calls an export with the table's sheet; the outcome keeps the scored sheet.
std::unique_ptr<plugintest::Outcome> call(const std::string& library, const std::string& fn, const Table& t,
                                          const std::string& param) {
  // The library is loaded by name and the export called with a sheet built afresh from the table,
  // so two calls with the same table start from equal data.
  return plugintest::call(plugintest::loadExport(library, fn), fn, t.sheet(), param);
}

// Distances in the kNN reference are taken on standardised columns, so a column with a wide range
// does not outweigh the others.
std::vector<std::vector<double>> rowsOf(const Table& t, const std::vector<std::string>& cols) { return standardised(t, cols); }

// A name the table lacks gives names.size(), which is past the end of a row, so callers must pass
// a column that exists.
int columnOf(const Table& t, const std::string& name) {
  return static_cast<int>(std::find(t.names.begin(), t.names.end(), name) - t.names.begin());
}

}  // namespace

// ---------------------------------------------------------------- kNN

struct KnnCase {
  // Written as it stands into the parameter file. The reference takes "Euclid" as squared
  // differences and anything else as absolute ones.
  std::string distance;
  // Must lie between 1 and the row count, because the reference cuts its sorted list after k
  // entries and divides by k.
  int k;
};

class KnnBruteForce : public ::testing::TestWithParam<KnnCase> {};

// One table is learnt twice with the same settings, once for the category "cls" and once for the
// number "y". The first run shows the vote and its confidence, the second the mean, and both are
// checked against the same neighbour lists.
TEST_P(KnnBruteForce, VoteAndMeanEqualBruteForce) {
  const KnnCase c = GetParam();
  const Table t = madeUp(160, 7);
  const std::vector<std::string> cols = {"x1", "x2", "x3"};
  const auto x = rowsOf(t, cols);
  const int n = static_cast<int>(x.size());
  // The k nearest by the test's own sort (the data has no ties).
  auto nearest = [&](int r) {
    // Row r is itself among the candidates at distance 0, so it counts as its own nearest
    // neighbour, as the export has to count it too.
    std::vector<std::pair<double, int>> d;
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (size_t i = 0; i < cols.size(); ++i) {
        const double diff = x[r][i] - x[j][i];
        // The root is left out for Euclid because it does not change the order: squared distances
        // 4 and 9 sort as 2 and 3 do.
        s += c.distance == "Euclid" ? diff * diff : std::fabs(diff);
      }
      d.push_back({s, j});
    }
    std::sort(d.begin(), d.end());
    return std::vector<std::pair<double, int>>(d.begin(), d.begin() + c.k);
  };
  // The names carry distance and k, such as "knn_Euclid5", and the suffixes "c" and "r" keep the
  // files of the two runs apart.
  const std::string name = "knn_" + c.distance + std::to_string(c.k);
  const std::vector<std::string> entries = {"k値=" + std::to_string(c.k), "距離関数=" + c.distance};
  auto cls = call("NearLearn.so", "knn", t, learnFile(name + "c", "KNN", entries, "cls", "x1,x2,x3"));
  // A run that ends with a fault can leave out[0] null, so the test must stop here before the
  // columns are read.
  ASSERT_EQ(cls->result, "knn,0");
  auto reg = call("NearLearn.so", "knn", t, learnFile(name + "r", "KNN", entries, "y", "x1,x2,x3"));
  ASSERT_EQ(reg->result, "knn,0");
  const auto predicted = textColumn(*cls->out[0], "予測値");
  const auto confidence = realColumn(*cls->out[0], "確信度");
  const auto mean = realColumn(*reg->out[0], "予測値");
  ASSERT_EQ(static_cast<int>(predicted.size()), n);
  const int clsCol = columnOf(t, "cls"), yCol = columnOf(t, "y");
  for (int r = 0; r < n; ++r) {
    std::map<std::string, int> votes;
    double sum = 0;
    // The same neighbours serve both references: their labels are counted and their y values are
    // summed with equal weight.
    for (const auto& [dist, j] : nearest(r)) {
      ++votes[t.rows[j][clsCol]];
      sum += std::stod(t.rows[j][yCol]);
    }
    std::string best;
    // Starting below 0 lets the first label win at once. With votes a 2, b 2 and c 1, a sets the
    // mark at 2, b does not exceed it, and a stays.
    int most = -1;
    for (const auto& [label, count] : votes)  // classes in order: the first of equals wins
      if (count > most) best = label, most = count;
    EXPECT_EQ(predicted[r], best) << "row " << r;
    // Confidence is the winner's share of the k votes: 3 votes of 5 give 0.6.
    EXPECT_NEAR(confidence[r], static_cast<double>(most) / c.k, 1e-12);
    EXPECT_NEAR(mean[r], sum / c.k, 1e-9);
  }
}

// With k = 1 each row's single neighbour is the row itself, so its own class with confidence 1 and
// its own y are expected. The larger values exercise real votes under both distances.
INSTANTIATE_TEST_SUITE_P(Distances, KnnBruteForce,
                         ::testing::Values(KnnCase{"Manhattan", 1}, KnnCase{"Manhattan", 5}, KnnCase{"Euclid", 5},
                                           KnnCase{"Euclid", 9}));

// The first part compares whole sheets from learning and from predicting with the stored model.
// The second learns again with class weights and checks that the weight reaches the vote.
TEST(Knn, IrisModelScoresTheSameThroughThePredictExportAndWeightsTheVote) {
  const Table t = iris();
  auto learnt = call("NearLearn.so", "knn", t,
                     learnFile("iris_knn", "KNN", {"k値=5", "距離関数=Euclid"}, "species",
                               "sepal_length,sepal_width,petal_length,petal_width"));
  ASSERT_EQ(learnt->result, "knn,0");
  // This relies on the model that the learning call above stored under the name "iris_knn", so the
  // order of the two calls matters.
  auto again = call("NearPredict.so", "knnpredict", t, predictFile("iris_knn"));
  ASSERT_EQ(again->result, "knnpredict,0");
  EXPECT_EQ(plugintest::cells(*learnt->out[0]), plugintest::cells(*again->out[0]));
  const auto names = learnt->out[0]->column_names();
  // The order is part of the expectation: target, prediction, confidence, then one column for each
  // class.
  EXPECT_EQ(names, (std::vector<std::string>{"species", "予測値", "確信度", "Iris-setosa", "Iris-versicolor",
                                             "Iris-virginica"}));
  const auto actual = textColumn(*learnt->out[0], "species");
  const auto predicted = textColumn(*learnt->out[0], "予測値");
  int right = 0;
  for (size_t i = 0; i < actual.size(); ++i) right += actual[i] == predicted[i];
  // The iris data has 150 rows, so this asks for at least about 93 % right. The rows score
  // themselves, which makes the bound easier to reach than on unseen data.
  EXPECT_GE(right, 140);

  // A class weight of 0 takes the class out of every vote.
  auto weighted = call("NearLearn.so", "knn", t,
                       learnFile("iris_knn_w", "KNN", {"k値=5", "距離関数=Euclid"}, "species", "petal_length,petal_width",
                                 {"重み付け方法=クラス指定", "重みクラス=Iris-setosa,1,Iris-versicolor,0,Iris-virginica,1"}));
  ASSERT_EQ(weighted->result, "knn,0");
  // This has to hold for the versicolor rows as well, even where their nearest neighbours are
  // mostly versicolor.
  for (const auto& p : textColumn(*weighted->out[0], "予測値")) EXPECT_NE(p, "Iris-versicolor");
}

TEST(Knn, ParameterFaultsEndWithTheirCodes) {
  const Table t = iris();
  // Each case spoils one setting and leaves the others valid: k below 1, an unknown distance, an
  // unknown target, and an unknown name in the feature list.
  struct Case {
    std::vector<std::string> entries;
    std::string target, features, result;
  } cases[] = {
      {{"k値=0", "距離関数=Euclid"}, "species", "petal_length", "knn,102"},
      {{"k値=3", "距離関数=Chebyshev"}, "species", "petal_length", "knn,102"},
      {{"k値=3", "距離関数=Euclid"}, "nothing", "petal_length", "knn,102"},
      {{"k値=3", "距離関数=Euclid"}, "species", "petal_length,nothing", "knn,102"},
  };
  int i = 0;
  for (const auto& c : cases) {
    auto o = call("NearLearn.so", "knn", t, learnFile("knn_fault" + std::to_string(i++), "KNN", c.entries, c.target, c.features));
    EXPECT_EQ(o->result, c.result) << c.entries[0] << " " << c.target;
    // A fault must leave no half-scored sheet behind.
    EXPECT_EQ(o->out[0], nullptr);
  }
  // A parameter file that cannot be opened ends with 101, while one that is read but holds bad
  // settings ends with 102 as above.
  auto missing = plugintest::call(plugintest::loadExport("NearLearn.so", "knn"), "knn", t.sheet(), "no-such.ifo");
  EXPECT_EQ(missing->result, "knn,101");
}

// ---------------------------------------------------------------- networks

namespace {

// Least squares or ridge on the standardised columns with an unpenalised
// intercept: the fitted values.
std::vector<double> ridgeFit(const std::vector<std::vector<double>>& x, const std::vector<double>& y, double lambda) {
  // The width is taken from the first row, so x must hold at least one row and all rows must be
  // equally long.
  const int n = static_cast<int>(x.size()), d = static_cast<int>(x[0].size());
  Eigen::MatrixXd X(n, d + 1);
  Eigen::VectorXd Y(n);
  for (int r = 0; r < n; ++r) {
    // The column of ones carries the intercept, which shifts the features one place to the right.
    X(r, 0) = 1;
    for (int c = 0; c < d; ++c) X(r, c + 1) = x[r][c];
    Y(r) = y[r];
  }
  Eigen::MatrixXd P = Eigen::MatrixXd::Identity(d + 1, d + 1) * lambda;
  // The intercept is left out of the penalty; otherwise a large lambda would pull the fitted
  // values towards 0 instead of towards the mean of y.
  P(0, 0) = 0;
  // Solves the normal equations directly. For x = -1, 1 and y = 0, 4 the intercept is 4 / 2 = 2
  // and the slope 4 / (2 + lambda): lambda 0 gives slope 2 and fits 0, 4, and lambda 2 gives slope
  // 1 and fits 1, 3.
  const Eigen::VectorXd beta = (X.transpose() * X + P).ldlt().solve(X.transpose() * Y);
  const Eigen::VectorXd fit = X * beta;
  // Two pointers cannot be taken as a list of doubles, so the braces choose the vector's range
  // constructor and copy the n fitted values.
  return {fit.data(), fit.data() + n};
}

}  // namespace

// Without hidden units and with a linear output the network is a linear model, so its minimiser
// must reach the solution that ridgeFit computes in closed form.
TEST(NeuralNetwork, WithoutHiddenUnitsEqualsLeastSquaresAndRidge) {
  const Table t = madeUp(120, 3);
  const auto x = standardised(t, {"x1", "x2", "x3"});
  std::vector<double> y;
  // Position 4 must be the column "y" that the network learns below; a changed column order in the
  // table would compare against the wrong target.
  for (const auto& r : t.rows) y.push_back(std::stod(r[4]));
  // Decay 0 is plain least squares, and the other values are handed to ridgeFit unchanged as
  // lambda. This pins the scale of the penalty relative to the sum of squares.
  for (double decay : {0.0, 2.5, 40.0}) {
    // Multiplying by 10 keeps the decimal point out of the file names: nnet_ls0, nnet_ls25 and
    // nnet_ls400.
    const std::string name = "nnet_ls" + std::to_string(static_cast<int>(decay * 10));
    auto o = call("NeuroLearn.so", "nnet", t,
                  learnFile(name, "NeuralNetwork",
                            {"隠れ層のユニット数=0", "WeightDecay=" + std::to_string(decay), "繰り返し最大数=200",
                             "目的関数=Linear-Sum of Square"},
                            "y", "x1,x2,x3"));
    ASSERT_EQ(o->result, "nnet,0");
    const auto fitted = realColumn(*o->out[0], "予測値");
    const auto reference = ridgeFit(x, y, decay);
    const auto residual = realColumn(*o->out[0], "残差");
    for (size_t r = 0; r < y.size(); ++r) {
      // The network arrives by iteration and the reference by a direct solve, hence the wider
      // tolerance here than for the residual, which is a single subtraction.
      EXPECT_NEAR(fitted[r], reference[r], 1e-6) << "decay " << decay << " row " << r;
      EXPECT_NEAR(residual[r], y[r] - fitted[r], 1e-9);
    }
  }
}

// The analytic gradient is compared weight by weight with the slope of the loss itself, so a
// mistake in any layer's derivative shows at the index of its weight.
TEST(NeuralNetwork, GradientMatchesFiniteDifferencesForEveryObjective) {
  platform::CRand rng(11);
  // Maps 0 to 32767 onto -0.5 to 0.5. The fixed seed makes the data the same in each run.
  auto draw = [&] { return rng.next() / 32767.0 - 0.5; };
  learnkit::Dataset data;
  data.rows = 12;
  data.cols = 3;
  for (int r = 0; r < data.rows; ++r) {
    for (int c = 0; c < data.cols; ++c) data.x.push_back(draw() * 4);
    // Classes repeat every 3 rows and weights (0.5, 0.75, 1, 1.25) every 4, so the 12 rows hold
    // each pair of class and weight exactly once.
    data.y.push_back(r % 3);
    data.w.push_back(0.5 + (r % 4) * 0.25);
  }
  learnkit::TargetInfo target;
  // Type 1 is a category target, for which data.y holds positions in the class list rather than
  // values to fit.
  target.type = 1;
  target.classes = {"a", "b", "c"};
  const auto targets = learnkit::networkTargets(target, data);
  for (const auto& name : {"Linear-Sum of Square", "Sigmoid-Sum of Square", "Sigmoid-Binomial", "Softmax-Binomial",
                           "Softmax-Multinomial"}) {
    for (int hidden : {0, 3}) {
      learnkit::Network net;
      net.inputs = 3;
      net.hidden = hidden;
      net.outputs = 3;
      // The result is dereferenced without a check, so each name in the list must be one that
      // objectiveOf knows.
      net.objective = *learnkit::objectiveOf(name);
      // A decay other than 0 brings the penalty into the comparison, so its derivative is checked
      // together with that of the data.
      net.decay = 0.3;
      learnkit::initWeights(net, 5);
      std::vector<double> grad;
      net.loss(net.w, data, targets, &grad);
      for (size_t i = 0; i < net.w.size(); ++i) {
        const double h = 1e-6;
        auto up = net.w, down = net.w;
        up[i] += h;
        down[i] -= h;
        // Central difference: the second-order terms cancel. For a loss of w squared at w = 3 the
        // difference is 12e-6, and divided by 2e-6 it gives the slope 6. A null gradient asks for
        // the loss alone.
        const double numeric = (net.loss(up, data, targets, nullptr) - net.loss(down, data, targets, nullptr)) / (2 * h);
        // The tolerance grows with the slope once it exceeds 1 and stays absolute below that,
        // where rounding in the two losses dominates.
        EXPECT_NEAR(grad[i], numeric, 1e-6 * std::max(1.0, std::fabs(numeric))) << name << " hidden " << hidden << " w" << i;
      }
    }
  }
}

// Rows beyond one block are summed block by block (and on several threads):
// the loss and gradient of 10,000 rows, some weighted 0, are those of the
// rows taken one at a time, and the loss is the same whether or not the
// gradient is asked for.
TEST(NeuralNetwork, ManyRowsSumToTheirRowsOneByOne) {
  platform::CRand rng(23);
  auto draw = [&] { return rng.next() / 32767.0 - 0.5; };
  learnkit::Dataset data;
  data.rows = 10000;
  data.cols = 3;
  for (int r = 0; r < data.rows; ++r) {
    for (int c = 0; c < data.cols; ++c) data.x.push_back(draw() * 4);
    data.y.push_back(r % 2);
    // Every seventh row weighs 0 and the others 1, 1.5 or 2: row 7 gets 0 and row 8 gets 1 + 2 x
    // 0.5 = 2. Rows without weight must add nothing to either sum.
    data.w.push_back(r % 7 == 0 ? 0.0 : 1.0 + (r % 3) * 0.5);
  }
  learnkit::TargetInfo target;
  target.type = 1;
  target.classes = {"a", "b"};
  const auto targets = learnkit::networkTargets(target, data);
  for (const auto& [name, hidden] : {std::pair{"Softmax-Multinomial", 3}, std::pair{"Sigmoid-Binomial", 0},
                                     std::pair{"Linear-Sum of Square", 2}}) {
    learnkit::Network net;
    net.inputs = 3;
    net.hidden = hidden;
    net.outputs = 2;
    net.objective = *learnkit::objectiveOf(name);
    // The penalty belongs to the weights and not to a row. With a decay, the single-row calls
    // would add it 10,000 times where the full call adds it once.
    net.decay = 0;
    learnkit::initWeights(net, 9);
    std::vector<double> grad;
    const double loss = net.loss(net.w, data, targets, &grad);
    // Compared exactly: leaving out the gradient must not change the order in which the loss is
    // summed.
    EXPECT_EQ(net.loss(net.w, data, targets, nullptr), loss) << name;
    double sum = 0;
    std::vector<double> gradSum(net.w.size(), 0.0), one;
    for (int r = 0; r < data.rows; ++r) {
      learnkit::Dataset row;
      row.rows = 1;
      row.cols = 3;
      // Features lie row after row, 3 to a row, so row 2 takes positions 6 to 8.
      row.x.assign(data.x.begin() + r * 3, data.x.begin() + r * 3 + 3);
      row.y = {data.y[r]};
      row.w = {data.w[r]};
      // Targets lie row after row too, with one value for each output: row 2 takes positions 4 and
      // 5.
      const std::vector<double> t(targets.begin() + r * 2, targets.begin() + r * 2 + 2);
      // The vector "one" is reused without being cleared, so the call has to replace its contents;
      // adding to them would count earlier rows again.
      sum += net.loss(net.w, row, t, &one);
      for (size_t i = 0; i < one.size(); ++i) gradSum[i] += one[i];
    }
    // The blocks add the terms in another order than this loop does, so the sums agree to rounding
    // and not to the last bit.
    EXPECT_NEAR(loss, sum, 1e-9 * std::fabs(sum)) << name;
    for (size_t i = 0; i < grad.size(); ++i)
      EXPECT_NEAR(grad[i], gradSum[i], 1e-9 * std::max(1.0, std::fabs(gradSum[i]))) << name << " w" << i;
  }
}

// The minimiser's loss lays its rows out once for all its evaluations: loss
// and gradient are those of a fresh evaluation to the last bit, at the first
// point and at the next, for every objective, two classes (with rows where
// both outputs tie) and three.
TEST(NeuralNetwork, KeptRowsGiveTheLossAndGradientOfAFreshEvaluationExactly) {
  platform::CRand rng(31);
  auto draw = [&] { return rng.next() / 32767.0 - 0.5; };
  for (int classes : {2, 3}) {
    learnkit::Dataset data;
    // Enough rows to go beyond a single block, so the kept layout is checked across block borders
    // as well.
    data.rows = 9000;
    data.cols = 3;
    for (int r = 0; r < data.rows; ++r) {
      for (int c = 0; c < data.cols; ++c) data.x.push_back(draw() * 4);
      data.y.push_back(r % classes);
      data.w.push_back(r % 5 == 0 ? 0.0 : 1.0 + (r % 3) * 0.5);
    }
    learnkit::TargetInfo target;
    target.type = 1;
    target.classes = classes == 2 ? std::vector<std::string>{"a", "b"} : std::vector<std::string>{"a", "b", "c"};
    const auto targets = learnkit::networkTargets(target, data);
    for (const auto& name : {"Linear-Sum of Square", "Sigmoid-Sum of Square", "Sigmoid-Binomial", "Softmax-Binomial",
                             "Softmax-Multinomial"}) {
      for (int hidden : {0, 3}) {
        for (bool tied : {false, true}) {
          learnkit::Network net;
          net.inputs = 3;
          net.hidden = hidden;
          net.outputs = classes;
          net.objective = *learnkit::objectiveOf(name);
          net.decay = 0.2;
          learnkit::initWeights(net, 13);
          // A hidden unit has 3 input weights and a bias, an output S weights and a bias. With 3
          // hidden units the outputs start at 12, the first taking 12 to 15 and the second 16 to
          // 19; without hidden units they take 0 to 3 and 4 to 7.
          const int S = hidden > 0 ? hidden : 3, outputsFrom = hidden * 4;
          if (tied)  // the second output's weights are the first's: every row ties
            std::copy(net.w.begin() + outputsFrom, net.w.begin() + outputsFrom + S + 1,
                      net.w.begin() + outputsFrom + S + 1);
          // Every weight moves by the same step, so tied outputs stay tied at the second point,
          // while anything the evaluator carried over from the first point would show.
          auto next = net.w;
          for (double& v : next) v += 0.05;
          const std::string what = std::string(name) + " hidden " + std::to_string(hidden) + " classes " +
                                   std::to_string(classes) + (tied ? " tied" : "");
          learnkit::NetworkLoss kept(net, data, targets, true);
          // Asserted first, because the comparisons below say nothing about kept rows unless rows
          // are really kept.
          ASSERT_TRUE(kept.keepsRows());
          // One evaluator serves both points in turn, as it would inside a minimiser, while the
          // reference is computed anew for each.
          for (const auto* point : {&net.w, &next}) {
            std::vector<double> fresh, again;
            const double loss = net.loss(*point, data, targets, &fresh);
            // Equality is exact on purpose: the smallest difference in the loss or gradient could
            // send a minimiser along another path and change the learnt model.
            EXPECT_EQ(kept.evaluate(*point, &again), loss) << what;
            EXPECT_EQ(again, fresh) << what;
            // Asking for the loss alone right after a call with a gradient must give the same
            // value again.
            EXPECT_EQ(kept.evaluate(*point, nullptr), loss) << what;
          }
        }
      }
    }
  }
}

TEST(NeuralNetwork, TwoHiddenUnitsLearnXorAndThePrintListsTheWeights) {
  Table t;
  t.names = {"a", "b", "xor"};
  t.types = {2, 2, 1};
  // No straight line separates these classes, so the network has to use its hidden units; two are
  // enough.
  t.rows = {{"0", "0", "no"}, {"0", "1", "yes"}, {"1", "0", "yes"}, {"1", "1", "no"}};
  // The random seed is set because training on XOR can end in a poor local minimum, depending on
  // the starting weights.
  auto o = call("NeuroLearn.so", "nnet", t,
                learnFile("xor", "NeuralNetwork",
                          {"隠れ層のユニット数=2", "WeightDecay=0", "繰り返し最大数=500", "目的関数=Softmax-Multinomial"},
                          "xor", "a,b", {"乱数の初期値=1", "重み付け方法=なし"}));
  ASSERT_EQ(o->result, "nnet,0");
  EXPECT_EQ(textColumn(*o->out[0], "予測値"), (std::vector<std::string>{"no", "yes", "yes", "no"}));
  // With decay 0 nothing holds the weights back, so the fit can push the class probabilities close
  // to 0 and 1.
  for (double c : realColumn(*o->out[0], "確信度")) EXPECT_GT(c, 0.9);

  auto print = plugintest::loadExport("NeuroPredict.so", "nnetprint");
  // The print export is called directly, with its three argument arrays, the model path and the
  // path of the text to write. The temporary string from modelPath lives until the call has
  // returned.
  intptr_t slots[4] = {};
  int16_t ints[4] = {};
  double dbls[4] = {};
  const std::string text = (std::filesystem::current_path() / "m.txt").string();
  print(ints, dbls, slots, modelPath("xor").c_str(), text.c_str(), nullptr);
  std::ifstream in(text);
  std::stringstream s;
  s << in.rdbuf();
  // The text must give the hidden unit count and a section for an output named by its class.
  EXPECT_NE(s.str().find("隠れユニット数=2"), std::string::npos);
  EXPECT_NE(s.str().find("[出力 yes]"), std::string::npos);
}

// Each entry list has one setting that cannot be used with the numeric target "y", and learning
// must refuse it before it allocates or trains anything large.
TEST(NeuralNetwork, SoftmaxOnANumberTargetAndBadEntriesEndWith102) {
  const Table t = madeUp(30, 2);
  // With one input, h hidden units need 2h + (h + 1) = 3h + 1 weights: 6,000,001 for the fifth
  // list and 6,000,000,001 for the last, which is past the int limit of 2,147,483,647.
  for (const auto& entries : std::vector<std::vector<std::string>>{
           {"隠れ層のユニット数=1", "WeightDecay=0", "繰り返し最大数=10", "目的関数=Softmax-Multinomial"},
           {"隠れ層のユニット数=-1", "WeightDecay=0", "繰り返し最大数=10", "目的関数=Linear-Sum of Square"},
           {"隠れ層のユニット数=1", "WeightDecay=-1", "繰り返し最大数=10", "目的関数=Linear-Sum of Square"},
           {"隠れ層のユニット数=1", "WeightDecay=0", "繰り返し最大数=10", "目的関数=Cubic"},
           // More weights than the memory setting holds, and more than an int counts.
           {"隠れ層のユニット数=2000000", "WeightDecay=0", "繰り返し最大数=10", "目的関数=Linear-Sum of Square"},
           {"隠れ層のユニット数=2000000000", "WeightDecay=0", "繰り返し最大数=10", "目的関数=Linear-Sum of Square"}}) {
    auto o = call("NeuroLearn.so", "nnet", t, learnFile("nnet_bad", "NeuralNetwork", entries, "y", "x1"));
    // The third entry is the same in every list, so the message leaves it out.
    EXPECT_EQ(o->result, "nnet,102") << entries[0] << entries[1] << entries[3];
  }
}

// Once centres and widths are fixed, the outputs are linear in the unit activations. The test
// reads them back from the model, computes the activations and expects the fit that ridgeFit finds
// on them.
TEST(RbfNetwork, OutputWeightsEqualRidgeOnItsUnits) {
  const Table t = madeUp(90, 5);
  auto o = call("RadialLearn.so", "rbfn", t,
                learnFile("rbfn", "NeuralNetwork",
                          {"WeightDecay=0.5", "繰り返し最大数=300", "係数=1.2", "目的関数=Linear-Sum of Square"}, "y",
                          "x1,x2", {"乱数の初期値=3", "重み付け方法=なし"}));
  ASSERT_EQ(o->result, "rbfn,0");
  learnkit::RbfnModel m;
  ASSERT_TRUE(learnkit::readRbfnModel(modelPath("rbfn"), m));
  // The number of units follows from the number of training rows and is not a setting in the
  // parameter file.
  EXPECT_EQ(m.units, learnkit::rbfnUnitCount(90));
  std::unique_ptr<dslib::DataSheet> sheet(t.sheet());
  learnkit::Dataset data;
  std::unique_ptr<learnkit::RawColumn> targetColumn;
  // The rows are encoded with the encoder stored in the model, so the activations see the same
  // scaling as in training. An empty string reports success.
  ASSERT_EQ(learnkit::buildScoring(*sheet, m.header.target, m.header.encoder, data, targetColumn), "");
  const learnkit::Dataset f = learnkit::rbfnFeatures(m, data);
  std::vector<std::vector<double>> phi(f.rows);
  // Cuts the flat activations into rows, with one column for each unit, because ridgeFit expects a
  // vector per row.
  for (int r = 0; r < f.rows; ++r) phi[r].assign(&f.x[r * f.cols], &f.x[r * f.cols] + f.cols);
  // The lambda is the WeightDecay of the parameter file, and the activations go in without being
  // standardised again.
  const auto reference = ridgeFit(phi, data.y, 0.5);
  const auto fitted = realColumn(*o->out[0], "予測値");
  for (int r = 0; r < f.rows; ++r) EXPECT_NEAR(fitted[r], reference[r], 1e-6) << "row " << r;
  // Widths: the coefficient times the distance to the nearest other centre.
  for (int j = 0; j < m.units; ++j) {
    double nearest = 1e300;
    for (int l = 0; l < m.units; ++l) {
      // A centre's distance to itself is 0 and would make every expected width 0.
      if (l == j) continue;
      double s = 0;
      for (int i = 0; i < m.dims; ++i) s += std::pow(m.centres[j * m.dims + i] - m.centres[l * m.dims + i], 2);
      nearest = std::min(nearest, std::sqrt(s));
    }
    // Centres at 0, 3 and 4 on one axis have nearest distances 3, 1 and 1, so the coefficient 1.2
    // gives widths 3.6, 1.2 and 1.2.
    EXPECT_NEAR(m.widths[j], 1.2 * nearest, 1e-12);
  }
  auto again = call("RadialPredict.so", "rbfnpredict", t, predictFile("rbfn"));
  ASSERT_EQ(again->result, "rbfnpredict,0");
  EXPECT_EQ(plugintest::cells(*o->out[0]), plugintest::cells(*again->out[0]));
}

// ---------------------------------------------------------------- SVM

TEST(Svm, TwoClassModelScoresAsSvmPredictDoes) {
  Table t = iris();
  plugintest::Rows two;
  for (const auto& r : t.rows)
    if (r[4] != "Iris-setosa") two.push_back(r);
  // Replaced after the loop, which still reads the old rows, and before learning and
  // standardised(), so that both scale by the two remaining classes alone.
  t.rows = two;
  const std::string features = "sepal_length,sepal_width,petal_length,petal_width";
  // The same model text is scored by the plugin and by libsvm's program, so kernel, parameters and
  // support vectors must all be stored as libsvm reads them.
  for (const std::string kernel : {"Linear", "Gaussian", "Polynomial"}) {
    const std::string name = "svm_" + kernel;
    auto o = call("MarginLearn.so", "svm", t,
                  learnFile(name, "SupportVectorMachine",
                            {"Kernel関数=" + kernel, "Kernel関数のパラメータ=0.5", "Slack変数の係数=2", "回帰分析の精度=0.1"},
                            "species", features));
    ASSERT_EQ(o->result, "svm,0");
    const std::string model = readText(modelPath(name));
    EXPECT_EQ(model.rfind("SVM", 0), 0u);
    // libsvm's part of the model and the rows in libsvm's text form.
    const std::string libsvmModel = (std::filesystem::current_path() / (name + ".libsvm")).string();
    // The 7 skips "libsvm" and its line end. The temporary stream closes at the end of the
    // statement, so the file is complete when svm-predict opens it.
    std::ofstream(libsvmModel) << model.substr(model.find("libsvm\n") + 7);
    const auto x = standardised(t, {"sepal_length", "sepal_width", "petal_length", "petal_width"});
    const std::string rows = (std::filesystem::current_path() / (name + ".rows")).string();
    {
      std::ofstream out(rows);
      // 17 significant digits bring a double back unchanged, so svm-predict scores the same
      // values. The enclosing block closes the file before the program runs.
      out.precision(17);
      for (size_t r = 0; r < x.size(); ++r) {
        // Labels are positions in the class order, versicolor 0 and virginica 1, and the
        // comparison below turns them back into names.
        out << (t.rows[r][4] == "Iris-versicolor" ? 0 : 1);
        // libsvm's format counts features from 1 and may leave out zeros: 0.5, 0, -1.2, 0.3
        // becomes "1:0.5 3:-1.2 4:0.3".
        for (size_t c = 0; c < x[r].size(); ++c)
          if (x[r][c] != 0) out << ' ' << c + 1 << ':' << x[r][c];
        out << '\n';
      }
    }
    const std::string answers = rows + ".out";
    // Needs svm-predict on the search path; a failed run stops the test here instead of comparing
    // against an empty or stale answer file.
    ASSERT_EQ(std::system(("svm-predict " + rows + " " + libsvmModel + " " + answers + " > /dev/null").c_str()), 0);
    std::ifstream in(answers);
    const auto predicted = textColumn(*o->out[0], "予測値");
    int label = 0;
    for (size_t r = 0; r < predicted.size(); ++r) {
      // There must be one answer for each row, so a file that ends early fails instead of
      // repeating the last label.
      ASSERT_TRUE(in >> label);
      EXPECT_EQ(predicted[r], label == 0 ? "Iris-versicolor" : "Iris-virginica") << kernel << " row " << r;
    }
  }
}

// A linear two-class model scores each row with the weights folded from its
// support vectors: the decision values equal the sum over the support vectors
// of the model file, row by row.
TEST(Svm, LinearDecisionValuesAreTheSupportVectorSums) {
  Table t = iris();
  plugintest::Rows two;
  for (const auto& r : t.rows)
    if (r[4] != "Iris-setosa") two.push_back(r);
  t.rows = two;
  auto o = call("MarginLearn.so", "svm", t,
                learnFile("svm_fold", "SupportVectorMachine",
                          {"Kernel関数=Linear", "Kernel関数のパラメータ=", "Slack変数の係数=2", "回帰分析の精度=0.1"},
                          "species", "sepal_length,sepal_width,petal_length,petal_width"));
  ASSERT_EQ(o->result, "svm,0");
  // libsvm's part of the model: "rho", "label" and the support vectors.
  std::istringstream model(readText(modelPath("svm_fold")).substr(readText(modelPath("svm_fold")).find("libsvm\n") + 7));
  std::string line;
  double rho = 0;
  int firstLabel = -1;
  // Each entry holds a support vector's coefficient and its index and value pairs: "1.5 1:-0.2
  // 3:0.7" gives 1.5 with (1, -0.2) and (3, 0.7). Indices left out stand for 0.
  std::vector<std::pair<double, std::vector<std::pair<int, double>>>> vectors;
  // Lines after "SV" have no keyword, so the flag decides how they are read and must be tested
  // before the keywords.
  bool inVectors = false;
  while (std::getline(model, line)) {
    std::istringstream in(line);
    if (inVectors) {
      double coef = 0;
      in >> coef;
      std::vector<std::pair<int, double>> nodes;
      int index = 0;
      char colon = 0;
      double value = 0;
      while (in >> index >> colon >> value) nodes.emplace_back(index, value);
      vectors.emplace_back(coef, nodes);
    } else if (line.rfind("rho ", 0) == 0) {
      rho = std::stod(line.substr(4));
    } else if (line.rfind("label ", 0) == 0) {
      // The first label is the class on the positive side of the decision value, which tells which
      // score column to compare.
      firstLabel = std::stoi(line.substr(6));
    } else if (line == "SV") {
      inVectors = true;
    }
  }
  ASSERT_FALSE(vectors.empty());
  ASSERT_GE(firstLabel, 0);
  const auto x = standardised(t, {"sepal_length", "sepal_width", "petal_length", "petal_width"});
  const auto scores = realColumn(*o->out[0], firstLabel == 0 ? "Iris-versicolor" : "Iris-virginica");
  ASSERT_EQ(scores.size(), x.size());
  for (size_t r = 0; r < x.size(); ++r) {
    // The decision value is the sum of coefficient times dot product, less rho. With rho 0.5,
    // vectors 2 and -1 with coefficients 1 and -1, and x = 1, it is 2 + 1 - 0.5 = 2.5.
    double dec = -rho;
    for (const auto& [coef, nodes] : vectors)
      for (const auto& [index, value] : nodes) dec += coef * value * x[r][index - 1];
    // Folding the weights first adds the products in another order, so a small relative difference
    // is allowed.
    EXPECT_NEAR(scores[r], dec, 1e-9 * std::max(1.0, std::fabs(dec))) << "row " << r;
  }
}

// Classes by a linear kernel are trained by the linear solver: each row's
// class is the class libsvm's own svm-train and svm-predict give on the same
// standardised rows, with the same C and class weights, for two classes and
// for three (where the decision DAG meets libsvm's vote), but for the rows
// named: the linear solver keeps its intercept small where libsvm leaves it
// free, which moves the boundary a little; versicolor and virginica overlap,
// and one of their rows lies on that boundary.
TEST(Svm, LinearKernelClassesAreLibsvmsOwn) {
  const Table all = iris();
  Table two = all;
  two.rows.clear();
  for (const auto& r : all.rows)
    if (r[4] != "Iris-setosa") two.rows.push_back(r);
  // The position in these lists is the label number in libsvm's files and the number in its -w
  // options, so the order must match the weights in the cases.
  const std::vector<std::string> classes3 = {"Iris-setosa", "Iris-versicolor", "Iris-virginica"};
  const std::vector<std::string> classes2 = {"Iris-versicolor", "Iris-virginica"};
  struct Case {
    std::string name, fn;
    // Points at a table local to the test, as does the class list below, so the cases copy
    // neither.
    const Table* t;
    const std::vector<std::string>* classes;
    std::string slack;
    std::vector<double> weights;  // by class, empty: none
    std::set<size_t> otherRows;   // rows whose class differs from libsvm's
  } cases[] = {
      {"lin2", "svm", &two, &classes2, "2", {}, {83}},
      {"lin2w", "svm", &two, &classes2, "1", {3, 1}, {}},
      {"lin3", "dag_svm", &all, &classes3, "1", {}, {}},
      {"lin3w", "dag_svm", &all, &classes3, "0.5", {1, 0.5, 4}, {}},
  };
  const std::vector<std::string> cols = {"sepal_length", "sepal_width", "petal_length", "petal_width"};
  for (const Case& c : cases) {
    std::vector<std::string> weighting = {"重み付け方法=なし"};
    std::string libsvmWeights;
    if (!c.weights.empty()) {
      std::string list;
      for (size_t k = 0; k < c.weights.size(); ++k) {
        // Builds the same weights in both notations: {3, 1} becomes
        // "Iris-versicolor,3.000000,Iris-virginica,1.000000" for the plugin and " -w0 3.000000 -w1
        // 1.000000" for svm-train.
        list += (k ? "," : "") + (*c.classes)[k] + "," + std::to_string(c.weights[k]);
        libsvmWeights += " -w" + std::to_string(k) + " " + std::to_string(c.weights[k]);
      }
      weighting = {"重み付け方法=クラス指定", "重みクラス=" + list};
    }
    auto o = call("MarginLearn.so", c.fn, *c.t,
                  learnFile(c.name, "SupportVectorMachine",
                            {"Kernel関数=Linear", "Kernel関数のパラメータ=", "Slack変数の係数=" + c.slack,
                             "回帰分析の精度=0.1"},
                            "species", "sepal_length,sepal_width,petal_length,petal_width", weighting));
    ASSERT_EQ(o->result, c.fn + ",0");
    const auto x = standardised(*c.t, cols);
    const std::string rows = (std::filesystem::current_path() / (c.name + ".rows")).string();
    {
      std::ofstream out(rows);
      out.precision(17);
      for (size_t r = 0; r < x.size(); ++r) {
        out << std::find(c.classes->begin(), c.classes->end(), c.t->rows[r][4]) - c.classes->begin();
        for (size_t k = 0; k < x[r].size(); ++k)
          if (x[r][k] != 0) out << ' ' << k + 1 << ':' << x[r][k];
        out << '\n';
      }
    }
    const std::string model = rows + ".model", answers = rows + ".out";
    // -t 0 chooses the linear kernel and -c the same C as the plugin's; each -w multiplies C for
    // its class. Here libsvm trains its own model instead of reading the plugin's.
    ASSERT_EQ(std::system(("svm-train -q -t 0 -c " + c.slack + libsvmWeights + " " + rows + " " + model).c_str()), 0);
    ASSERT_EQ(std::system(("svm-predict " + rows + " " + model + " " + answers + " > /dev/null").c_str()), 0);
    std::ifstream in(answers);
    const auto predicted = textColumn(*o->out[0], "予測値");
    ASSERT_EQ(predicted.size(), x.size());
    int label = 0;
    for (size_t r = 0; r < predicted.size(); ++r) {
      ASSERT_TRUE(in >> label);
      // Works both ways: an unlisted row must agree with libsvm and a listed one must differ. If
      // row 83 of "lin2" came to agree, the test would fail and the list would need changing.
      EXPECT_EQ(predicted[r] == (*c.classes)[label], !c.otherRows.count(r)) << c.name << " row " << r;
    }
  }
}

TEST(Svm, ThreeClassesWalkTheDagAndRegressionRecoversTheLine) {
  const Table t = iris();
  auto o = call("MarginLearn.so", "dag_svm", t,
                learnFile("dag", "SupportVectorMachine",
                          {"Kernel関数=Gaussian", "Kernel関数のパラメータ=0.5", "Slack変数の係数=1", "回帰分析の精度=0.1"},
                          "species", "sepal_length,sepal_width,petal_length,petal_width"));
  ASSERT_EQ(o->result, "dag_svm,0");
  // The two-class file starts with "SVM"; the model of the DAG must not, so the two kinds can be
  // told apart.
  EXPECT_NE(readText(modelPath("dag")).rfind("SVM", 0), 0u);
  const auto actual = textColumn(*o->out[0], "species");
  const auto predicted = textColumn(*o->out[0], "予測値");
  int right = 0;
  for (size_t i = 0; i < actual.size(); ++i) right += actual[i] == predicted[i];
  EXPECT_GE(right, 140);
  // Scores again from the stored model, and the whole sheet must come out as it did while
  // learning.
  auto again = call("MarginLearn.so", "dag_svm_predict", t, predictFile("dag"));
  ASSERT_EQ(again->result, "dag_svm_predict,0");
  EXPECT_EQ(plugintest::cells(*o->out[0]), plugintest::cells(*again->out[0]));

  Table line;
  line.names = {"x", "y"};
  line.types = {3, 3};
  for (int i = 0; i <= 40; ++i) {
    // Steps of 0.25 from 0 to 10 are written exactly by to_string with its six decimals, as are
    // the values of 2x + 1, so the points lie on the line without rounding.
    const double x = i * 0.25;
    line.rows.push_back({std::to_string(x), std::to_string(2 * x + 1)});
  }
  auto svr = call("MarginLearn.so", "svr", line,
                  learnFile("svr", "SupportVectorMachine",
                            {"Kernel関数=Linear", "Kernel関数のパラメータ=", "Slack変数の係数=100", "回帰分析の精度=0.1"}, "y", "x"));
  ASSERT_EQ(svr->result, "svr,0");
  const auto fitted = realColumn(*svr->out[0], "予測値");
  // Errors within the regression precision of 0.1 cost nothing, so the fit may lie that far off
  // the line; the extra 1e-3 leaves room for the solver's stopping tolerance.
  for (int i = 0; i <= 40; ++i) EXPECT_NEAR(fitted[i], 2 * (i * 0.25) + 1, 0.1 + 1e-3) << "x " << i * 0.25;
}

TEST(Svm, RowWeightsAndTargetsOfTheWrongKindEndWith102) {
  const Table t = iris();
  // Shared by all cases and valid in itself, so a refusal comes from the export, target or
  // weighting of the case.
  const std::vector<std::string> entries = {"Kernel関数=Linear", "Kernel関数のパラメータ=", "Slack変数の係数=1", "回帰分析の精度=0.1"};
  struct Case {
    std::string fn, target;
    std::vector<std::string> weighting;
  } cases[] = {
      {"dag_svm", "species", {"重み付け方法=列指定", "重み列=sepal_width"}},
      {"svm", "species", {"重み付け方法=なし"}},      // three classes
      {"svr", "species", {"重み付け方法=なし"}},      // a category target
      {"svm", "petal_width", {"重み付け方法=なし"}},  // a number target
  };
  for (const auto& c : cases) {
    auto o = call("MarginLearn.so", c.fn, t,
                  learnFile("svm_fault", "SupportVectorMachine", entries, c.target, "sepal_length", c.weighting));
    EXPECT_EQ(o->result, c.fn + ",102") << c.fn << " " << c.target;
  }
}

// ---------------------------------------------------------------- damaged model files

namespace {

// Two numbers and a category predicting "go" (yes / no), as the kit writes it.
std::string modelHead(const std::string& kind, const std::string& classes = "classes\t2\nyes\nno\n") {
  // The default header describes four encoded inputs: x, y and one for each of the two values of
  // z. The other texts in these tests rely on that count, and on "yes" and "no" being classes 0
  // and 1.
  return kind + "\ntarget\t1\tgo\n" + classes +
         "inputs\t3\ncolumn\t3\t5\t4\t0\tx\ncolumn\t3\t5\t4\t0\ty\ncolumn\t1\t0\t1\t2\tz\nblue\nred\n";
}

// Writes the text as a model file, scores three fixed rows with it and returns the result code,
// leaving the message in why. Binary mode keeps the bytes as given, NULs included.
int scoreText(learnkit::Learner learner, const std::string& name, const std::string& text, std::string& why) {
  std::ofstream(modelPath(name), std::ios::binary) << text;
  // The sheet has no "go" column, as is usual when new rows are scored. With centre 5 and spread
  // 4, the values 1 and 9 become -1 and 1.
  std::unique_ptr<dslib::DataSheet> sheet(
      plugintest::makeSheet({"x", "y", "z"}, {3, 3, 1}, {{"1", "9", "red"}, {"9", "1", "blue"}, {"5", "5", "red"}}));
  learnkit::ScoredRows out;
  return learnkit::scoreModel(learner, modelPath(name), *sheet, out, why);
}

}  // namespace

TEST(DamagedModels, AreRefusedBeforeTheyIndexOrAllocatePastTheFile) {
  using learnkit::Learner;
  // Each row holds the 4 encoded inputs and then its class number in fifth place, which is the
  // field that two of the cases below spoil.
  const std::string knnRows = "rows\t2\t4\n-1\t1\t0\t1\t0\t1\n1\t-1\t1\t0\t1\t1\n";
  const std::string knn = modelHead("KNN") + "k\t1\ndistance\tEuclid\n";
  // 2 hidden units on 4 inputs and 2 outputs: 2 x 5 + 2 x 3 weights.
  std::string weights = "weights\t16\n";
  // The values run from -0.8 to 0.7 and serve only to make the file complete; their predictions
  // are not checked.
  for (int i = 0; i < 16; ++i) weights += std::to_string(0.1 * (i - 8)) + "\n";
  const std::string net = "network\t4\t2\t2\nobjective\tSoftmax-Multinomial\ndecay\t0\n";
  std::string why;
  // The undamaged texts must score first; otherwise a slip in the test's own format would pass for
  // a refusal in the cases below.
  ASSERT_EQ(scoreText(Learner::Knn, "knn_good", knn + knnRows, why), 0) << why;
  ASSERT_EQ(scoreText(Learner::Nnet, "nnet_good", modelHead("NeuralNetwork") + net + weights, why), 0) << why;

  // The damaged counts aim at indexing and allocation: 2147483647 hidden units with as many
  // outputs need about 4.6e18 weights, a product that wraps in 32 bits.
  struct Case {
    const char* what;
    Learner learner;
    std::string text;
  } cases[] = {
      {"a class number past the classes", Learner::Knn, knn + "rows\t1\t4\n-1\t1\t0\t1\t7\t1\n"},
      {"a class number that is no whole number", Learner::Knn, knn + "rows\t1\t4\n-1\t1\t0\t1\t0.5\t1\n"},
      {"more rows than the file holds", Learner::Knn, knn + "rows\t2000000000\t4\n-1\t1\t0\t1\t0\t1\n"},
      {"more outputs than classes", Learner::Nnet,
       modelHead("NeuralNetwork", "classes\t1\nyes\n") + net + weights},
      {"more weights than the file holds", Learner::Nnet,
       modelHead("NeuralNetwork") + net + "weights\t9000000000000000000\n0\n"},
      {"layer sizes whose weight count overflows", Learner::Nnet,
       modelHead("NeuralNetwork") + "network\t4\t2147483647\t2147483647\nobjective\tSoftmax-Multinomial\ndecay\t0\n" +
           weights},
  };
  // The counter runs on through the header cases further down, so each damaged text gets its own
  // file name.
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scoreText(c.learner, "damaged" + std::to_string(i++), c.text, why), dslib::kResultParameterRead);
  }

  // libsvm's class labels must name the model's classes.
  const std::string svm = "svm_type c_svc\nkernel_type linear\nnr_class 2\ntotal_sv 2\nrho 0\nlabel 0 LABEL\nnr_sv 1 1\n"
                          "SV\n1 1:-1 2:1 3:0 4:1\n-1 1:1 2:-1 3:1 4:0\n";
  // Puts the second label into a copy of the text: "1" completes a valid pair, "5" names no class,
  // and "0" repeats the first label.
  auto svmWith = [&](const std::string& label) {
    std::string text = svm;
    text.replace(text.find("LABEL"), 5, label);
    return modelHead("SVM") + "libsvm\n" + text;
  };
  ASSERT_EQ(scoreText(Learner::Svm, "svm_good", svmWith("1"), why), 0) << why;
  // Wrong labels end with another code than the damaged texts above, and with a fixed message.
  EXPECT_EQ(scoreText(Learner::Svm, "svm_label", svmWith("5"), why), dslib::kResultInputContent);
  EXPECT_EQ(why, "モデルを読めません。");
  EXPECT_EQ(scoreText(Learner::Svm, "svm_label_twice", svmWith("0"), why), dslib::kResultInputContent);

  // A header that contradicts itself or its body: a target type no sheet has
  // (which scored the classes as numbers past their end), classes of a number
  // target, a class name no sheet holds, a column spread of 0, and a kind
  // that does not fit the target or libsvm's own model.
  const std::string body = "libsvm\n" + svm;
  const auto at = body.find("LABEL");
  // The valid libsvm part without a header, so each case below can spoil the header, the body or
  // the match between them.
  const std::string good = body.substr(0, at) + "1" + body.substr(at + 5);
  const std::string number = "SVR\ntarget\t3\tgo\nclasses\t0\ninputs\t1\ncolumn\t3\t5\t4\t0\tx\n";
  std::string nul = modelHead("SVM", std::string("classes\t2\n\0\0\0\nno\n", 16));
  // "SVM" and its line end fill positions 0 to 3, so replace(4, 11, ...) swaps exactly the target
  // line, whose text is 11 characters long.
  const Case headers[] = {
      {"a target type 9", Learner::Svm, modelHead("SVM").replace(4, 11, "target\t9\tgo") + good},
      {"a number target with classes", Learner::Svm, modelHead("SVM").replace(4, 11, "target\t3\tgo") + good},
      {"a class of NUL bytes", Learner::Svm, nul + good},
      {"an empty class", Learner::Svm, modelHead("SVM", "classes\t2\n\nno\n") + good},
      {"a spread of 0", Learner::Svm, modelHead("SVM").replace(modelHead("SVM").find("\t5\t4\t"), 5, "\t5\t0\t") + good},
      {"a two-class machine with three classes", Learner::Svm, modelHead("SVM", "classes\t3\na\nb\nc\n") + good},
      {"a regression of classes", Learner::Svr, modelHead("SVR") + good},
      {"a class count that is no number", Learner::Svm, modelHead("SVM", "classes\ttwo\nyes\nno\n") + good},
      {"a regression header over libsvm's classification", Learner::Svr, number + good},
      // libsvm's own reader trusts its text: these reached it and crashed it.
      {"a support vector line of NUL bytes", Learner::Svm,
       modelHead("SVM") + good.substr(0, good.rfind("-1 1:1")) + std::string("\0\0\x7f:-1 3:1\n", 13)},
      {"a support vector line without its coefficient", Learner::Svm,
       modelHead("SVM") + good.substr(0, good.rfind("-1 1:1")) + "\n"},
      {"more classes in libsvm's model than the header's", Learner::Svm,
       modelHead("SVM") + std::string(good).replace(good.find("nr_class 2"), 10, "nr_class 99999")},
      {"a precomputed kernel", Learner::Svm,
       modelHead("SVM") + std::string(good).replace(good.find("linear"), 6, "precomputed")},
  };
  for (const Case& c : headers) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scoreText(c.learner, "header" + std::to_string(i++), c.text, why), dslib::kResultParameterRead);
    // The message must start with this text; what follows it may differ from cause to cause.
    EXPECT_EQ(why.rfind("モデルファイルを読めません: ", 0), 0u) << why;
  }
}
