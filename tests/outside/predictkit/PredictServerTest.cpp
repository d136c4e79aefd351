// The prediction exports and the model-set object through the real node-run
// server: each export answers "<export>,0" with its sheet, an unreadable model
// a failure code and no sheet; a model set of a kNN and an SVM model made by
// the learners answers the mean of their class scores.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>

#include "LearnTables.h"
#include "NodeRunTestKit.h"
#include "PluginHarness.h"
#include "outside/tar11/TarArchive.h"
#include "platform/automation/Automation.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;
using learntest::realColumn;
using learntest::textColumn;

namespace {

const std::string kData = std::string(KBX_TEST_DATA_DIR) + "/predict";

// Qt keeps references to argc and argv for as long as the application lives, so all three are
// static. The first call builds the application and later calls return the same one, since a
// process may hold a single QCoreApplication.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "predict_server_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication a(argc, argv);
  return a;
}

// Writes the info file of a prediction run and returns its absolute path, which does not depend on
// the working directory of whoever opens it. The callers here pass an empty data path, because the
// data reaches the export as a sheet or a handle.
std::string predictFile(const std::string& name, const std::string& data, const std::string& model) {
  return fs::absolute(plugintest::writeInfoFile(name, "予測",
                                                {"モデルタイプ=判別", "予測オプション=検証", "出力オプション=NO",
                                                 "欠損値対処方法=中間ノードでの予測", "input_qdt_file=" + data,
                                                 "input_mod_file=" + model, "max_memory=100"}))
      .string();
}

// A table written as a data-sheet file.
std::string writeQdt(const learntest::Table& t, const std::string& name) {
  // The raw pointer from sheet() is owned here and freed on return.
  std::unique_ptr<dslib::DataSheet> s(t.sheet());
  const std::string path = fs::absolute(name).string();
  // An ASSERT cannot stand in a function that returns a value, so a failed write is recorded and
  // the path is returned all the same.
  EXPECT_TRUE(s->write_to_binary_file(path));
  return path;
}

// Two rows far apart in both number columns, one red and one blue. These two rows are why the
// boosting and bagging cases expect two answer rows.
std::string stumpTable() {
  learntest::Table t;
  t.names = {"x", "y", "z"};
  t.types = {3, 3, 1};
  t.rows = {{"1", "1", "red"}, {"9", "9", "blue"}};
  return writeQdt(t, "stumps.qdt");
}

// The property file of the model-set object: the kit's folders.
std::string writeProperties(const kbxtest::NodeRunTestKit& kit) {
  // A line with the section name is followed by a line with its value. The stream is a temporary,
  // closed at the end of the statement, so the file is complete before its path is handed on.
  const std::string properties = fs::absolute("properties.txt").string();
  std::ofstream(properties, std::ios::binary)
      << "==systemRoot==\r\n" << kit.root() << "\r\n==systemUserRoot==\r\n" << kit.root() << "\r\n==systemCmd==\r\n"
      << kit.commandFolder() << "\r\n==systemTemp==\r\n" << kit.temp() << "\r\n==max_work_memory==\r\n300\r\n";
  return properties;
}

class PredictServerTest : public ::testing::Test {
 protected:
  // Runs ahead of the test body, so the application exists before a kit or an automation object is
  // made.
  void SetUp() override { app(); }
};

}  // namespace

