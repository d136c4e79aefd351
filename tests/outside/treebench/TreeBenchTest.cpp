// The decision-tree workbench: the classic iris tree as the known answer,
// a number target, a text input, the prediction library reading what the
// workbench writes, and the parameter window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <random>

#include "LearnTables.h"
#include "outside/predictkit/TreeModel.h"
#include "outside/treebench/TreeDesk.h"
#include "outside/treebench/TreeRun.h"
#include "platform/automation/Automation.h"
#include "plugins/dslib/InputSheet.h"
#include "tests/support/ScratchFiles.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::Variant;

namespace {

using testsupport::readFile;

// Puts a test table on disk in the form the workbench takes as input. A failed write is recorded
// but does not stop the test, so later failures may stem from it.
std::string writeQdt(const learntest::Table& t, const std::string& path) {
  std::unique_ptr<dslib::DataSheet> s(t.sheet());
  EXPECT_TRUE(s->write_to_binary_file(path));
  return path;
}

// The zero handle leaves the path as the only source, so the sheet comes from the file as a
// following step would read it.
std::unique_ptr<dslib::DataSheet> readQdt(const std::string& path) {
  intptr_t none = 0;
  return dslib::take_input_sheet(none, path, dslib::DataSheet::budget_bytes(100));
}

// Each test works in a folder named after itself, emptied at the start and kept afterwards so that
// its files can be inspected. statusFile and resultFile stay unset here; the test that checks them
// fills them in.
class TreeBenchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = (fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name()).string();
    // Files from an earlier run could otherwise satisfy the checks.
    fs::remove_all(dir);
    fs::create_directories(dir);
    paths.input = dir + "/in.qdt";
    paths.parameters = dir + "/qelNode3.par";
    paths.model = dir + "/qelNode3.out.mod";
    paths.info = dir + "/qelNode3.out.ifo";
    paths.treeFile = dir + "/qelNode3.out.tr1";
    paths.treeFileReal = paths.treeFile;
  }
  // The prediction library's classes (or values) for the sheet.
  std::vector<std::string> predictedByLibrary(dslib::DataSheet& sheet) {
    predictkit::TreeModel model;
    EXPECT_EQ(predictkit::readTreeModel(paths.model, model), "");
    learnkit::ScoredRows scored;
    std::string why;
    // Zero means success; any other value comes with its reason in why.
    EXPECT_EQ(predictkit::treeScore(model, predictkit::MissingRule::Undecided, sheet, scored, why), 0) << why;
    std::unique_ptr<dslib::DataSheet> answer(learnkit::makeScoredSheet(
        scored.target, scored.actual.get(), scored.scores, scored.rows, 100));
    return learntest::textColumn(*answer, "予測値");
  }
  std::string dir;
  treebench::RunPaths paths;
};

