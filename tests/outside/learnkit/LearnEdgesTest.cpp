// The learners at the edges of what a user can hand them: missing values in
// training and scoring tables, the target's type code left in the node's
// file, and the export frame that turns any exception into a failure code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "LearnTables.h"
#include "PluginHarness.h"
#include "outside/learnkit/LearnRun.h"
#include "outside/learnkit/Scored.h"
#include "platform/ColumnNames.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

using namespace learntest;

namespace {

// The messages of a run, as the status object's window receives them.
struct MessageWindow : dslib::KbxTextWindow {
  std::vector<std::string> lines;
  MessageWindow() {
    setText = [](dslib::KbxTextWindow* self, const char* text) {
      static_cast<MessageWindow*>(self)->lines.emplace_back(text);
    };
  }
  bool has(const std::string& text) const {
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

struct Run {
  std::string result;
  std::unique_ptr<dslib::DataSheet> out;
  MessageWindow messages;
};

// Calls the export with the table's sheet in slot 0 and a status object
// whose messages go to a window.
std::unique_ptr<Run> run(const std::string& library, const std::string& fn, const Table& t, const std::string& param) {
  auto r = std::make_unique<Run>();
  plugintest::RunFiles files(fn);
  const auto window = reinterpret_cast<uintptr_t>(static_cast<dslib::KbxTextWindow*>(&r->messages));
  dslib::KbxRunStatus status(files.name.c_str(), files.status.c_str(), files.result.c_str(), files.stop.c_str(),
                             nullptr, static_cast<uint32_t>(window), static_cast<uint32_t>(window >> 32), 500);
  int16_t ints[4] = {};
  double dbls[4] = {};
  intptr_t slots[4] = {reinterpret_cast<intptr_t>(t.sheet()), 0, 0, 0};
  plugintest::loadExport(library, fn)(ints, dbls, slots, param.c_str(), "", &status);
  r->result = files.resultLine();
  r->out.reset(reinterpret_cast<dslib::DataSheet*>(slots[0]));
  return r;
}

struct LearnerCase {
  std::string name, method, library, fn, predictLibrary, predictFn;
  std::vector<std::string> entries, extra;
};

const LearnerCase kLearners[] = {
    {"knn", "KNN", "NearLearn.so", "knn", "NearPredict.so", "knnpredict", {"k値=5", "距離関数=Euclid"}, {}},
    {"nnet",
     "NeuralNetwork",
     "NeuroLearn.so",
     "nnet",
     "NeuroPredict.so",
     "nnetpredict",
     {"隠れ層のユニット数=3", "WeightDecay=0.01", "繰り返し最大数=300", "目的関数=Softmax-Multinomial"},
     {"乱数の初期値=1"}},
    {"rbfn",
     "NeuralNetwork",
     "RadialLearn.so",
     "rbfn",
     "RadialPredict.so",
     "rbfnpredict",
     {"WeightDecay=0.01", "繰り返し最大数=100", "係数=1.2", "目的関数=Softmax-Multinomial"},
     {"乱数の初期値=1"}},
    {"svm",
     "SupportVectorMachine",
     "MarginLearn.so",
     "dag_svm",
     "MarginLearn.so",
     "dag_svm_predict",
     {"Kernel関数=Gaussian", "Kernel関数のパラメータ=0.5", "Slack変数の係数=1", "回帰分析の精度=0.1"},
     {}},
};

const char* kIrisInputs = "sepal_length,sepal_width,petal_length,petal_width";

std::string paramFile(const LearnerCase& c, const std::string& name, const std::string& target,
                      const std::string& features) {
  std::vector<std::string> weighting = c.extra;
  weighting.push_back("重み付け方法=なし");
  return learnFile(name, c.method, c.entries, target, features, weighting);
}

bool isHole(size_t row) { return row % 10 == 3; }  // 15 of iris's 150 rows

// Share of the rows (holes left out) whose prediction is the species.
double accuracy(const std::vector<std::string>& predicted, const Table& t) {
  int right = 0, rows = 0;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    if (isHole(r)) continue;
    ++rows;
    right += predicted[r] == t.rows[r].back();
  }
  return static_cast<double>(right) / rows;
}

}  // namespace

class MissingValues : public ::testing::TestWithParam<LearnerCase> {};

// Iris with NaN in 15 cells of one column: the rows without NaN are learnt as
// well as on the clean table, the others get the missing prediction, and the
// message names how many rows were left out.  Scoring the table with the
// clean model leaves the other rows' predictions as they were.
TEST_P(MissingValues, RowsWithNaNAreLeftOutAndUndecided) {
  const LearnerCase& c = GetParam();
  const Table clean = iris();
  Table holed = clean;
  for (size_t r = 0; r < holed.rows.size(); ++r)
    if (isHole(r)) holed.rows[r][2] = "nan";

  auto cleanRun = run(c.library, c.fn, clean, paramFile(c, c.name + "_clean", "species", kIrisInputs));
  ASSERT_EQ(cleanRun->result, c.fn + ",0");
  EXPECT_FALSE(cleanRun->messages.has("欠損値"));
  auto holedRun = run(c.library, c.fn, holed, paramFile(c, c.name + "_holed", "species", kIrisInputs));
  ASSERT_EQ(holedRun->result, c.fn + ",0");
  EXPECT_TRUE(holedRun->messages.has("欠損値のある15行を除いて学習しました。"));

  const auto cleanPredicted = textColumn(*cleanRun->out, "予測値");
  const auto predicted = textColumn(*holedRun->out, "予測値");
  const auto confidence = realColumn(*holedRun->out, "確信度");
  ASSERT_EQ(predicted.size(), 150u);
  EXPECT_EQ(textColumn(*holedRun->out, "species"), textColumn(*cleanRun->out, "species"));
  for (size_t r = 0; r < predicted.size(); ++r) {
    if (!isHole(r)) continue;
    EXPECT_EQ(predicted[r], learnkit::kUndecided) << r;
    EXPECT_EQ(confidence[r], 0.0) << r;
    for (const char* cls : {"Iris-setosa", "Iris-versicolor", "Iris-virginica"})
      EXPECT_EQ(realColumn(*holedRun->out, cls)[r], 0.0) << r;
  }
  const double cleanAccuracy = accuracy(cleanPredicted, clean);
  EXPECT_GT(cleanAccuracy, 0.9);
  EXPECT_NEAR(accuracy(predicted, clean), cleanAccuracy, 0.05);

  auto scored = run(c.predictLibrary, c.predictFn, holed, predictFile(c.name + "_clean"));
  ASSERT_EQ(scored->result, c.predictFn + ",0");
  EXPECT_TRUE(scored->messages.has("欠損値のある15行は予測値を欠損としました。"));
  const auto again = textColumn(*scored->out, "予測値");
  ASSERT_EQ(again.size(), 150u);
  for (size_t r = 0; r < again.size(); ++r)
    EXPECT_EQ(again[r], isHole(r) ? std::string(learnkit::kUndecided) : cleanPredicted[r]) << r;
}

INSTANTIATE_TEST_SUITE_P(Learners, MissingValues, ::testing::ValuesIn(kLearners),
                         [](const auto& info) { return info.param.name; });

// A missing target, a missing text and a missing number each leave their row
// out; the empty text is never a class or a level, a number target's missing
// prediction is NaN, and a table without a complete row is refused.
TEST(MissingValuesOfEveryColumn, TargetTextAndNumberCellsLeaveTheirRowOut) {
  Table t = madeUp(120, 11);
  t.names.insert(t.names.begin(), "group");
  t.types.insert(t.types.begin(), 1);
  for (size_t r = 0; r < t.rows.size(); ++r) t.rows[r].insert(t.rows[r].begin(), r % 2 ? "odd" : "even");
  t.rows[5][0] = "";     // group
  t.rows[6][1] = "nan";  // x1
  t.rows[7][4] = "";     // cls, the class target
  t.rows[8][5] = "nan";  // y, the number target
  const LearnerCase& knn = kLearners[0];

  auto classes = run(knn.library, knn.fn, t, paramFile(knn, "knn_cls", "cls", "group,x1,x2,x3"));
  ASSERT_EQ(classes->result, "knn,0");
  EXPECT_TRUE(classes->messages.has("欠損値のある3行を除いて学習しました。"));
  EXPECT_EQ(classes->out->column_names(), (std::vector<std::string>{"cls", "予測値", "確信度", "a", "b", "c"}));
  const auto predicted = textColumn(*classes->out, "予測値");
  for (int r : {5, 6, 7}) EXPECT_EQ(predicted[r], learnkit::kUndecided) << r;
  for (int r : {4, 8}) EXPECT_NE(predicted[r], learnkit::kUndecided) << r;

  for (const LearnerCase* c : {&kLearners[0], &kLearners[1]}) {
    SCOPED_TRACE(c->name);
    LearnerCase number = *c;
    number.entries.back() = c->name == "knn" ? "距離関数=Euclid" : "目的関数=Linear-Sum of Square";
    auto values = run(number.library, number.fn, t, paramFile(number, number.name + "_y", "y", "group,x1,x2,x3"));
    ASSERT_EQ(values->result, number.fn + ",0");
    EXPECT_TRUE(values->messages.has("欠損値のある3行を除いて学習しました。"));
    const auto value = realColumn(*values->out, "予測値");
    for (int r : {5, 6, 8}) EXPECT_TRUE(std::isnan(value[r])) << r;
    for (int r : {4, 7}) EXPECT_TRUE(std::isfinite(value[r])) << r;
  }

  for (auto& row : t.rows) row[1] = "nan";
  auto none = run(knn.library, knn.fn, t, paramFile(knn, "knn_none", "cls", "x1,x2"));
  EXPECT_EQ(none->result, "knn,102");
  EXPECT_TRUE(none->messages.has("欠損値のない行がありません。"));
}

// The node's file names the target with its type code once the model is
// learnt, which the model's readers take from there; the next run reads the
// file as written and leaves the code single.
TEST(TargetTypeCode, ClassesGetOneNumbersZero) {
  const Table t = madeUp(60, 2);
  const LearnerCase& knn = kLearners[0];
  struct Case {
    std::string target, line;
  } cases[] = {{"cls", "\r\n目的変数=cls,1\r\n"}, {"y", "\r\n目的変数=y,0\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string param = paramFile(knn, "code_" + c.target, c.target, "x1,x2");
    const std::string before = readText(param);
    ASSERT_EQ(run(knn.library, knn.fn, t, param)->result, "knn,0");
    std::string expected = before;
    const size_t at = expected.find("\r\n目的変数=" + c.target + "\r\n");
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, c.target.size() + 2 + std::string("目的変数=").size() + 2, c.line);
    EXPECT_EQ(readText(param), expected);
    ASSERT_EQ(run(knn.library, knn.fn, t, param)->result, "knn,0");
    EXPECT_EQ(readText(param), expected);
  }
}

// Whatever an engine throws ends in the entry's failure code with a message;
// the input sheet is taken and the calling process goes on.
TEST(EngineEntry, EveryExceptionEndsInAFailureCode) {
  struct Case {
    std::string name;
    std::function<void()> raise;
    std::string result, message;
  } cases[] = {
      {"memory", [] { throw std::bad_alloc(); }, "memory,124", "メモリが不足したため、処理を中断しました。"},
      {"runtime", [] { throw std::runtime_error("broken index"); }, "runtime,1", "broken index"},
      {"other", [] { throw 7; }, "other,1", "処理中にエラーが発生しました。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plugintest::RunFiles files(c.name);
    MessageWindow messages;
    const auto window = reinterpret_cast<uintptr_t>(static_cast<dslib::KbxTextWindow*>(&messages));
    dslib::KbxRunStatus status(files.name.c_str(), files.status.c_str(), files.result.c_str(), files.stop.c_str(),
                               nullptr, static_cast<uint32_t>(window), static_cast<uint32_t>(window >> 32), 500);
    intptr_t slots[4] = {reinterpret_cast<intptr_t>(iris().sheet()), 0, 0, 0};
    bool reached = false;
    learnkit::runExport(
        [&](const std::string&, std::unique_ptr<dslib::DataSheet> input) -> learnkit::RunOutcome {
          reached = input != nullptr;
          c.raise();
          return {};
        },
        slots, "", &status, c.name.c_str());
    EXPECT_TRUE(reached);
    EXPECT_EQ(files.resultLine(), c.result);
    EXPECT_TRUE(messages.has(c.message));
    EXPECT_EQ(slots[0], 0);
  }
}

// A scored sheet keeps every row's actual and predicted text, with the texts
// numbered in the order of their first rows, and reads back the same
// classes: more distinct actual values than are remembered at once, and a
// prediction left undecided (its text names no class and reads back as one).
TEST(ScoredSheet, KeepsEveryRowsTextsAndReadsBackTheClasses) {
  learnkit::TargetInfo target{"go", 1, {"yes", "no", "maybe"}};
  const int rows = 60;
  learnkit::RawColumn actual;
  actual.name = "go";
  actual.type = 1;
  learnkit::Scores scores;
  for (int r = 0; r < rows; ++r) {
    // 25 distinct texts in the first rows, then the early ones again.
    actual.texts.push_back(r % 3 == 2 ? std::string() : "v" + std::to_string((r * 7) % 25));
    scores.predicted.push_back(r % 5 == 4 ? -1 : (r * 2) % 3);
    scores.confidence.push_back(0.5);
    for (int k = 0; k < 3; ++k) scores.perClass.push_back(k == scores.predicted.back() ? 0.5 : 0.25);
  }
  std::unique_ptr<dslib::DataSheet> sheet(learnkit::makeScoredSheet(target, &actual, scores, rows, 16));
  ASSERT_TRUE(sheet);
  std::vector<std::string> firstSeen[2];
  for (int r = 0; r < rows; ++r) {
    const int p = scores.predicted[r];
    const std::string texts[2] = {actual.texts[r], p < 0 ? learnkit::kUndecided : target.classes[p]};
    for (int c = 0; c < 2; ++c) {
      ASSERT_EQ(sheet->string_cell(r, c), texts[c]) << "row " << r << " column " << c;
      auto& seen = firstSeen[c];
      if (std::find(seen.begin(), seen.end(), texts[c]) == seen.end()) seen.push_back(texts[c]);
      int32_t code = -1;
      ASSERT_TRUE(sheet->get_int_cell(r, c, &code));
      EXPECT_EQ(code, std::find(seen.begin(), seen.end(), texts[c]) - seen.begin()) << "row " << r;
    }
  }

  learnkit::ScoredRows back;
  ASSERT_TRUE(learnkit::readScoredSheet(*sheet, back));
  EXPECT_EQ(back.target.classes, target.classes);
  EXPECT_EQ(back.scores.predicted, scores.predicted);
  ASSERT_TRUE(back.actual);
  for (size_t r = 0; r < actual.texts.size(); ++r) ASSERT_EQ(back.actual->text(r), actual.texts[r]) << "row " << r;
}

// A string column read by its indices gives every row the text, the missing
// rows and the scored sheet of the column read a text a row: a text twice in
// the sheet's list, a text no cell uses, an empty text and indices outside
// the list (empty texts).
TEST(ScoredSheet, ATextColumnReadByItsIndicesScoresAsItsTexts) {
  dslib::DataSheet source(int64_t(16));
  ASSERT_TRUE(source.create(1, {"go"}, {dslib::kStringColumn}, 40));
  const std::vector<std::string> list = {"yes", "no", "yes", "unused", ""};
  const int32_t counts[] = {int32_t(list.size())};
  source.allocate_strings(counts);
  for (size_t i = 0; i < list.size(); ++i)
    ASSERT_TRUE(source.set_column_string(0, int(i), list[i].c_str(), int64_t(list[i].size()) + 1));
  for (int32_t r = 0; r < 40; ++r) {
    const int32_t code = r % 7 == 6 ? 9 : r % 7 - 1;  // -1 and 9: outside the list
    ASSERT_TRUE(source.append_row(&code));
  }
  learnkit::RawColumn texts, indices;
  ASSERT_TRUE(learnkit::readColumn(source, "go", texts));
  ASSERT_TRUE(learnkit::readColumn(source, "go", indices, true));
  ASSERT_TRUE(indices.byIndex);
  EXPECT_TRUE(indices.texts.empty());
  ASSERT_EQ(indices.size(), texts.size());
  for (size_t r = 0; r < texts.size(); ++r) {
    EXPECT_EQ(indices.text(r), texts.texts[r]) << r;
    EXPECT_EQ(indices.missing(r), texts.missing(r)) << r;
  }

  learnkit::TargetInfo target{"go", 1, {"yes", "no"}};
  learnkit::Scores scores;
  for (int r = 0; r < 40; ++r) {
    scores.predicted.push_back(r % 3 == 2 ? -1 : r % 2);
    scores.confidence.push_back(0.5);
    scores.perClass.insert(scores.perClass.end(), {0.5, 0.5});
  }
  std::unique_ptr<dslib::DataSheet> a(learnkit::makeScoredSheet(target, &texts, scores, 40, 16)),
      b(learnkit::makeScoredSheet(target, &indices, scores, 40, 16));
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->string_count(0), b->string_count(0));
  for (int i = 0; i < a->string_count(0); ++i)
    EXPECT_EQ(std::string(a->get_column_string(0, i)), std::string(b->get_column_string(0, i)));
  for (int r = 0; r < 40; ++r) {
    int32_t x = -2, y = -3;
    ASSERT_TRUE(a->get_int_cell(r, 0, &x) && b->get_int_cell(r, 0, &y));
    EXPECT_EQ(x, y) << r;
  }
}

// A learner's table never holds two columns of one name: a target named
// "予測値" or a class named "確信度" keeps the first column of the name, the
// later one is suffixed and told; the prediction export gives the same
// columns, and the table reads back with the class under its own name.
TEST(RepeatedNames, EveryLearnersTableSuffixesTheLaterColumnAndTellsIt) {
  Table byPrediction = iris();
  byPrediction.names.back() = "予測値";
  Table byConfidence = iris();
  byConfidence.names.back() = "y";
  for (auto& row : byConfidence.rows)
    if (row.back() == "Iris-setosa") row.back() = "確信度";
  const struct {
    const char* what;
    const Table& table;
    std::string target;
    std::string from, to;
  } tables[] = {
      {"a target named 予測値", byPrediction, "予測値", "予測値", "予測値_2"},
      {"a class named 確信度", byConfidence, "y", "確信度", "確信度_2"},
  };
  for (const LearnerCase& c : kLearners)
    for (const auto& t : tables) {
      SCOPED_TRACE(c.name + ", " + t.what);
      const std::string model = c.name + "_named_" + (t.target == "y" ? "y" : "p");
      auto learnt = run(c.library, c.fn, t.table, paramFile(c, model, t.target, kIrisInputs));
      ASSERT_EQ(learnt->result, c.fn + ",0");
      std::vector<std::string> names = learnt->out->column_names();
      EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "two columns of one name";
      EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
                (std::vector<std::string>{t.target, t.target == "y" ? "予測値" : "予測値_2", "確信度"}));
      EXPECT_NE(std::find(names.begin(), names.end(), t.to), names.end());
      EXPECT_TRUE(learnt->messages.has(platform::renamedColumnText(t.from, t.to))) << learnt->messages.lines.size();

      auto predicted = run(c.predictLibrary, c.predictFn, t.table, predictFile(model));
      ASSERT_EQ(predicted->result, c.predictFn + ",0");
      EXPECT_EQ(predicted->out->column_names(), names);
      EXPECT_EQ(plugintest::cells(*predicted->out), plugintest::cells(*learnt->out));
      EXPECT_TRUE(predicted->messages.has(platform::renamedColumnText(t.from, t.to)));

      learnkit::ScoredRows back;
      ASSERT_TRUE(learnkit::readScoredSheet(*learnt->out, back));
      EXPECT_EQ(back.target.name, t.target);
      std::vector<std::string> classes = back.target.classes;
      std::sort(classes.begin(), classes.end());
      const std::vector<std::string> expected =
          t.target == "y" ? std::vector<std::string>{"Iris-versicolor", "Iris-virginica", "確信度"}
                          : std::vector<std::string>{"Iris-setosa", "Iris-versicolor", "Iris-virginica"};
      EXPECT_EQ(classes, expected);
      // Each row's prediction is read back as the class the sheet names.
      const std::vector<std::string> texts = textColumn(*learnt->out, names[1]);
      ASSERT_EQ(back.scores.predicted.size(), texts.size());
      for (size_t r = 0; r < texts.size(); ++r) {
        const int k = back.scores.predicted[r];
        ASSERT_EQ(k < 0 ? learnkit::kUndecided : back.target.classes[k], texts[r]) << "row " << r;
      }
    }
}

