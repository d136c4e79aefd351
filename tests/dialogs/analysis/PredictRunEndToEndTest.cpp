// Prediction nodes end to end on iris: kNN and SVM models learnt through
// their dialogs, applied by the prediction dialog through the node-run
// server double, the learners' prediction libraries, the script engine and
// the lift-chart library of the command folder.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>

#include "FormFixture.h"
#include "LearnTables.h"
#include "PluginHarness.h"
#include "dialogs/analysis/LearnForm.h"
#include "dialogs/analysis/PredictFrm.h"
#include "dialogs/analysis/PredictRun.h"
#include "execution/RunServices.h"
#include "model/NodeServices.h"
#include "framework/DllCallRecord.h"
#include "framework/gui/PrgrssForm.h"
#include "tests/framework/ExtRunSupport.h"

using namespace preptest;
using predictdlg::Mode;
using predictdlg::PredictInput;

namespace {

class PredictRunEndToEnd : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    nodeServices().prtMessage = [this](const std::string& t) { messages.push_back(t); };
    // Reconnecting gives the same server double.
    dataFormatHooks().makeDllRunNode = [this]() -> automation::ObjectPtr { return server; };
    execution::runServices().runDll = [](DllCallRec& rec, const std::string& caption) {
      PrgrssForm progress;
      progress.setWindowTitle(QString::fromStdString(caption));
      int32_t resultPointer = 0;
      return progress.runDll(rec, resultPointer);
    };
    node.name = "qelNode9.予測";
    node.renumberKeyOnlyFromSaveProc(9);
    node.setCaptionN("予測1");
  }
  void TearDown() override {
    execution::runServices().runDll = nullptr;
    dataFormatHooks().makeDllRunNode = nullptr;
    nodeServices().prtMessage = nullptr;
    FormFixture::TearDown();
  }

  // Learns a model node "qelNode<key>" with the last column as the target.
  PredictInput learn(LearnForm& form, const learntest::Table& t, const std::string& key, const std::string& kind) {
    NodeIOData data;
    data.setDataSheetP(server->addSheet(t.sheet()));
    const std::string info = root + "/qelNode" + key + ".out1.ifo";
    form.myQelnode = &node;
    EXPECT_TRUE(form.loadObject(&data, "", info, false));
    form.Combo1->setCurrentIndex(form.Combo1->count() - 1);
    form.Combo1_Click();
    extrun::ModalDriver driver;
    EXPECT_TRUE(form.run(true));
    PredictInput in;
    in.isModel = true;
    in.kind = kind;
    in.caption = kind + key;
    in.infoPath = info;
    in.modelPath = info.substr(0, info.size() - 4) + ".mod";
    return in;
  }
  // The data input: in the store and as a data-sheet file.
  PredictInput dataInput(const learntest::Table& t) {
    const int32_t h = server->addSheet(t.sheet());
    const std::string path = root + "/data.qdt";
    EXPECT_TRUE(modTransDataFormat::writeDsToQdtFile(h, path));
    data.setDataSheetP(server->addSheet(t.sheet()));
    PredictInput in;
    in.result = &data;
    in.dataPath = path;
    return in;
  }
  // Runs a prediction node over the inputs in the mode.
  bool predict(const std::vector<PredictInput>& inputs, Mode mode, bool withData) {
    form = std::make_unique<PredictFrm>();
    form->myQelnode = &node;
    EXPECT_TRUE(form->loadInputs(inputs, root + "/qelNode9.out1.ifo", false));
    form->setup().mode = mode;
    form->Option1->setChecked(mode == Mode::Predict);
    form->Option2->setChecked(mode == Mode::Validate);
    form->Option3->setChecked(mode == Mode::Evaluate);
    form->Check1->setChecked(withData);
    return form->run(false);
  }
  std::vector<std::string> outputs() const {
    return std::vector<std::string>(form->outputName.begin() + 1, form->outputName.begin() + 1 + form->nOutput);
  }
  plugintest::Rows table(const std::string& name, std::vector<std::string>* names = nullptr) {
    dslib::DataSheet sheet(100);
    EXPECT_TRUE(sheet.read_from_binary_file(root + "/qelNode9." + name + ".qdt")) << name;
    if (names) *names = sheet.column_names();
    return plugintest::cells(sheet);
  }

  // The messages that tell a renamed result column.
  std::vector<std::string> renames() const {
    std::vector<std::string> out;
    for (const std::string& m : messages)
      if (m.rfind("予測：結果の列名", 0) == 0) out.push_back(m);
    return out;
  }

  NodeIOData data;
  std::unique_ptr<PredictFrm> form;
};