TEST_F(TreeBenchTest, IrisGrowsTheClassicTwoSplitTree) {
  writeQdt(learntest::iris(), paths.input);
  // The depth limit of 2 is what ends growth at five nodes, as the leaves may be as small as one
  // row.
  treebench::GrowSpec spec{"species", {"sepal_length", "sepal_width", "petal_length", "petal_width"}, 2, 1};
  ASSERT_EQ(treebench::runTree(paths, spec), "");
  // A node line holds its number, its parent (0 for the root), the split column, the condition and
  // the rows per class in the order of the classes line. Node 3's 0,50,50 divides into 0,49,5 and
  // 0,1,45, so children add up to their parent.
  EXPECT_EQ(readFile(paths.model),
            "DecisionTree\r\n"
            "target\t1\tspecies\r\n"
            "classes\tIris-setosa\tIris-versicolor\tIris-virginica\r\n"
            "nodes\t5\r\n"
            "1\t0\t\t\t50,50,50\r\n"
            "2\t1\tpetal_length\t<= 2.45\t50,0,0\r\n"
            "3\t1\tpetal_length\t> 2.45\t0,50,50\r\n"
            "4\t3\tpetal_width\t<= 1.75\t0,49,5\r\n"
            "5\t3\tpetal_width\t> 1.75\t0,1,45\r\n");

  // The run is not given this path: it writes the result sheet beside the model under the same
  // base name.
  auto sheet = readQdt(dir + "/qelNode3.out.qdt");
  ASSERT_TRUE(sheet);
  const auto predicted = learntest::textColumn(*sheet, "予測値");
  const auto actual = learntest::textColumn(*sheet, "species");
  ASSERT_EQ(predicted.size(), 150u);
  int right = 0;
  for (size_t r = 0; r < 150; ++r) right += predicted[r] == actual[r];
  // The majority classes get 50 + 49 + 45 = 144 rows right.
  EXPECT_EQ(right, 144) << "five virginica in node 4 and one versicolor in node 5 are missed";
  const auto& names = sheet->column_names();
  const int nodeColumn = static_cast<int>(std::find(names.begin(), names.end(), "ノード番号") - names.begin());
  int32_t firstNode = 0;
  ASSERT_TRUE(sheet->get_int_cell(0, nodeColumn, &firstNode));
  EXPECT_EQ(firstNode, 2) << "a setosa row ends in node 2";

  const std::string rules = readFile(dir + "/qelNode3.out.rul");
  EXPECT_NE(rules.find("if (petal_length <= 2.45) {\r\n  predicted = \"Iris-setosa\";"), std::string::npos) << rules;
  // The deeper indentation matters: this condition sits inside the branch for petal_length above
  // 2.45.
  EXPECT_NE(rules.find("  if (petal_width <= 1.75) {\r\n    predicted = \"Iris-versicolor\";"), std::string::npos);
  const std::string table = readFile(dir + "/qelNode3.out.rtb");
  EXPECT_EQ(table.substr(0, table.find("\r\n")), "ルール番号,予測値,変数,下限,上限,値,件数,確信度,条件,深さ");
  // A rule takes one line for each column bounded on the way to its node. Node 4 needs
  // petal_length above 2.45 (lower bound) and petal_width up to 1.75 (upper bound), and both lines
  // carry the node's 49 + 5 = 54 rows.
  EXPECT_NE(table.find("\r\n4,Iris-versicolor,petal_length,2.45,,,54,"), std::string::npos) << table;
  EXPECT_NE(table.find("\r\n4,Iris-versicolor,petal_width,,1.75,,54,"), std::string::npos);
  const std::string info = readFile(paths.info);
  EXPECT_NE(info.find("目的変数=species,1\r\n"), std::string::npos);
  // The number after a column name is its type, in the codes the test tables use: 3 for numbers, 1
  // for text.
  EXPECT_NE(info.find("input=sepal_length,3,sepal_width,3,petal_length,3,petal_width,3\r\n"), std::string::npos);
  // 144 of 150 rows is 0.96.
  EXPECT_NE(readFile(dir + "/qelNode3.smy").find("正解率: 0.96\r\n"), std::string::npos);
  EXPECT_EQ(readFile(paths.treeFile).substr(0, 10), "TreeFile\r\n");
}

TEST_F(TreeBenchTest, ANumberTargetSplitsOnVarianceAndLeavesMeans) {
  learntest::Table t;
  t.names = {"x", "y"};
  t.types = {3, 3};
  // y is 1 for x up to 4 and 10 from 5 on, so the best cut lies halfway at 4.5. The root's mean is
  // (4 * 1 + 6 * 10) / 10 = 6.4. Both leaves are then pure, so growth stops at three nodes
  // although a depth of 3 is allowed.
  for (int i = 1; i <= 10; ++i) t.rows.push_back({std::to_string(i), i <= 4 ? "1" : "10"});
  writeQdt(t, paths.input);
  ASSERT_EQ(treebench::runTree(paths, {"y", {"x"}, 3, 2}), "");
  // A number target is marked 0 and its classes line stays empty. Nodes carry the row count and
  // the mean in place of class counts.
  EXPECT_EQ(readFile(paths.model),
            "DecisionTree\r\ntarget\t0\ty\r\nclasses\r\nnodes\t3\r\n"
            "1\t0\t\t\t10,6.4\r\n2\t1\tx\t<= 4.5\t4,1\r\n3\t1\tx\t> 4.5\t6,10\r\n");
  auto sheet = readQdt(dir + "/qelNode3.out.qdt");
  EXPECT_EQ(learntest::realColumn(*sheet, "予測値"), (std::vector<double>{1, 1, 1, 1, 10, 10, 10, 10, 10, 10}));
}

