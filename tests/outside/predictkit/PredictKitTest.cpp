// The prediction libraries of trees, naive Bayes, boosting and bagging
// against hand-checked answers: the classic iris tree and its missing-value
// rules, naive Bayes on the play-tennis table, three weighted stumps voting,
// and the failures each export answers.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "LearnTables.h"
#include "PluginHarness.h"
#include "ReportedProgress.h"
#include "outside/predictkit/Ensemble.h"
#include "outside/predictkit/TreeModel.h"
#include "outside/tar11/TarArchive.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using learntest::realColumn;
using learntest::textColumn;

namespace {

// Holds the models and tables these tests only read: iris_tree.mod, the stump files, boost.mod and
// play_tennis.csv. Models that a test makes up itself are written elsewhere, through
// plugintest::writeFile or an ofstream.
const std::string kData = std::string(KBX_TEST_DATA_DIR) + "/predict";

// A prediction node's parameter file for one model.
std::string predictFile(const std::string& name, const std::string& model, const std::vector<std::string>& extra = {}) {
  // The target is given as x whatever the model predicts. The iris test still expects an answer
  // column named "species", so the name in the answer comes from the model file and not from this
  // entry. Options in `extra` go after the fixed entries and before the file and memory entries.
  std::vector<std::string> entries = {"モデルタイプ=判別", "目的変数名=x", "予測オプション=検証", "出力オプション=NO"};
  entries.insert(entries.end(), extra.begin(), extra.end());
  entries.push_back("input_qdt_file=");
  entries.push_back("input_mod_file=" + model);
  entries.push_back("max_memory=100");
  return plugintest::writeInfoFile(name + ".ifo", "予測", entries);
}

// Every export is called the same way, and the outcome is read in two places: `result` holds
// "function,code" with 0 for success, and out[0] holds the answer sheet, which the refusal tests
// expect to be null. Check `result` before using out[0].
std::unique_ptr<plugintest::Outcome> run(const std::string& library, const std::string& fn, dslib::DataSheet* sheet,
                                         const std::string& param) {
  return plugintest::call(plugintest::loadExport(library, fn), fn, sheet, param);
}

// A name the sheet does not have gives an empty vector, and a name held by two columns gives both
// columns' values one after the other, so a comparison of whole vectors also checks that the
// column is there once.
std::vector<int32_t> intColumn(dslib::DataSheet& s, const std::string& name) {
  std::vector<int32_t> out;
  for (int c = 0; c < s.column_count(); ++c)
    if (s.column_name(c) == name)
      for (int r = 0; r < s.row_count(); ++r) {
        // Starts at 0 because the result of get_int_cell is not looked at: a cell it leaves
        // unwritten counts as 0.
        int32_t v = 0;
        s.get_int_cell(r, c, &v);
        out.push_back(v);
      }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- trees

TEST(TreePredict, ClassicIrisTreeMakesSixErrorsAndNamesItsLeaves) {
  const learntest::Table iris = learntest::iris();
  auto o = run("TreePredict.so", "predictTree1", iris.sheet(), predictFile("tree", kData + "/iris_tree.mod"));
  ASSERT_EQ(o->result, "predictTree1,0");
  dslib::DataSheet& s = *o->out[0];
  EXPECT_EQ(s.column_names(), (std::vector<std::string>{"species", "予測値", "確信度", "ノード番号", "ノード件数",
                                                        "Iris-setosa", "Iris-versicolor", "Iris-virginica"}));
  const auto actual = textColumn(s, "species"), predicted = textColumn(s, "予測値");
  const auto nodes = intColumn(s, "ノード番号"), counts = intColumn(s, "ノード件数");
  const auto virginica = realColumn(s, "Iris-virginica"), confidence = realColumn(s, "確信度");
  // Stops here on a wrong row count, since the loop below indexes the other columns by the same
  // row numbers.
  ASSERT_EQ(predicted.size(), 150u);
  int errors = 0;
  // Leaf number to its row count and its share of virginica. The counts 50, 54 and 46 add up to
  // the 150 rows. Leaf 4 answers versicolor and is wrong on its 5 virginica rows, leaf 5 answers
  // virginica and is wrong on 1 of 46, which makes the 6 errors expected below.
  const std::map<int32_t, std::pair<int32_t, double>> leaves = {{2, {50, 0.0}}, {4, {54, 5.0 / 54}}, {5, {46, 45.0 / 46}}};
  for (size_t r = 0; r < predicted.size(); ++r) {
    errors += predicted[r] != actual[r];
    // Must be an ASSERT: the two lines after it use leaves.at, which throws for a node that is not
    // in the map.
    ASSERT_TRUE(leaves.count(nodes[r])) << r;
    EXPECT_EQ(counts[r], leaves.at(nodes[r]).first);
    EXPECT_DOUBLE_EQ(virginica[r], leaves.at(nodes[r]).second);
  }
  EXPECT_EQ(errors, 6);
  EXPECT_DOUBLE_EQ(confidence[100], 45.0 / 46);  // the first virginica row: petal width 2.5
}

// A tree's answer never holds two columns of one name: a target named
// "予測値" or a class named "ノード番号" keeps the first column of the name,
// the later one is suffixed and told.
TEST(TreePredict, RepeatedNamesOfTheAnswerAreSuffixedAndTold) {
  std::ifstream in(kData + "/iris_tree.mod", std::ios::binary);
  std::stringstream model;
  model << in.rdbuf();
  // Works on a fresh copy of the model's text each time, so one case's change does not reach the
  // next.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = model.str();
    // Steps past the inserted text after each replacement, so a `to` that contains `from` is not
    // replaced again without end.
    for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) text.replace(p, from.size(), to);
    return text;
  };
  const struct {
    const char* what;
    std::string model;
    std::string targetName;
    std::vector<std::string> names;
    std::string told;
  } cases[] = {
      {"a target named 予測値", replaced("\tspecies", "\t予測値"), "予測値",
       {"予測値", "予測値_2", "確信度", "ノード番号", "ノード件数", "Iris-setosa", "Iris-versicolor", "Iris-virginica"},
       "結果の列名「予測値」が重複するため、後の列を「予測値_2」としました。"},
      {"a class named ノード番号", replaced("Iris-setosa", "ノード番号"), "species",
       {"species", "予測値", "確信度", "ノード番号", "ノード件数", "ノード番号_2", "Iris-versicolor", "Iris-virginica"},
       "結果の列名「ノード番号」が重複するため、後の列を「ノード番号_2」としました。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = fs::absolute("named_tree.mod").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the library opens the file.
    std::ofstream(path, std::ios::binary) << c.model;
    learntest::Table iris = learntest::iris();
    // The last column is the iris class. It is renamed along with the model's target so that the
    // library still finds the actual values under the target's name.
    iris.names.back() = c.targetName;
    testing::internal::CaptureStdout();
    auto o = run("TreePredict.so", "predictTree1", iris.sheet(), predictFile("named_tree", path));
    // Ends the capture before the first ASSERT: a failed ASSERT leaves the test at once, and a
    // capture still open would swallow the output of later tests.
    const std::string told = testing::internal::GetCapturedStdout();
    ASSERT_EQ(o->result, "predictTree1,0");
    EXPECT_EQ(o->out[0]->column_names(), c.names);
    EXPECT_NE(told.find(c.told), std::string::npos) << told;
  }
}

// Scoring reports how far it has come, as the learners' runs do: the
// progress window's bar moves during a long prediction.
TEST(TreePredict, ScoringReportsItsProgress) {
  learntest::Table many = learntest::iris();
  // A separate copy is needed, because inserting a vector's own range into itself is undefined
  // once the vector grows. With the original rows the sheet has 21 * 150 = 3150 rows.
  const plugintest::Rows once = many.rows;
  for (int copy = 0; copy < 20; ++copy) many.rows.insert(many.rows.end(), once.begin(), once.end());
  std::unique_ptr<dslib::DataSheet> sheet(many.sheet());
  predictkit::TreeModel model;
  ASSERT_EQ(predictkit::readTreeModel(kData + "/iris_tree.mod", model), "");
  learnkit::ScoredRows scored;
  std::string why;
  // Starts at -1 so that the 0 checked below can only come from treeScore having run. The scorer
  // is called directly here, not through the library's export.
  int code = -1;
  const double progress = learntest::progressReportedBy(
      [&] { code = predictkit::treeScore(model, predictkit::MissingRule::Undecided, *sheet, scored, why); });
  EXPECT_EQ(code, 0) << why;
  EXPECT_GT(progress, 1.0);
  EXPECT_LT(progress, 100.0);
}

// Row A lacks petal width below the second split (node 3: 0/50/50 of 100);
// row B lacks petal length at the root, with petal width 2.0 (node 5 below).
TEST(TreePredict, MissingValuesFollowEachRule) {
  // Where the missing value stops the walk decides node and count under every rule; the rule
  // decides the scores. "判定不能" gives zeros, "中間ノードでの予測" the stopped node's own shares, "子ノードによる予測"
  // the children's answers weighted by their row counts. Row 0 stops at node 3, whose children
  // hold 54 and 46 of 100 rows: versicolor gets 0.54 * 49/54 + 0.46 * 1/46 = 0.49 + 0.01 = 0.5.
  // Row 1 stops at the root: a third goes to setosa, and two thirds go on through node 3, where
  // width 2.0 leads to node 5.
  struct Case {
    const char* rule;
    int row;
    std::string predicted;
    double confidence;
    int32_t node, count;
    std::vector<double> scores;
  } cases[] = {
      {"判定不能", 0, "判定不能", 0, 3, 100, {0, 0, 0}},
      {"判定不能", 1, "判定不能", 0, 1, 150, {0, 0, 0}},
      {"中間ノードでの予測", 0, "Iris-versicolor", 0.5, 3, 100, {0, 0.5, 0.5}},  // a tie: the first class
      {"中間ノードでの予測", 1, "Iris-setosa", 1.0 / 3, 1, 150, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      {"子ノードによる予測", 0, "Iris-versicolor", 0.5, 3, 100, {0, 0.54 * 49 / 54 + 0.46 / 46, 0.54 * 5 / 54 + 0.46 * 45 / 46}},
      {"子ノードによる予測", 1, "Iris-virginica", 2.0 / 3 * 45 / 46, 1, 150, {1.0 / 3, 2.0 / 3 / 46, 2.0 / 3 * 45 / 46}},
  };
  const plugintest::Rows rows = {{"5.0", "nan", "Iris-virginica"}, {"nan", "2.0", "Iris-virginica"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule) + " row " + std::to_string(c.row));
    // Both rows are scored in every case and c.row picks the one to check, so each case also has a
    // row with another value missing beside it.
    auto o = run("TreePredict.so", "predictTree1",
                 plugintest::makeSheet({"petal_length", "petal_width", "species"}, {3, 3, 1}, rows),
                 predictFile("missing", kData + "/iris_tree.mod", {std::string("欠損値対処方法=") + c.rule}));
    ASSERT_EQ(o->result, "predictTree1,0");
    dslib::DataSheet& s = *o->out[0];
    EXPECT_EQ(textColumn(s, "予測値")[c.row], c.predicted);
    EXPECT_NEAR(realColumn(s, "確信度")[c.row], c.confidence, 1e-12);
    EXPECT_EQ(intColumn(s, "ノード番号")[c.row], c.node);
    EXPECT_EQ(intColumn(s, "ノード件数")[c.row], c.count);
    const char* names[] = {"Iris-setosa", "Iris-versicolor", "Iris-virginica"};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(realColumn(s, names[k])[c.row], c.scores[k], 1e-12) << names[k];
  }
}

// With target flag 0 a node's last field is its row count and mean, "6,2" being 6 rows with mean
// 2. Node 3 stands before node 2 in the file, so ids need not come in order. The root's 5 is the
// weighted mean of its children, (6 * 2 + 4 * 9.5) / 10, and so both rules expect 5 for the unseen
// colour.
TEST(TreePredict, NumberTargetTakesTheMeanAndUnseenCategoriesAreMissing) {
  const std::string model = plugintest::writeFile(
      "price.mod",
      "DecisionTree\r\ntarget\t0\tprice\r\nclasses\r\nnodes\t3\r\n1\t0\t\t\t10,5\r\n"
      "3\t1\tcolour\tin blue,green\t6,2\r\n2\t1\tcolour\tin red\t4,9.5\r\n");
  const plugintest::Rows rows = {{"red", "8"}, {"green", "1"}, {"black", "0"}};
  struct Case {
    const char* rule;
    double black;  // the unseen colour
  } cases[] = {{"中間ノードでの予測", 5}, {"子ノードによる予測", 0.6 * 2 + 0.4 * 9.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    auto o = run("TreePredict.so", "predictTree1", plugintest::makeSheet({"colour", "price"}, {1, 3}, rows),
                 predictFile("number", model, {std::string("欠損値対処方法=") + c.rule}));
    ASSERT_EQ(o->result, "predictTree1,0");
    dslib::DataSheet& s = *o->out[0];
    EXPECT_EQ(s.column_names(), (std::vector<std::string>{"price", "予測値", "残差", "ノード番号", "ノード件数"}));
    const auto value = realColumn(s, "予測値");
    EXPECT_DOUBLE_EQ(value[0], 9.5);
    EXPECT_DOUBLE_EQ(value[1], 2);
    EXPECT_DOUBLE_EQ(value[2], c.black);
    // The residual is the actual value less the predicted one: 8 - 9.5 = -1.5 for the red row.
    EXPECT_DOUBLE_EQ(realColumn(s, "残差")[0], 8 - 9.5);
    // Black matches neither child's list, so its node is the root, 1, even when the value was made
    // from the children.
    EXPECT_EQ(intColumn(s, "ノード番号"), (std::vector<int32_t>{2, 3, 1}));
  }
  // No missing-value rule is given here, and the unseen colour comes out as NaN: without the
  // option the row stays undecided, which for a number target has no value at all.
  auto o = run("TreePredict.so", "predictTree1", plugintest::makeSheet({"colour", "price"}, {1, 3}, rows),
               predictFile("undecided", model));
  ASSERT_EQ(o->result, "predictTree1,0");
  EXPECT_TRUE(std::isnan(realColumn(*o->out[0], "予測値")[2]));
}

// A chain 200,000 levels deep over a value the row lacks: the children rule
// walks down to the one leaf without running out of call stack.
TEST(TreePredict, TheChildrenRuleWalksADeepChain) {
  // Every node but the deepest has the mean 5 and the deepest has 7, so the answer 7 shows that
  // the walk went all the way down.
  std::string text = "DecisionTree\r\ntarget\t0\tprice\r\nclasses\r\nnodes\t200000\r\n1\t0\t\t\t10,5\r\n";
  // Each node is the only child of the one before it and has the same 10 rows, so its weight is
  // 10/10 = 1 at every level and the 7 arrives undiluted.
  for (int k = 2; k <= 200000; ++k)
    text += std::to_string(k) + "\t" + std::to_string(k - 1) + "\tx\t<= 1\t10," + (k == 200000 ? "7" : "5") + "\r\n";
  const std::string model = plugintest::writeFile("chain.mod", text);
  auto o = run("TreePredict.so", "predictTree1", plugintest::makeSheet({"x", "price"}, {3, 3}, {{"nan", "1"}}),
               predictFile("chain", model, {"欠損値対処方法=子ノードによる予測"}));
  ASSERT_EQ(o->result, "predictTree1,0");
  EXPECT_DOUBLE_EQ(realColumn(*o->out[0], "予測値")[0], 7);
}

// Each body breaks one rule of the format below a header that is otherwise valid. All are expected
// to end in code 101 with no answer sheet, so a tree is refused as a whole and never used in part.
TEST(TreePredict, MalformedTreesAreRefused) {
  const std::string head = "DecisionTree\r\ntarget\t1\tspecies\r\nclasses\ta\tb\r\n";
  const std::string root = "1\t0\t\t\t2,2\r\n";
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"two roots", "nodes\t2\r\n" + root + "2\t0\t\t\t1,1\r\n"},
      {"a cycle", "nodes\t3\r\n" + root + "2\t3\tx\t<= 1\t1,1\r\n3\t2\tx\t> 1\t1,1\r\n"},
      {"a repeated id", "nodes\t3\r\n" + root + "2\t1\tx\t<= 1\t1,1\r\n2\t1\tx\t> 1\t1,1\r\n"},
      {"an unknown parent", "nodes\t2\r\n" + root + "2\t7\tx\t<= 1\t1,1\r\n"},
      {"counts of another width", "nodes\t2\r\n" + root + "2\t1\tx\t<= 1\t1,1,1\r\n"},
      {"a test at the root", "nodes\t1\r\n1\t0\tx\t<= 1\t2,2\r\n"},
      {"an unknown test", "nodes\t2\r\n" + root + "2\t1\tx\t< 1\t1,1\r\n"},
      {"fewer lines than nodes", "nodes\t3\r\n" + root + "2\t1\tx\t<= 1\t1,1\r\n"},
      {"a node count far past the file's lines", "nodes\t100000000\r\n" + root},
      {"a number target with classes", "nodes\t1\r\n1\t0\t\t\t2,2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = head + c.body;
    // This case needs a different header, not a different body. The first "\t1\t" in the text is
    // the target flag, since the header comes before the nodes; setting it to 0 leaves a class
    // list beside a number target.
    if (std::string(c.what) == "a number target with classes") text.replace(text.find("\t1\t"), 3, "\t0\t");
    auto o = run("TreePredict.so", "predictTree1", plugintest::makeSheet({"x"}, {3}, {{"1"}}),
                 predictFile("malformed", plugintest::writeFile("malformed.mod", text)));
    EXPECT_EQ(o->result, "predictTree1,101");
    EXPECT_EQ(o->out[0], nullptr);
  }
}

// ---------------------------------------------------------------- naive Bayes

namespace {

// The play-tennis table counted into a naive Bayes model with smoothing a.
std::string playTennisModel(const std::string& name, double a) {
  // Counts the table as a learner would and writes the counts as they are: the class totals become
  // the priors, and the smoothing is only named in the file, so applying it is left to the library
  // under test.
  std::ifstream in(kData + "/play_tennis.csv");
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> columns = {"Outlook", "Temperature", "Humidity", "Wind"};
  const std::vector<std::string> classes = {"No", "Yes"};
  std::vector<std::map<std::string, std::vector<int>>> counts(columns.size());
  std::vector<int> prior(2, 0);
  while (std::getline(in, line)) {
    // Without this a line ending in CR LF would give "Yes\r" as its last field and be counted as
    // No.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    // Index 0 is No and 1 is Yes, the order of the "classes" line written below. Field 0 is
    // skipped and fields 1 to 4 are the four columns, so a data line needs at least six fields.
    const int k = f[5] == "Yes";
    ++prior[k];
    for (size_t c = 0; c < columns.size(); ++c) {
      auto& v = counts[c][f[c + 1]];
      // Gives a value seen for the first time a zero for both classes and does nothing on later
      // rows. A value met with only one class is thus still written with two counts.
      v.resize(2, 0);
      ++v[k];
    }
  }
  std::ostringstream m;
  m << "NaiveBayes\r\ntarget\tPlayTennis\r\nsmoothing\t" << a << "\r\nclasses\tNo\tYes\r\npriors\t" << prior[0] << "\t"
    << prior[1] << "\r\n";
  for (size_t c = 0; c < columns.size(); ++c) {
    m << "category\t" << columns[c] << "\t" << counts[c].size() << "\r\n";
    for (const auto& [value, n] : counts[c]) m << value << "\t" << n[0] << "\t" << n[1] << "\r\n";
  }
  return plugintest::writeFile(name, m.str());
}

}  // namespace

// The row is Cool, High, Strong throughout. For Sunny without smoothing, yes weighs 9/14 * 2/9 *
// 3/9 * 3/9 * 3/9 = 0.00529 and no 0.02057, so yes gets 0.00529 / 0.02586 = 0.2046. With smoothing
// 1 the outlook's 2/9 becomes (2 + 1) / (9 + 3) = 3/12, while the prior 9/14 stays unsmoothed.
TEST(IndepBayes, PlayTennisPosteriorsEqualTheHandComputation) {
  struct Case {
    double smoothing;
    std::string outlook;
    double yes;
  } cases[] = {
      // 9/14 2/9 3/9 3/9 3/9 against 5/14 3/5 1/5 4/5 3/5
      {0, "Sunny", 0.2046},
      // (n + 1) / (n(class) + V): outlook, temperature 3 values, humidity, wind 2
      {1, "Sunny",
       9.0 / 14 * 3 / 12 * 4 / 12 * 4 / 11 * 4 / 11 /
           (9.0 / 14 * 3 / 12 * 4 / 12 * 4 / 11 * 4 / 11 + 5.0 / 14 * 4 / 8 * 2 / 8 * 5 / 7 * 4 / 7)},
      // an unseen outlook leaves the column out
      {0, "Foggy", 9.0 / 14 * 3 / 9 * 3 / 9 * 3 / 9 / (9.0 / 14 * 3 / 9 * 3 / 9 * 3 / 9 + 5.0 / 14 * 1 / 5 * 4 / 5 * 3 / 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outlook + " smoothing " + std::to_string(c.smoothing));
    const std::string model = playTennisModel("tennis.mod", c.smoothing);
    auto o = run("IndepBayes.so", "nbayes_pred",
                 plugintest::makeSheet({"Outlook", "Temperature", "Humidity", "Wind"}, {1, 1, 1, 1},
                                       {{c.outlook, "Cool", "High", "Strong"}}),
                 predictFile("bayes", model));
    ASSERT_EQ(o->result, "nbayes_pred,0");
    dslib::DataSheet& s = *o->out[0];
    // The input has no PlayTennis column, yet the answer has one: the target's column is there
    // even when there are no actual values to show.
    EXPECT_EQ(s.column_names(), (std::vector<std::string>{"PlayTennis", "予測値", "確信度", "No", "Yes"}));
    // The tolerance is wide because 0.2046 is rounded to four places; the two shares are held to a
    // sum of 1 far more tightly below.
    EXPECT_NEAR(realColumn(s, "Yes")[0], c.yes, 1e-4);
    EXPECT_NEAR(realColumn(s, "No")[0] + realColumn(s, "Yes")[0], 1, 1e-12);
    EXPECT_EQ(textColumn(s, "予測値")[0], c.yes > 0.5 ? "Yes" : "No");
  }
}

// Builds a model from the iris rows, then computes every row's posterior directly and compares.
// The priors 1, 1, 2 are weights that have to be scaled to 0.25, 0.25, 0.5; making them unequal
// shows that they are used.
TEST(IndepBayes, NormalDensitiesOfIrisEqualTheDirectFormula) {
  const learntest::Table iris = learntest::iris();
  const std::vector<std::string> cols = {"petal_length", "petal_width"};
  const std::vector<std::string> classes = {"Iris-setosa", "Iris-versicolor", "Iris-virginica"};
  // Class means and (sample) deviations, as a learner would write them.
  std::vector<std::vector<double>> mean(2, std::vector<double>(3)), sd = mean;
  std::vector<int> n(3);
  std::vector<std::vector<std::vector<double>>> values(2, std::vector<std::vector<double>>(3));
  for (const auto& row : iris.rows) {
    // The class's position in `classes` is the index used everywhere below. A class not in the
    // list would give 3, past the end of the vectors, so the rows may hold only these three.
    const int k = static_cast<int>(std::find(classes.begin(), classes.end(), row[4]) - classes.begin());
    values[0][k].push_back(std::stod(row[2]));
    values[1][k].push_back(std::stod(row[3]));
  }
  std::ostringstream m;
  m << "NaiveBayes\r\ntarget\tspecies\r\nsmoothing\t0\r\nclasses\t" << classes[0] << "\t" << classes[1] << "\t"
    << classes[2] << "\r\npriors\t1\t1\t2\r\n";
  for (int c = 0; c < 2; ++c) {
    for (int k = 0; k < 3; ++k) {
      const auto& v = values[c][k];
      double s = 0, ss = 0;
      for (double x : v) s += x;
      mean[c][k] = s / v.size();
      for (double x : v) ss += (x - mean[c][k]) * (x - mean[c][k]);
      // Divides by n - 1, the sample deviation. The library only reads the number, so the check
      // below holds because both sides use the same sd.
      sd[c][k] = std::sqrt(ss / (v.size() - 1));
    }
    char buf[400];
    // 17 significant digits bring a double back unchanged from text, without which the 1e-12
    // comparison below could fail on rounding alone.
    std::snprintf(buf, sizeof buf, "number\t%s\r\nmean\t%.17g\t%.17g\t%.17g\r\nsd\t%.17g\t%.17g\t%.17g\r\n",
                  cols[c].c_str(), mean[c][0], mean[c][1], mean[c][2], sd[c][0], sd[c][1], sd[c][2]);
    m << buf;
  }
  auto o = run("IndepBayes.so", "nbayes_pred", iris.sheet(),
               predictFile("gauss", plugintest::writeFile("gauss.mod", m.str())));
  ASSERT_EQ(o->result, "nbayes_pred,0");
  dslib::DataSheet& s = *o->out[0];
  const double prior[] = {0.25, 0.25, 0.5};
  for (size_t r = 0; r < iris.rows.size(); ++r) {
    double p[3], total = 0;
    for (int k = 0; k < 3; ++k) {
      p[k] = prior[k];
      for (int c = 0; c < 2; ++c) {
        // Columns 2 and 3 of a row are petal length and width, in the order of `cols` and of the
        // model's sections.
        const double x = std::stod(iris.rows[r][2 + c]), z = (x - mean[c][k]) / sd[c][k];
        p[k] *= std::exp(-z * z / 2) / (sd[c][k] * std::sqrt(2 * M_PI));
      }
      // Dividing by the sum over the classes turns the products of prior and densities into shares
      // that add up to 1.
      total += p[k];
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(realColumn(s, classes[k])[r], p[k] / total, 1e-12) << r;
  }
}

// Several of these would otherwise lead to a division by zero: prior weights that sum to 0, or a
// deviation of 0 in the normal density. An unknown section is refused too, not skipped.
TEST(IndepBayes, MalformedModelsAreRefused) {
  const std::string head = "NaiveBayes\r\ntarget\tt\r\nsmoothing\t0\r\nclasses\ta\tb\r\n";
  const std::string priors = "priors\t1\t1\r\n";
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"no prior weight", "priors\t0\t0\r\n"},
      {"a standard deviation of 0", priors + "number\tx\r\nmean\t1\t2\r\nsd\t1\t0\r\n"},
      {"a negative count", priors + "category\tz\t1\r\nred\t1\t-1\r\n"},
      {"a value listed twice", priors + "category\tz\t2\r\nred\t1\t1\r\nred\t1\t1\r\n"},
      {"fewer values than told", priors + "category\tz\t2\r\nred\t1\t1\r\n"},
      {"an unknown section", priors + "ordinal\tz\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = run("IndepBayes.so", "nbayes_pred", plugintest::makeSheet({"x", "z"}, {3, 1}, {{"1", "red"}}),
                 predictFile("malformed", plugintest::writeFile("malformed.mod", head + c.body)));
    EXPECT_EQ(o->result, "nbayes_pred,101");
    EXPECT_EQ(o->out[0], nullptr);
  }
}

// ---------------------------------------------------------------- ensembles

namespace {

// Three stumps: a (alpha 0.5) yes when x <= 5, b (0.3) yes when y > 5, c
// (0.2) yes when z is red.
const plugintest::Rows kStumpRows = {{"1", "1", "red"}, {"1", "9", "blue"}, {"9", "9", "red"}, {"9", "1", "red"},
                                     {"1", "1", "blue"}, {"9", "9", "blue"}, {"1", "9", "red"}};

// Makes a new sheet on each call. The order of the rows matters: the expected values of the voting
// test are listed row by row in the same order.
dslib::DataSheet* stumpSheet() { return plugintest::makeSheet({"x", "y", "z"}, {3, 3, 1}, kStumpRows); }

// A model list of the three stumps: a folder, and the same as an archive.
std::string stumpList(bool archive) {
  const fs::path base = fs::absolute("lists");
  const fs::path folder = base / "ModelListDirTemp";
  // Clears the folder and the archive of an earlier call, so each call starts from an empty place
  // and copy_file does not meet a file that is already there.
  fs::remove_all(base);
  fs::create_directories(folder);
  std::ofstream(folder / "describe.txt", std::ios::binary)
      << "Bagging\r\n判別モデル\r\ngo\r\n3\r\n3\r\nx,0\r\ny,0\r\nz,1\r\nDecision Tree\r\nDecision Tree\r\nDecision Tree\r\n";
  int i = 0;
  // The copies are named model1.mod to model3.mod in this order, matching the three models that
  // describe.txt announces.
  for (const char* s : {"stump_a.mod", "stump_b.mod", "stump_c.mod"})
    fs::copy_file(kData + "/" + s, folder / ("model" + std::to_string(++i) + ".mod"));
  if (!archive) return folder.string();
  const std::string path = (base / "bag.modList").string();
  // The entry is named relative to `base`, so the archive's top folder is "ModelListDirTemp"; an
  // archive with another top folder is refused with 101, as the last test shows.
  EXPECT_TRUE(tar11::create(path, base.string(), {"ModelListDirTemp"}).ok);
  return path;
}

}  // namespace

// Each yes share is the sum of the weights of the stumps saying yes. Row 3 (9, 9, red) gets 0.3 +
// 0.2 = 0.5: a tie that the plain vote gives to the first class, yes, while threshold 0.6 turns it
// into no. With equal votes the same row has 2 of 3 for yes.
TEST(BoostVote, WeightedStumpsVoteAsTheHandTable) {
  struct Row {
    double yes;           // vote share of "yes"
    const char* plain;    // plain vote (ties: the first class)
    const char* at06;     // threshold 0.6
    const char* first;    // only the first stump
    double bagYes;        // bagging: equal votes
    const char* bagging;
  } table[] = {
      {0.7, "yes", "yes", "yes", 2.0 / 3, "yes"}, {0.8, "yes", "yes", "yes", 2.0 / 3, "yes"},
      {0.5, "yes", "no", "no", 2.0 / 3, "yes"},   {0.2, "no", "no", "no", 1.0 / 3, "no"},
      {0.5, "yes", "no", "yes", 1.0 / 3, "no"},   {0.3, "no", "no", "no", 1.0 / 3, "no"},
      {1.0, "yes", "yes", "yes", 1.0, "yes"},
  };
  auto boost = [&](const std::string& name, const std::vector<std::string>& options) {
    auto o = run("BoostVote.so", "boostingPrediction", stumpSheet(), predictFile(name, kData + "/boost.mod", options));
    // An EXPECT, since ASSERT returns without a value and cannot stand in a lambda that returns
    // one. The sheets are therefore checked for null after the three runs.
    EXPECT_EQ(o->result, "boostingPrediction,0");
    return o;
  };
  // -1 uses every model in the file and threshold 0 means a plain vote; the next two runs change
  // one of these at a time.
  auto plain = boost("plain", {"使用モデル数=-1", "判別閾値=0"});
  auto threshold = boost("threshold", {"使用モデル数=3", "判別閾値=0.6"});
  auto first = boost("first", {"使用モデル数=1", "判別閾値=0"});
  ASSERT_TRUE(plain->out[0] && threshold->out[0] && first->out[0]);
  EXPECT_EQ(plain->out[0]->column_names(), (std::vector<std::string>{"go", "予測値", "確信度", "yes", "no"}));
  const auto yes = realColumn(*plain->out[0], "yes"), no = realColumn(*plain->out[0], "no");
  const auto confidence = realColumn(*plain->out[0], "確信度");
  const auto p = textColumn(*plain->out[0], "予測値"), t = textColumn(*threshold->out[0], "予測値");
  const auto f = textColumn(*first->out[0], "予測値");
  // Folder and archive hold the same stumps, so both are held to one set of expected values.
  for (const bool archive : {false, true}) {
    SCOPED_TRACE(archive ? "bagging archive" : "bagging folder");
    auto bag = run("BagVote.so", "baggingPrediction", stumpSheet(), predictFile("bag", stumpList(archive)));
    ASSERT_EQ(bag->result, "baggingPrediction,0");
    const auto bagYes = realColumn(*bag->out[0], "yes");
    const auto bagP = textColumn(*bag->out[0], "予測値");
    for (size_t r = 0; r < std::size(table); ++r) {
      EXPECT_NEAR(bagYes[r], table[r].bagYes, 1e-12) << r;
      EXPECT_EQ(bagP[r], table[r].bagging) << r;
    }
  }
  for (size_t r = 0; r < std::size(table); ++r) {
    SCOPED_TRACE("row " + std::to_string(r + 1));
    EXPECT_NEAR(yes[r], table[r].yes, 1e-12);
    EXPECT_NEAR(no[r], 1 - table[r].yes, 1e-12);
    EXPECT_EQ(p[r], table[r].plain);
    // The confidence is the share of the class that was predicted, not always that of yes: row 4
    // has yes at 0.2 and answers no with 0.8.
    EXPECT_NEAR(confidence[r], p[r] == "yes" ? table[r].yes : 1 - table[r].yes, 1e-12);
    EXPECT_EQ(t[r], table[r].at06);
    EXPECT_EQ(f[r], table[r].first);
  }
  // "使用モデル数" 1 is the first stump itself.
  auto stump = run("TreePredict.so", "predictTree1", stumpSheet(), predictFile("a", kData + "/stump_a.mod"));
  EXPECT_EQ(textColumn(*stump->out[0], "予測値"), f);
}

TEST(BoostVote, AModelListStandsForTheBoostingFileWithEqualWeights) {
  auto o = run("BoostVote.so", "boostingPrediction", stumpSheet(), predictFile("list", stumpList(true)));
  ASSERT_EQ(o->result, "boostingPrediction,0");
  // Row 2, counted from 0, is (9, 9, red), where the second and third stumps say yes. Equal
  // weights give 2/3; the weights in boost.mod give 0.5, so the two cannot be confused.
  EXPECT_NEAR(realColumn(*o->out[0], "yes")[2], 2.0 / 3, 1e-12);
}

// Members whose class lists differ: the classes are joined in order of first
// appearance, a member without a class adds 0 to it, an undecided member
// casts no vote; numbers take the (weighted) mean.
TEST(Ensembles, CombiningJoinsClassListsAndWeighsNumbers) {
  // Builds a member by hand. `scores` runs row by row with one number per class in the order of
  // `names`, `predicted` indexes that same list, and -1 marks an undecided row.
  auto classes = [](std::vector<std::string> names, std::vector<int> predicted, std::vector<double> scores) {
    learnkit::ScoredRows s;
    s.target.name = "t";
    s.target.type = 1;
    s.target.classes = std::move(names);
    s.rows = static_cast<int>(predicted.size());
    s.scores.predicted = std::move(predicted);
    s.scores.confidence.assign(s.rows, 0.0);
    s.scores.perClass = std::move(scores);
    return s;
  };
  auto members = [&] {
    std::vector<learnkit::ScoredRows> m;
    m.push_back(classes({"b", "a"}, {0, 1}, {0.6, 0.4, 0.2, 0.8}));
    m.push_back(classes({"a", "c"}, {1, -1}, {0.3, 0.7, 0, 0}));
    return m;
  };
  // Row 0 by means: b 0.6 / 2, a (0.4 + 0.3) / 2, c 0.7 / 2. In row 1 the undecided member still
  // counts in the divisor: a gets 0.8 / 2 = 0.4 by means and 3 / 4 = 0.75 by votes, so the scores
  // of such a row add up to less than 1.
  struct Case {
    bool vote;
    std::vector<double> scores;  // rows x (b, a, c)
    std::vector<int> predicted;
  } cases[] = {
      {false, {0.3, 0.35, 0.35, 0.1, 0.4, 0}, {1, 1}},  // means; row 1 ties a and c: a comes first
      {true, {0.75, 0, 0.25, 0, 0.75, 0}, {0, 1}},      // weights 3 and 1; the undecided member adds nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vote ? "vote" : "mean");
    // Built anew for each case, so the second does not depend on what the first call did to its
    // members.
    auto m = members();
    learnkit::ScoredRows out;
    std::string why;
    ASSERT_EQ(c.vote ? predictkit::voteMembers(m, {3, 1}, 0, out, why) : predictkit::averageMembers(m, out, why), 0)
        << why;
    EXPECT_EQ(out.target.classes, (std::vector<std::string>{"b", "a", "c"}));
    ASSERT_EQ(out.scores.perClass.size(), c.scores.size());
    for (size_t i = 0; i < c.scores.size(); ++i) EXPECT_NEAR(out.scores.perClass[i], c.scores[i], 1e-12) << i;
    EXPECT_EQ(out.scores.predicted, c.predicted);
  }
  learnkit::ScoredRows x, y;
  for (auto* s : {&x, &y}) {
    s->target.name = "t";
    s->target.type = 3;
    s->rows = 2;
  }
  x.scores.value = {1, 2};
  // A NaN member is left out together with its weight. Row 0 gives (3 * 1 + 1 * 5) / 4 = 2, and
  // row 1 gives 3 * 2 / 3 = 2, where keeping the weight in the divisor would give 1.5.
  y.scores.value = {5, std::nan("")};
  std::vector<learnkit::ScoredRows> numbers;
  numbers.push_back(std::move(x));
  numbers.push_back(std::move(y));
  learnkit::ScoredRows out;
  std::string why;
  ASSERT_EQ(predictkit::voteMembers(numbers, {3, 1}, 0, out, why), 0);
  EXPECT_EQ(out.scores.value, (std::vector<double>{2, 2}));
  // Members must predict the same target: a different name alone is enough for code 102.
  numbers[1].target.name = "other";
  EXPECT_EQ(predictkit::averageMembers(numbers, out, why), 102);
}

// ---------------------------------------------------------------- failures

TEST(PredictKit, EachExportRefusesWhatItCannotUse) {
  // The codes tell the caller what to look at: 101 for a model file that is absent, unreadable or
  // of another kind, 102 for an option value or a list that cannot be used, 104 for a column the
  // model needs and the sheet lacks.
  const std::string garbage = plugintest::writeFile("garbage.mod", "not a model\r\n");
  const std::string tree = kData + "/iris_tree.mod";
  const std::string selfList = plugintest::writeFile("self.mod", "Boosting\r\n1\tself.mod\r\n");
  const std::string badArchive = fs::absolute("other.modList").string();
  {
    fs::create_directories("otherTop");
    std::ofstream("otherTop/describe.txt") << "x\r\n";
    // The archive itself is well formed and only its top folder has the wrong name, so the 101
    // expected for it comes from that name and not from a damaged file.
    ASSERT_TRUE(tar11::create(badArchive, fs::absolute(".").string(), {"otherTop"}).ok);
  }
  struct Case {
    const char *library, *fn;
    std::string model;
    std::vector<std::string> options;
    int code;
  } cases[] = {
      {"TreePredict.so", "predictTree1", garbage, {}, 101},
      {"TreePredict.so", "predictTree1", "/no/such/file.mod", {}, 101},
      {"TreePredict.so", "predictTree1", tree, {"欠損値対処方法=どれでもない"}, 102},
      {"IndepBayes.so", "nbayes_pred", tree, {}, 101},  // a model of another kind
      {"BoostVote.so", "boostingPrediction", garbage, {}, 101},
      {"BoostVote.so", "boostingPrediction", tree, {"使用モデル数=2.5"}, 102},
      {"BoostVote.so", "boostingPrediction", selfList, {}, 102},  // a model that lists itself
      {"BagVote.so", "baggingPrediction", badArchive, {}, 101},   // not "ModelListDirTemp"
      {"TreePredict.so", "predictTree1", kData + "/stump_a.mod", {}, 104},  // iris has no column x
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fn) + " " + c.model);
    auto o = run(c.library, c.fn, learntest::iris().sheet(), predictFile("bad", c.model, c.options));
    EXPECT_EQ(o->result, std::string(c.fn) + "," + std::to_string(c.code));
    EXPECT_EQ(o->out[0], nullptr);
  }
}