TEST_F(PredictRunEndToEnd, KnnAndSvmValidatedOnIris) {
  const learntest::Table iris = learntest::iris();
  kNNFrm knnForm;
  SVMFrm svmForm;
  const PredictInput knn = learn(knnForm, iris, "4", "kNN");
  const PredictInput svm = learn(svmForm, iris, "5", "SVM");
  ASSERT_TRUE(predict({knn, svm, dataInput(iris)}, Mode::Validate, false)) << testing::PrintToString(messages);
  EXPECT_TRUE(form->run_succ);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"result", "agreement", "summary", "recall", "precision"}));

  std::vector<std::string> names;
  const plugintest::Rows result = table("result", &names);
  EXPECT_EQ(names, (std::vector<std::string>{"species", "kNN4", "SVM5", "全モデル一致"}));
  ASSERT_EQ(result.size(), 150u);
  std::map<std::pair<std::string, std::string>, int> pairs;
  int disagreements = 0;
  for (size_t i = 0; i < result.size(); ++i) {
    EXPECT_EQ(result[i][0], iris.rows[i].back()) << i;
    EXPECT_EQ(result[i][3], result[i][1] == result[i][2] ? "1" : "0") << i;
    disagreements += result[i][1] != result[i][2];
    ++pairs[{result[i][0], result[i][1]}];
  }
  // The cross table of the first model: the counts of (actual, predicted).
  const plugintest::Rows summary = table("summary", &names);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "species");
  int total = 0;
  for (const auto& row : summary)
    for (size_t c = 1; c < names.size(); ++c) {
      const std::string predicted = names[c].substr(0, names[c].find('.'));
      const bool firstModel = names[c].find(".SVM5") == std::string::npos;
      if (!firstModel) continue;
      const int n = std::stoi(row[c]);
      const int expected = pairs[{row[0], predicted}];
      EXPECT_EQ(n, expected) << row[0] << " " << names[c];
      total += n;
    }
  EXPECT_EQ(total, 150);
  const plugintest::Rows agreement = table("agreement", &names);
  EXPECT_EQ(names, (std::vector<std::string>{"species", "一致度"}));
  EXPECT_EQ(agreement.size(), 3u);
  if (disagreements == 0) EXPECT_EQ(agreement[0][1], "100");
}

// Every learning dialog's model tells its target's kind to the prediction
// node through the files the learner leaves: classes offer "評価", a number
// target reads as "回帰".
TEST_F(PredictRunEndToEnd, LearntModelsKeepTheirTargetKind) {
  const learntest::Table iris = learntest::iris();
  const learntest::Table numbers = learntest::madeUp(120, 3);
  struct Case {
    std::unique_ptr<LearnForm> form;
    std::string kind;
    const learntest::Table* table;
    std::string type;
  };
  Case cases[] = {{std::make_unique<kNNFrm>(), "kNN", &iris, "判別"},
                  {std::make_unique<NNetFrm>(), "Neural Network", &iris, "判別"},
                  {std::make_unique<RBFNfrm>(), "Radial Basis Function Network", &iris, "判別"},
                  {std::make_unique<SVMFrm>(), "SVM", &iris, "判別"},
                  {std::make_unique<NNetFrm>(), "Neural Network", &numbers, "回帰"}};
  int key = 4;
  for (Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.type);
    const PredictInput model = learn(*c.form, *c.table, std::to_string(key++), c.kind);
    form = std::make_unique<PredictFrm>();
    form->myQelnode = &node;
    ASSERT_TRUE(form->loadInputs({model, dataInput(*c.table)}, root + "/qelNode9.out1.ifo", false))
        << testing::PrintToString(messages);
    EXPECT_EQ(form->Label5->text().toStdString(), c.type);
    EXPECT_EQ(form->Label4->text().toStdString(), c.table->names.back());
    EXPECT_EQ(form->Option3->isHidden(), c.type == "回帰");
  }
  // Evaluation runs on a network classifier without any file touched.
  NNetFrm nnetForm;
  const PredictInput nnet = learn(nnetForm, iris, "12", "Neural Network");
  ASSERT_TRUE(predict({nnet, dataInput(iris)}, Mode::Evaluate, false)) << testing::PrintToString(messages);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"result", "summary", "recall", "precision", "lift", "cumulative",
                                                 "roc"}));
}