TEST_F(TreeBenchTest, ThePredictionLibraryGivesTheWorkbenchsOwnClasses) {
  // made-up data with a text input that mostly follows the class, and
  // missing values
  learntest::Table t = learntest::madeUp(400, 7);
  // The class column is found by name, and adding a column at the end does not move it.
  const size_t cls = std::find(t.names.begin(), t.names.end(), "cls") - t.names.begin();
  t.names.push_back("colour");
  t.types.push_back(1);
  // The fixed seed gives the same colours on every run.
  std::mt19937 gen(3);
  for (size_t r = 0; r < t.rows.size(); ++r) {
    static const char* colours[] = {"red", "green", "blue", ""};
    const std::string& c = t.rows[r][cls];
    // About one row in five draws a colour at random, the empty one included; the others follow
    // the class. c refers into the row being extended, so it must not be used after this
    // push_back, which may move the row's cells.
    t.rows[r].push_back(gen() % 5 == 0 ? colours[gen() % 4] : c == "a" ? "red" : c == "b" ? "green" : "blue");
    // This hits rows 0, 37 and so on up to 370, eleven of the 400.
    if (r % 37 == 0) t.rows[r][0] = "NaN";
  }
  writeQdt(t, paths.input);
  ASSERT_EQ(treebench::runTree(paths, {"cls", {"x1", "x2", "x3", "colour"}, 5, 4}), "");
  auto own = readQdt(dir + "/qelNode3.out.qdt");
  // The library gets the original input read afresh, so both sides score the same rows in the same
  // order, those with missing values included.
  auto data = readQdt(paths.input);
  EXPECT_EQ(predictedByLibrary(*data), learntest::textColumn(*own, "予測値"));
  // Without a split on the text column the comparison above would say nothing about text
  // conditions.
  EXPECT_NE(readFile(paths.model).find("\tcolour\tin "), std::string::npos) << "the text input is split on";
}