TEST_F(PredictServerTest, EveryExportAnswersThroughTheNodeRunServer) {
  kbxtest::NodeRunTestKit kit("predict-root");
  const std::string iris = writeQdt(learntest::iris(), "iris.qdt");
  const std::string stumps = stumpTable();
  // The first line names a decision tree, but what follows is no tree. So even the tree export,
  // whose kind the header matches, has to refuse it.
  const std::string garbage = plugintest::writeFile("garbage.mod", "DecisionTree\r\nbroken\r\n");
  // A hand-written model with two of the three species and one number column. The test checks the
  // row count and a column name, not the predicted values, so the model need not be accurate.
  const std::string bayes = plugintest::writeFile(
      "petal.mod", "NaiveBayes\r\ntarget\tspecies\r\nsmoothing\t0\r\nclasses\tIris-setosa\tIris-virginica\r\n"
                   "priors\t1\t1\r\nnumber\tpetal_length\r\nmean\t1.5\t5.5\r\nsd\t0.2\t0.5\r\n");
  struct Case {
    const char *library, *fn;
    std::string data, model;
    // One answer row is expected for each data row: 150 for iris, 2 for the stump table.
    int rows;
  } cases[] = {
      {"TreePredict.dll", "predictTree1", iris, kData + "/iris_tree.mod", 150},
      {"IndepBayes.dll", "nbayes_pred", iris, fs::absolute(bayes).string(), 150},
      {"BoostVote.dll", "boostingPrediction", stumps, kData + "/boost.mod", 2},
      {"BagVote.dll", "baggingPrediction", stumps, "", 2},
  };
  // The bagging model: a model list folder of the three stumps.
  const fs::path list = fs::absolute("bag/ModelListDirTemp");
  // The members are numbered from 1 in the order of the loop below: stump_a.mod becomes model1.mod
  // and stump_c.mod becomes model3.mod. Existing copies are overwritten, so the test can run again
  // in the same folder.
  fs::create_directories(list);
  std::ofstream(list / "describe.txt") << "Bagging\r\n判別モデル\r\ngo\r\n3\r\n0\r\nx\r\nx\r\nx\r\n";
  int i = 0;
  for (const char* s : {"stump_a.mod", "stump_b.mod", "stump_c.mod"})
    fs::copy_file(kData + "/" + s, list / ("model" + std::to_string(++i) + ".mod"), fs::copy_options::overwrite_existing);
  // Index 3 is the bagging case, whose model was left empty above because the folder did not exist
  // yet. Reordering the cases means changing this index.
  cases[3].model = list.string();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.fn);
    const std::string dll = kit.commandFolder() + "/" + c.library;
    // The handle stands for the input sheet in both the good and the bad run below, so it is
    // deleted after the second one. Zero means that no sheet was read.
    const int32_t handle = kit.readQdt(c.data);
    ASSERT_NE(handle, 0);
    // The tree's call record has two 16-bit and one real argument.
    const bool tree = std::string(c.fn) == "predictTree1";
    // The argument counts must fit the export's call record: two 16-bit values and one real for
    // the tree, three and three for the others. The input handle goes in as the first long
    // argument.
    kit.startExport(dll, c.fn, std::vector<int16_t>(tree ? 2 : 3, 0), std::vector<double>(tree ? 1 : 3, 0.0),
                    {handle, 0, 0}, predictFile("p.ifo", "", c.model));
    kbxtest::ExportRun ok = kit.waitExport();
    EXPECT_EQ(ok.answerLine, std::string(c.fn) + ",0");
    // After the run the first long argument is the handle of the answer sheet. It is written to a
    // file and read back to look at its cells.
    ASSERT_NE(ok.lngArgs[0], 0);
    ASSERT_EQ(kit.writeQdt(ok.lngArgs[0], "answer.qdt"), 0);
    dslib::DataSheet answer(100);
    ASSERT_TRUE(answer.read_from_binary_file("answer.qdt"));
    EXPECT_EQ(answer.row_count(), c.rows);
    EXPECT_EQ(answer.column_name(1), "予測値");

    // The same export and input with the unreadable model, straight after a success: the code must
    // be 101 and the handle zero, not that of the earlier answer.
    kbxtest::ExportRun bad = kit.runExport(dll, c.fn, handle, predictFile("bad.ifo", "", garbage));
    EXPECT_EQ(bad.answerLine, std::string(c.fn) + ",101");
    EXPECT_EQ(bad.lngArgs[0], 0);
    kit.deleteSheet(handle);
  }
}