TEST_F(PredictRunEndToEnd, DataColumnsFirstAndPredictionOnlyResult) {
  const learntest::Table iris = learntest::iris();
  kNNFrm knnForm;
  SVMFrm svmForm;
  const PredictInput knn = learn(knnForm, iris, "4", "kNN");
  const PredictInput svm = learn(svmForm, iris, "5", "SVM");
  ASSERT_TRUE(predict({knn, svm, dataInput(iris)}, Mode::Validate, true)) << testing::PrintToString(messages);
  std::vector<std::string> names;
  table("result", &names);
  // The data's target is kept once, before the model columns.
  EXPECT_EQ(names, (std::vector<std::string>{"sepal_length", "sepal_width", "petal_length", "petal_width", "species",
                                             "kNN4", "SVM5", "全モデル一致"}));
  EXPECT_EQ(renames(), std::vector<std::string>{}) << testing::PrintToString(messages);

  PredictInput third = knn;
  third.caption = "kNN4b";
  ASSERT_TRUE(predict({knn, svm, third, dataInput(iris)}, Mode::Predict, false)) << testing::PrintToString(messages);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"result"}));
  const plugintest::Rows result = table("result", &names);
  EXPECT_EQ(names, (std::vector<std::string>{"kNN4", "SVM5", "kNN4b", "全モデル一致"}));
  for (const auto& row : result) EXPECT_EQ(row[3], row[0] == row[1] && row[1] == row[2] ? "1" : "0");
}

// A table of the run's own the disk refuses (the data input held only as a
// sheet, written first; a model's answer) fails the run in one line by the
// node's name and the reason, never by that temp file, and no later step
// runs.
TEST_F(PredictRunEndToEnd, ATableTheDiskRefusesIsToldOnceByTheNode) {
  const learntest::Table iris = learntest::iris();
  kNNFrm knnForm;
  const PredictInput knn = learn(knnForm, iris, "4", "kNN");
  struct Row {
    const char* what;
    bool sheetOnly;
    int libraryRuns;  // the model's library run, and no step after it
  };
  for (const Row& row : {Row{"data held as a sheet", true, 0}, Row{"a model's answer", false, 1}}) {
    SCOPED_TRACE(row.what);
    server->refuseWrites = 0;
    PredictInput input;
    if (row.sheetOnly) {
      data.setDataSheetP(server->addSheet(iris.sheet()));
      input.result = &data;
    } else {
      input = dataInput(iris);
    }
    server->refuseWrites = ENOSPC;
    messages.clear();
    const int runsBefore = server->runs;
    EXPECT_FALSE(predict({knn, input}, Mode::Validate, true));
    EXPECT_EQ(messages, std::vector<std::string>{node.name + "：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。"});
    EXPECT_EQ(server->runs - runsBefore, row.libraryRuns);
  }
}

// A later step whose write the disk refuses (the script that joins the
// answers, the cross tables' script, the lift-chart library) fails the run
// in one line by the node's name and the reason, in place of the step's own
// failure line and the engine's text about its work file; no step after it
// runs.
TEST_F(PredictRunEndToEnd, ALaterStepTheDiskRefusesIsToldOnceByTheNode) {
  const learntest::Table iris = learntest::iris();
  kNNFrm knnForm, secondForm;
  const PredictInput knn = learn(knnForm, iris, "4", "kNN");
  const PredictInput second = learn(secondForm, iris, "5", "kNN");
  struct Row {
    const char* what;
    bool twoModels;
    Mode mode;
    const char* refusedRun;
  };
  for (const Row& row : {Row{"the join of two answers", true, Mode::Validate, "exprEval"},
                         Row{"the cross tables", false, Mode::Validate, "exprEval"},
                         Row{"the lift chart", false, Mode::Evaluate, "lift_chart"}}) {
    SCOPED_TRACE(row.what);
    std::vector<PredictInput> inputs{knn};
    if (row.twoModels) inputs.push_back(second);
    inputs.push_back(dataInput(iris));
    server->refusedRun = row.refusedRun;
    server->refusedRunErrno = ENOSPC;
    messages.clear();
    EXPECT_FALSE(predict(inputs, row.mode, false));
    server->refusedRunErrno = 0;
    EXPECT_FALSE(form->run_succ);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), node.name + "：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。");
    for (size_t i = 0; i + 1 < messages.size(); ++i) {
      EXPECT_EQ(messages[i].find("失敗"), std::string::npos) << messages[i];
      EXPECT_EQ(messages[i].find("書き込めません"), std::string::npos) << messages[i];
    }
    EXPECT_EQ(server->lastFunName, row.refusedRun);
  }
}