// Each run leaves its result line for the workbench, whose code names why
// a run failed, and the finished status; the tree's growth is reported as
// progress on the way.
TEST_F(TreeBenchTest, EveryRunLeavesItsResultCodeAndTheFinishedStatus) {
  writeQdt(learntest::iris(), paths.input);
  paths.statusFile = dir + "/qelRunExeStatusFile.txt";
  paths.resultFile = dir + "/runDllResult.txt";
  const std::vector<std::string> all{"sepal_length", "sepal_width", "petal_length", "petal_width"};
  // One row with an infinity: left out, and told after the result line.
  learntest::Table withInfinity = learntest::iris();
  withInfinity.rows[3][2] = "inf";
  writeQdt(withInfinity, dir + "/inf.qdt");
  // A class named like a column of the result: suffixed, and told.
  learntest::Table named = learntest::iris();
  // The class is the last cell of a row. All setosa rows are renamed alike, so there are still
  // three classes.
  for (auto& row : named.rows)
    if (row.back() == "Iris-setosa") row.back() = "確信度";
  writeQdt(named, dir + "/named.qdt");
  struct Case {
    const char* what;
    std::string input;
    treebench::GrowSpec spec;
    std::string result;  // a refusal's reason comes under its result line
  };
  // Code 0 can also be followed by lines, which then tell what was adjusted. In the last case the
  // target is the sole explanatory column; it does not count as its own explanation, so none
  // remains.
  const Case cases[] = {
      {"grown", paths.input, {"species", all, 3, 1}, "TreeDesk,0\n"},
      {"an infinity", dir + "/inf.qdt", {"species", all, 3, 1},
       "TreeDesk,0\n決定木\n欠損値のある1行を除いて学習しました。無限大の値のある1行は欠損値として扱いました。\n"},
      {"a class named 確信度", dir + "/named.qdt", {"species", all, 3, 1},
       "TreeDesk,0\n決定木\n結果の列名「確信度」が重複するため、後の列を「確信度_2」としました。\n"},
      {"no such column", paths.input, {"species", {"petal_size"}, 3, 1},
       "TreeDesk,9900\n決定木\n列(petal_size)がデータにありません。\n"},
      {"no input sheet", dir + "/missing.qdt", {"species", all, 3, 1},
       "TreeDesk,103\n決定木\n入力データ(" + dir + "/missing.qdt)を読めません。\n"},
      {"no explanatory column", paths.input, {"species", {"species"}, 3, 1},
       "TreeDesk,102\n決定木\n説明変数がありません。\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are removed so that a run that writes nothing cannot pass on the files of the
    // case before.
    fs::remove(paths.resultFile);
    fs::remove(paths.statusFile);
    treebench::RunPaths run = paths;
    run.input = c.input;
    const std::string why = treebench::runTree(run, c.spec);
    // The returned reason must be empty exactly when the result line has code 0; notes below that
    // line do not make a run a failure.
    EXPECT_EQ(why.empty(), c.result.rfind("TreeDesk,0\n", 0) == 0) << why;
    EXPECT_EQ(readFile(paths.resultFile), c.result);
    // The status begins with 101 after refusals too, so success can be told only from the result
    // line.
    EXPECT_EQ(readFile(paths.statusFile).rfind("101", 0), 0u) << readFile(paths.statusFile);
  }
}

// Qt allows one application object per process and keeps referring to argc and argv, so they are
// static and the object is made on the first call and never deleted.
QApplication& app() {
  static int argc = 1;
  static char name[] = "treebench_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

TEST_F(TreeBenchTest, TheParameterWindowWritesTheParametersAndGrowsOrLeavesTheCancelMarker) {
  app();
  writeQdt(learntest::iris(), paths.input);
  const std::string alive = dir + "/TreeDesk.alive";
  // Both rounds share one folder. Accepting comes first, so its check that no cancel marker exists
  // cannot meet one left by the cancelled round.
  for (bool accept : {true, false}) {
    // The temporary stream closes at the end of this statement, so the marker file is complete
    // before the desk hears of it.
    std::ofstream(alive) << "AA";
    auto desk = std::make_shared<treebench::TreeDesk>();
    automation::call(desk, "setMyObjName", Args{alive});
    // The result line and the status file are looked for in this folder below.
    automation::put(desk, "systemTemp1", Variant(dir));
    fs::remove(dir + "/runDllResult.txt");
    // run returns while the window is still open, which lets the test fill in the form and press a
    // button itself.
    ASSERT_TRUE(automation::call(desk, "run",
                                 Args{paths.input, int32_t(0), paths.parameters, paths.model, paths.info,
                                      paths.treeFile, paths.treeFileReal, Variant(true)})
                    .toBool());
    treebench::TreeDeskWindow* w = desk->window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(fs::exists(alive)) << "the window keeps the workbench alive";
    EXPECT_EQ(w->windowTitle().toStdString(), "Decision Tree") << "the dialog's caption, not the marker";
    w->findChild<QComboBox*>("cmbTarget")->setCurrentText("species");
    auto* list = w->findChild<QListWidget*>("lstInputs");
    // Each item is set explicitly, so the outcome does not depend on which columns the window
    // ticks at first.
    for (int i = 0; i < list->count(); ++i)
      list->item(i)->setCheckState(list->item(i)->text().startsWith("petal") ? Qt::Checked : Qt::Unchecked);
    // One level allows a single split, hence the three nodes expected in the model.
    w->findChild<QSpinBox*>("spnDepth")->setValue(1);
    w->findChild<QSpinBox*>("spnLeaf")->setValue(1);
    // click() runs the connected handlers before it returns, so the files can be checked straight
    // away without an event loop.
    w->findChild<QPushButton*>(accept ? "cmdOK" : "cmdCancel")->click();
    EXPECT_FALSE(fs::exists(alive));
    // the result line the workbench prints, and the finished status
    EXPECT_EQ(readFile(dir + "/runDllResult.txt"), accept ? "TreeDesk,0\n" : "TreeDesk,2\n");
    EXPECT_EQ(readFile(dir + "/qelRunExeStatusFile.txt").rfind("101", 0), 0u);
    if (accept) {
      EXPECT_EQ(readFile(paths.parameters),
                "##決定木\r\n目的変数=species\r\n説明変数=petal_length,petal_width\r\n木の深さ=1\r\n"
                "葉の最小件数=1\r\n");
      EXPECT_NE(readFile(paths.model).find("nodes\t3\r\n"), std::string::npos);
      EXPECT_FALSE(fs::exists(paths.treeFile + ".isCanceled"));
    } else {
      EXPECT_TRUE(fs::exists(paths.treeFile + ".isCanceled"));
    }
    // Events left over from the window's closing run here, while desk still exists.
    QApplication::processEvents();
  }
}

}  // namespace