// A class named like the result's own column and a class whose name reads
// like a suffixed one give sheets of the same column names; the predicted
// texts tell which class each column is.
TEST(ScoredSheet, AClassReadsBackUnderItsOwnNameWhetherSuffixedOrNot) {
  for (const std::vector<std::string>& classes :
       {std::vector<std::string>{"確信度", "a"}, std::vector<std::string>{"確信度_2", "a"}}) {
    SCOPED_TRACE(classes[0]);
    learnkit::TargetInfo target{"go", 1, classes};
    learnkit::Scores scores;
    for (int r = 0; r < 4; ++r) {
      scores.predicted.push_back(r % 2);
      scores.confidence.push_back(0.75);
      scores.perClass.insert(scores.perClass.end(), {r % 2 ? 0.25 : 0.75, r % 2 ? 0.75 : 0.25});
    }
    learnkit::RawColumn actual;
    actual.name = "go";
    actual.type = 1;
    actual.texts = {"a", "a", "確信度", "a"};
    std::vector<std::string> notes;
    std::unique_ptr<dslib::DataSheet> sheet(learnkit::makeScoredSheet(target, &actual, scores, 4, 16, &notes));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->column_names(), (std::vector<std::string>{"go", "予測値", "確信度", "確信度_2", "a"}));
    EXPECT_EQ(notes.size(), classes[0] == "確信度" ? 1u : 0u);
    learnkit::ScoredRows back;
    ASSERT_TRUE(learnkit::readScoredSheet(*sheet, back));
    EXPECT_EQ(back.target.classes, classes);
    EXPECT_EQ(back.scores.predicted, scores.predicted);
    EXPECT_EQ(back.scores.perClass, scores.perClass);
  }
}