TEST_F(PredictRunEndToEnd, AResultNeverHoldsTwoColumnsOfOneName) {
  // One model validated with the data's columns: the data's target is kept
  // once (the answer's copy of it is left out).  A model named like the
  // target, or like a data column, keeps the target's name for the target:
  // its prediction column gets a suffix, told in the message window.
  const learntest::Table iris = learntest::iris();
  kNNFrm knnForm;
  SVMFrm svmForm;
  const PredictInput knn = learn(knnForm, iris, "4", "kNN");
  PredictInput svm = learn(svmForm, iris, "5", "SVM");
  std::vector<std::string> names;
  ASSERT_TRUE(predict({knn, dataInput(iris)}, Mode::Validate, true)) << testing::PrintToString(messages);
  const plugintest::Rows one = table("result", &names);
  EXPECT_EQ(names, (std::vector<std::string>{"sepal_length", "sepal_width", "petal_length", "petal_width", "species",
                                             "予測値", "確信度", "Iris-setosa", "Iris-versicolor", "Iris-virginica"}));
  EXPECT_EQ(renames(), std::vector<std::string>{}) << testing::PrintToString(messages);
  ASSERT_EQ(one.size(), 150u);
  EXPECT_EQ(one[0][4], iris.rows[0].back());

  struct Case {
    bool withData;
    std::string caption;
    std::vector<std::string> names;
    std::vector<std::string> told;
  } cases[] = {
      {false, "species", {"species", "kNN4", "species_2", "全モデル一致"},
       {"予測：結果の列名「species」が重複するため、後の列を「species_2」としました。"}},
      {true, "petal_width",
       {"sepal_length", "sepal_width", "petal_length", "petal_width", "species", "kNN4", "petal_width_2", "全モデル一致"},
       {"予測：結果の列名「petal_width」が重複するため、後の列を「petal_width_2」としました。"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    messages.clear();
    svm.caption = c.caption;
    ASSERT_TRUE(predict({knn, svm, dataInput(iris)}, Mode::Validate, c.withData)) << testing::PrintToString(messages);
    const plugintest::Rows rows = table("result", &names);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(renames(), c.told);
    ASSERT_EQ(rows.size(), 150u);
    const size_t target = c.withData ? 4 : 0;
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i][target], iris.rows[i].back()) << i;
  }
}