TEST_F(PredictServerTest, ModelSetAnswersTheMeanOfItsMembersScores) {
  kbxtest::NodeRunTestKit kit("modelset-root");
  const learntest::Table iris = learntest::iris();
  const std::string data = writeQdt(iris, "iris.qdt");
  const fs::path set = fs::absolute("set");
  // Clears what an earlier run left, so that the set holds just the members made below.
  fs::remove_all(set);
  fs::create_directories(set);
  // The members, made by the learners, and each one's own prediction.
  struct Learnt {
    // How to learn a member and how to ask it for its own prediction. The entries are the
    // parameters peculiar to the learner; the loop appends the common ones.
    const char *learnLib, *learnFn, *method, *predictLib, *predictFn;
    std::vector<std::string> entries;
  } learners[] = {
      {"NearLearn.so", "knn", "KNN", "NearPredict.so", "knnpredict", {"k値=5", "距離関数=Euclid"}},
      {"MarginLearn.so", "dag_svm", "SupportVectorMachine", "MarginLearn.so", "dag_svm_predict",
       {"Kernel関数=Gaussian", "Kernel関数のパラメータ=0.5", "Slack変数の係数=1", "回帰分析の精度=0.1"}},
  };
  // Kept to the end of the test, since the sheets inside are the reference for the blended scores.
  // The order is that of the learners: own[0] is the kNN, own[1] the SVM.
  std::vector<std::unique_ptr<plugintest::Outcome>> own;
  int n = 0;
  for (const Learnt& l : learners) {
    // The file number must agree with the order of the methods in describe.txt: model1.mod is the
    // KNN, model2.mod the SVM.
    const std::string model = (set / ("model" + std::to_string(++n) + ".mod")).string();
    std::vector<std::string> entries = l.entries;
    for (const char* e : {"目的変数=species", "説明変数=sepal_length,sepal_width,petal_length,petal_width",
                          "重み付け方法=なし", "input_qdt_file=", "max_memory=100"})
      entries.push_back(e);
    entries.push_back("model_qdt_file=" + model);
    auto learnt = plugintest::call(plugintest::loadExport(l.learnLib, l.learnFn), l.learnFn, iris.sheet(),
                                   plugintest::writeInfoFile(std::string(l.method) + ".ifo", l.method, entries));
    ASSERT_EQ(learnt->result, std::string(l.learnFn) + ",0");
    // The member's export is loaded and called directly, without the server or the model-set
    // object, so the reference does not depend on what is being tested.
    own.push_back(plugintest::call(plugintest::loadExport(l.predictLib, l.predictFn), l.predictFn, iris.sheet(),
                                   predictFile("own.ifo", "", model)));
    ASSERT_EQ(own.back()->result, std::string(l.predictFn) + ",0");
  }
  // The counts 2 and 4 agree with the two methods at the end and the four explanatory columns
  // between. Binary mode keeps the line ends as written.
  std::ofstream(set / "describe.txt", std::ios::binary)
      << "Model_Set\r\n判別モデル\r\nspecies\r\n2\r\n4\r\nsepal_length,0\r\nsepal_width,0\r\npetal_length,0\r\n"
         "petal_width,0\r\nKNN\r\nSVM\r\n";

  const std::string properties = writeProperties(kit);
  automation::ObjectPtr blend = automation::createObjectOrThrow("MODELBLEND.clsStart");
  ASSERT_TRUE(automation::call(blend, "loadObjectForPrediction", {Variant(properties)}).toBool());
  // The test keeps its own shared pointer, so it can read the lines told to the window after the
  // object has been given it.
  auto window = std::make_shared<kbxtest::MessageWindowDouble>();
  automation::call(blend, "setMsgWindow", {Variant(automation::ObjectPtr(window))});
  automation::call(blend, "setIsStandAlone", {Variant(true)});
  // The members' predictions run through the kit's server.
  automation::put(blend, "dllRunNode", Variant(kit.server()));
  const std::string answer = fs::absolute("blend.qdt").string();
  // The fourth argument is 1 where these tests give the set as a folder and 0 where they give an
  // archive.
  ASSERT_TRUE(automation::call(blend, "prediction",
                               {Variant(set.string()), Variant(data), Variant(answer), Variant(int32_t{1}),
                                Variant(int32_t{0})})
                  .toBool());
  dslib::DataSheet mean(100);
  ASSERT_TRUE(mean.read_from_binary_file(answer));
  EXPECT_EQ(mean.column_names(), (std::vector<std::string>{"species", "予測値", "確信度", "Iris-setosa",
                                                           "Iris-versicolor", "Iris-virginica"}));
  // The target column must come through in the data's row order, or the row-by-row comparison
  // below would pair the wrong rows.
  EXPECT_EQ(textColumn(mean, "species"), textColumn(*own[0]->out[0], "species"));
  const auto predicted = textColumn(mean, "予測値");
  for (const char* c : {"Iris-setosa", "Iris-versicolor", "Iris-virginica"}) {
    const auto got = realColumn(mean, c), a = realColumn(*own[0]->out[0], c), b = realColumn(*own[1]->out[0], c);
    // With class scores of 1.0 and 0.6 from the two members the blend must answer 0.8. The
    // tolerance leaves room for rounding alone.
    for (size_t r = 0; r < got.size(); ++r) EXPECT_NEAR(got[r], (a[r] + b[r]) / 2, 1e-12) << c << " row " << r;
  }
  // At least 141 predictions must equal the true species, which allows nine misses in the 150
  // rows. An empty answer fails here too.
  int agree = 0;
  for (size_t r = 0; r < predicted.size(); ++r) agree += predicted[r] == textColumn(mean, "species")[r];
  EXPECT_GT(agree, 140);

  EXPECT_TRUE(window->lines.empty());

  // The same set as a ".modlist" archive answers the same.
  const fs::path archived = fs::absolute("archived");
  fs::remove_all(archived);
  fs::create_directories(archived);
  fs::copy(set, archived / "ModelListDirTemp", fs::copy_options::recursive);
  const std::string archive = (archived / "set.modlist").string();
  // The folder is packed under its relative name, ModelListDirTemp, so the archive holds that
  // folder and not the absolute path.
  ASSERT_TRUE(tar11::create(archive, archived.string(), {"ModelListDirTemp"}).ok);
  const std::string again = fs::absolute("again.qdt").string();
  ASSERT_TRUE(automation::call(blend, "prediction",
                               {Variant(archive), Variant(data), Variant(again), Variant(int32_t{0}),
                                Variant(int32_t{0})})
                  .toBool());
  dslib::DataSheet second(100);
  ASSERT_TRUE(second.read_from_binary_file(again));
  // Same members and same data, so the cells must be equal, with no tolerance.
  EXPECT_EQ(plugintest::cells(second), plugintest::cells(mean));

  // An archive that is no model set: False, its reason told, no answer.
  const std::string missing = fs::absolute("none.qdt").string();
  EXPECT_FALSE(automation::call(blend, "prediction",
                                {Variant(fs::absolute("nothing.modlist").string()), Variant(data), Variant(missing),
                                 Variant(int32_t{0}), Variant(int32_t{0})})
                   .toBool());
  EXPECT_FALSE(fs::exists(missing));
  // The window has not been cleared since the start, so a single line also shows that the
  // archive's successful run told nothing.
  ASSERT_EQ(window->lines.size(), 1u);
  // rfind with start position 0 can match at the beginning alone, which makes this a prefix test.
  // The reason after the prefix is left open.
  EXPECT_EQ(window->lines[0].rfind("モデルセット予測: ", 0), 0u) << window->lines[0];
  automation::tryCall(blend, "disconnection");
}