// A target or classes named like the columns the answers and the result
// hold (the prediction, its confidence, the agreement, a model's name, the
// names the scripts give their columns): each model column of 予測, with the
// data's columns or without, holds that model's predictions as 検証 gives
// them, and the agreement and the cross table count them.
TEST_F(PredictRunEndToEnd, ModelColumnsHoldEachModelsPredictionsWhateverTheNames) {
  struct Case {
    std::string target;
    std::vector<std::string> classes;  // for Iris-setosa, Iris-versicolor, Iris-virginica
  } cases[] = {
      {"予測値", {}},
      {"確信度", {}},
      {"全モデル一致", {}},
      {"kNN4", {}},
      {"species", {"予測値", "確信度", "全モデル一致"}},
      {"予測値", {"Org", "target", "予測"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + testing::PrintToString(c.classes));
    learntest::Table t = learntest::iris();
    t.names.back() = c.target;
    const std::vector<std::string> irises = {"Iris-setosa", "Iris-versicolor", "Iris-virginica"};
    if (!c.classes.empty())
      for (auto& row : t.rows)
        row.back() = c.classes[std::find(irises.begin(), irises.end(), row.back()) - irises.begin()];
    kNNFrm knnForm;
    SVMFrm svmForm;
    const PredictInput knn = learn(knnForm, t, "4", "kNN");
    const PredictInput svm = learn(svmForm, t, "5", "SVM");

    // 検証: the target, then each model's predictions.
    ASSERT_TRUE(predict({knn, svm, dataInput(t)}, Mode::Validate, false)) << testing::PrintToString(messages);
    std::vector<std::string> names;
    const plugintest::Rows validated = table("result", &names);
    ASSERT_EQ(names.size(), 4u) << testing::PrintToString(names);
    ASSERT_EQ(validated.size(), 150u);
    std::map<std::string, std::pair<int, int>> agreeing;  // per class: rows, rows on which both models agree
    for (size_t i = 0; i < validated.size(); ++i) {
      ASSERT_EQ(validated[i][0], t.rows[i].back()) << i;
      ASSERT_EQ(validated[i][3], validated[i][1] == validated[i][2] ? "1" : "0") << i;
      auto& [rows, agree] = agreeing[validated[i][0]];
      ++rows;
      agree += validated[i][1] == validated[i][2];
    }
    // The right predictions of the first model: no model answers the target.
    int right = 0;
    for (const auto& row : validated) right += row[1] == row[0];
    EXPECT_GT(right, 135);
    EXPECT_LT(right, 150);
    const plugintest::Rows agreement = table("agreement", &names);
    ASSERT_EQ(agreement.size(), agreeing.size());
    for (const auto& row : agreement) {
      const auto& [rows, agree] = agreeing[row[0]];
      EXPECT_NEAR(std::stod(row[1]), 100.0 * agree / rows, 1e-3) << row[0];  // six digits shown
    }
    int counted = 0;
    for (const auto& row : table("summary", &names))
      for (size_t col = 1; col < names.size(); ++col)
        if (names[col].find(".SVM5") == std::string::npos) counted += std::stoi(row[col]);
    EXPECT_EQ(counted, 150);

    // 予測, without and with the data's columns: the same model columns.
    for (const bool withData : {false, true}) {
      SCOPED_TRACE(withData ? "with the data" : "without the data");
      ASSERT_TRUE(predict({knn, svm, dataInput(t)}, Mode::Predict, withData)) << testing::PrintToString(messages);
      const plugintest::Rows predicted = table("result", &names);
      const size_t first = withData ? t.names.size() : 0;
      ASSERT_EQ(names.size(), first + 3) << testing::PrintToString(names);
      ASSERT_EQ(predicted.size(), 150u);
      for (size_t i = 0; i < predicted.size(); ++i)
        for (size_t m = 0; m < 3; ++m) ASSERT_EQ(predicted[i][first + m], validated[i][1 + m]) << i << " " << m;
    }
  }
}

TEST_F(PredictRunEndToEnd, TargetNamedLikeItsClassStopsTheCrossTable) {
  learntest::Table t = learntest::iris();
  t.names.back() = "Iris-setosa";
  kNNFrm knnForm;
  const PredictInput knn = learn(knnForm, t, "4", "kNN");
  EXPECT_FALSE(predict({knn, dataInput(t)}, Mode::Validate, false));
  EXPECT_FALSE(form->run_succ);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"result"}));  // kept
  ASSERT_GE(messages.size(), 2u);
  // The engine's answer line carries the script's error line.
  EXPECT_NE(messages[messages.size() - 2].find(
                "Error: モデル評価時、目的変数列名(「Iris-setosa」)が目的変数の内容に含まれることができません"),
            std::string::npos);
  EXPECT_EQ(messages.back(), "予測：クローズ表計算に失敗しました");
}

TEST_F(PredictRunEndToEnd, EvaluationMakesLiftTablesExceptForSvm) {
  const learntest::Table iris = learntest::iris();
  kNNFrm knnForm;
  const PredictInput knn = learn(knnForm, iris, "4", "kNN");
  ASSERT_TRUE(predict({knn, dataInput(iris)}, Mode::Evaluate, false)) << testing::PrintToString(messages);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"result", "summary", "recall", "precision", "lift", "cumulative",
                                                 "roc"}));
  for (const char* name : {"lift", "cumulative", "roc"}) EXPECT_FALSE(table(name).empty()) << name;

  SVMFrm svmForm;
  const PredictInput svm = learn(svmForm, iris, "5", "SVM");
  ASSERT_TRUE(predict({svm, dataInput(iris)}, Mode::Evaluate, false)) << testing::PrintToString(messages);
  EXPECT_EQ(outputs(), (std::vector<std::string>{"result", "summary", "recall", "precision"}));
  EXPECT_EQ(server->lastFunName, "exprEval");
}

}  // namespace

namespace {

// The call records of the prediction and lift-chart libraries, answered by
// a recording stand-in of the progress window.
class PredictCallRecords : public PredictRunEndToEnd {
 protected:
  void SetUp() override {
    PredictRunEndToEnd::SetUp();
    execution::runServices().runDll = [this](DllCallRec& rec, const std::string& caption) {
      calls.push_back(rec);
      for (int i = 0; i < 4 && i < static_cast<int>(rec.lngArgs.size()); ++i)
        rec.lngArgs[i] = i == 0 || rec.funName == "lift_chart" ? server->addSheet(learntest::iris().sheet()) : 0;
      std::ofstream(resultFile(), std::ios::binary) << rec.funName << ",0\r\n";
      return true;
    };
  }
  std::vector<DllCallRec> calls;
};

TEST_F(PredictCallRecords, TreeAndLiftRecords) {
  const learntest::Table iris = learntest::iris();
  predictdlg::PredictSetup s;
  PredictInput d = dataInput(iris);
  predictdlg::PredictInput tree;
  tree.isModel = true;
  tree.kind = "Decision Tree";
  tree.modelPath = root + "/qelNode4.out1.mod";
  ASSERT_EQ(s.takeInputs({tree, d}), "");
  s.infoPath = root + "/qelNode9.out1.ifo";
  s.targetType = "カテゴリ";
  predictdlg::PredictRun run(s, &node);
  ASSERT_TRUE(run.doPrediction(0, root + "/answer.qdt"));
  ASSERT_EQ(calls.size(), 1u);
  const DllCallRec& p = calls[0];
  EXPECT_EQ(p.funName, "predictTree1");
  EXPECT_EQ(p.dllPath, initGS::systemCmd + "\\TreePredict.dll");
  EXPECT_EQ(p.intLen, 2);
  EXPECT_EQ(p.intArgs.size(), 3u);
  EXPECT_EQ(p.dblLen, 1);
  EXPECT_EQ(p.dblArgs.size(), 2u);
  EXPECT_EQ(p.lngLen, 3);
  EXPECT_EQ(p.lngArgs.size(), 4u);
  EXPECT_NE(p.lngArgs[0], 0);
  EXPECT_EQ(p.strArg1, s.infoPath);
  EXPECT_TRUE(exists(root + "/answer.qdt"));

  predictdlg::TableFiles out{root + "/x.lift.qdt", root + "/x.cumulative.qdt", root + "/x.roc.qdt"};
  ASSERT_TRUE(run.makeResultLift("Decision Tree", 0, root + "/answer.qdt", out));
  const DllCallRec& l = calls[1];
  EXPECT_EQ(l.funName, "lift_chart");
  EXPECT_EQ(l.dllPath, initGS::systemCmd + "\\LiftPlug.dll");
  EXPECT_EQ(l.intLen, 0);
  EXPECT_EQ(l.dblLen, 0);
  EXPECT_EQ(l.lngLen, 5);
  ASSERT_EQ(l.lngArgs.size(), 7u);
  EXPECT_NE(l.lngArgs[0], 0);  // the answer file loaded
  EXPECT_EQ(l.lngArgs[1], 512);
  EXPECT_EQ(l.lngArgs[2], 1);
  EXPECT_EQ(l.lngArgs[3], 1);
  EXPECT_EQ(l.strArg1, "");
  const size_t comma = l.strArg2.find(',');
  ASSERT_NE(comma, std::string::npos);
  EXPECT_EQ(l.strArg2.substr(comma + 1), initGS::systemCmd + "/Pellmond.dll");
  EXPECT_TRUE(exists(l.strArg2.substr(0, comma)));
  for (const auto& f : {out.count, out.rowRate, out.columnRate}) EXPECT_TRUE(exists(f)) << f;

  ASSERT_TRUE(run.makeResultLift("kNN", 0, root + "/answer.qdt", out));
  EXPECT_EQ(calls[2].lngArgs[2], 0);
  EXPECT_EQ(calls[2].lngArgs[3], 0);
}

TEST_F(PredictCallRecords, QuotesInNamesStopTheRunBeforeAnyLibrary) {
  const learntest::Table iris = learntest::iris();
  PredictInput knn;
  knn.isModel = true;
  knn.kind = "kNN";
  knn.caption = "model \"A\"";
  predictdlg::PredictSetup s;
  ASSERT_EQ(s.takeInputs({knn, dataInput(iris)}), "");
  s.infoPath = root + "/qelNode9.out1.ifo";
  predictdlg::PredictRun run(s, &node);
  EXPECT_FALSE(run.run());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(messages.back(), "予測：モデル名に二重引用符か改行を含むため実行できません: model \"A\"");
}

}  // namespace