// A member that cannot run or cannot be found ends the prediction with its
// own reason, told in the members' order (the answer of a member is read
// while the next runs), and the set's next prediction is served as before.
TEST_F(PredictServerTest, ModelSetTellsItsFirstFailingMember) {
  kbxtest::NodeRunTestKit kit("modelset-failures-root");
  const std::string data = writeQdt(learntest::iris(), "iris.qdt");
  const std::string good = kData + "/iris_tree.mod";
  // A tree on a column the data does not have: its run fails.
  const std::string bad =
      fs::absolute(plugintest::writeFile("no_column.mod",
                                         "DecisionTree\r\ntarget\t1\tspecies\r\nclasses\tIris-setosa\tIris-virginica"
                                         "\r\nnodes\t3\r\n1\t0\t\t\t5,5\r\n2\t1\tno_such\t<= 5\t5,0\r\n"
                                         "3\t1\tno_such\t> 5\t0,5\r\n"))
          .string();
  const std::string properties = writeProperties(kit);
  // One object serves the whole series of cases, so the last one, with two good members, runs
  // after three failures.
  automation::ObjectPtr blend = automation::createObjectOrThrow("MODELBLEND.clsStart");
  ASSERT_TRUE(automation::call(blend, "loadObjectForPrediction", {Variant(properties)}).toBool());
  auto window = std::make_shared<kbxtest::MessageWindowDouble>();
  automation::call(blend, "setMsgWindow", {Variant(automation::ObjectPtr(window))});
  automation::put(blend, "dllRunNode", Variant(kit.server()));

  struct Case {
    std::string first, second;  // member files; "" for none
    // The expected reason without its common prefix; null means that the prediction must succeed.
    const char* told;
  } cases[] = {
      {bad, good, "1番目のモデル(Decision Tree): predictTree1の実行に失敗しました。"},
      {good, bad, "2番目のモデル(Decision Tree): predictTree1の実行に失敗しました。"},
      {good, "", "2番目のモデル(Decision Tree)を予測できません。"},
      {good, good, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told ? c.told : "both members");
    const fs::path set = fs::absolute("set" + std::to_string(++n));
    fs::remove_all(set);
    fs::create_directories(set);
    // The description names two trees in each case, also when the second file is left out, so the
    // object expects a model2.mod that is not there.
    std::ofstream(set / "describe.txt", std::ios::binary)
        << "Model_Set\r\n判別モデル\r\nspecies\r\n2\r\n4\r\nsepal_length,0\r\nsepal_width,0\r\npetal_length,0\r\n"
           "petal_width,0\r\nDecision Tree\r\nDecision Tree\r\n";
    fs::copy_file(c.first, set / "model1.mod");
    if (!c.second.empty()) fs::copy_file(c.second, set / "model2.mod");
    const std::string answer = fs::absolute("answer" + std::to_string(n) + ".qdt").string();
    // Drops the previous case's lines, so the comparison below sees this case's lines alone.
    window->lines.clear();
    const bool ok = automation::call(blend, "prediction",
                                     {Variant(set.string()), Variant(data), Variant(answer), Variant(int32_t{1}),
                                      Variant(int32_t{0})})
                        .toBool();
    // Return value, answer file and message must agree: a failure returns False, leaves no file
    // and tells exactly one line, even when the other member is good.
    EXPECT_EQ(ok, c.told == nullptr);
    EXPECT_EQ(fs::exists(answer), c.told == nullptr);
    if (c.told)
      EXPECT_EQ(window->lines, std::vector<std::string>{std::string("モデルセット予測: ") + c.told});
    else
      EXPECT_TRUE(window->lines.empty());
  }
  automation::tryCall(blend, "disconnection");
}
