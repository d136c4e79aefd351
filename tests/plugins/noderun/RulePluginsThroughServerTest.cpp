// The interactive-rule, relation-diagram and lift-chart exports run as their
// nodes run them: the input sheet in the node-run server's data store, the
// libraries named as the dialogs name them ("<command folder>\X.dll"), the
// merge-and-sort library passed by path; the relation diagram then shown as a
// rule table by the data-sheet window.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NodeRunTestKit.h"
#include "PluginHarness.h"
#include "commonui/sheet/DataSheet.h"
#include "dslib/TestRoot.h"
#include "platform/qt/FlexGrid.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/support/AppWindow.h"

namespace fs = std::filesystem;
using namespace plugintest;

namespace {

int fileNumber = 0;

int32_t storeSheet(kbxtest::NodeRunTestKit& kit, dslib::DataSheet* sheet) {
  std::unique_ptr<dslib::DataSheet> owned(sheet);
  owned->reopen();
  std::string path = dslibtest::rootDir() + "/rin" + std::to_string(++fileNumber) + ".qdt";
  EXPECT_TRUE(owned->write_to_binary_file(path));
  return kit.readQdt(path);
}

std::unique_ptr<dslib::DataSheet> fetch(kbxtest::NodeRunTestKit& kit, int32_t handle) {
  std::string path = dslibtest::rootDir() + "/rout" + std::to_string(++fileNumber) + ".qdt";
  if (handle == 0 || kit.writeQdt(handle, path) != 0) return nullptr;
  auto sheet = std::make_unique<dslib::DataSheet>(100);
  if (!sheet->read_from_binary_file(path)) return nullptr;
  return sheet;
}

std::string library(const kbxtest::NodeRunTestKit& kit, const char* name) {
  return kit.commandFolder() + "\\" + name;
}

std::string lines(const std::vector<std::string>& values) {
  std::string text;
  for (const auto& v : values) text += v + "\r\n";
  return text;
}

// Rows keyed by a basket number, with an item and a flag.
dslib::DataSheet* baskets() {
  return makeSheet({"basket", "item", "flag"}, {2, 1, 1},
                   {{"2", "milk", "n"}, {"1", "bread", "y"}, {"1", "milk", "n"}, {"3", "bread", "y"},
                    {"2", "eggs", "n"}, {"3", "eggs", "n"}});
}

// The data-sheet window needs a QApplication, made before the server's
// calls make a core application.
class RulePluginsThroughServer : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ensureAppWithMainWindow(); }
};

}  // namespace

TEST_F(RulePluginsThroughServer, InteractiveRulesOverBaskets) {
  kbxtest::NodeRunTestKit kit;
  const int32_t in = storeSheet(kit, baskets());
  ASSERT_NE(in, 0);
  const std::string rules = kit.root() + "/rules.txt";
  // Premise bread; conclusion flag y; baskets 1 {bread, milk}, 2 {milk, eggs},
  // 3 {bread, eggs}.
  const std::string par = writeFile("rules.par", lines({"", rules, "-1,0,-1", "1", "0", "0", "0", "0", "1000",
                                                        "2,bread", "3,y", "300"}));
  kit.startExport(library(kit, "InteractPlug.dll"), "interactive", {}, {}, {in, 0}, par,
                  kit.commandFolder() + "/Pellmond.dll");
  auto run = kit.waitExport();
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.answerLine, "interactive,0");
  EXPECT_EQ(dslibtest::readAll(rules),
            "前提,信頼度(%),サポート(%),Lift,Conviction"
            "\n2,bread,2,milk,100.0000,33.3333,1.5000,-1.0000"
            "\n2,bread,2,eggs,100.0000,33.3333,1.5000,-1.0000");
}

TEST_F(RulePluginsThroughServer, RelationDiagramOpensAsARuleTable) {
  kbxtest::NodeRunTestKit kit;
  const int32_t in = storeSheet(kit, baskets());
  const std::string wdg = kit.root() + "/basket.wdg";
  const std::string par =
      writeFile("diagram.par", lines({"", wdg, "1", "0", "0", "0", "0", "300", "2,bread", "2,milk", "2,eggs"}));
  kit.startExport(library(kit, "DiagramPlug.dll"), "wdiagram", {}, {}, {in, 0}, par,
                  kit.commandFolder() + "/Pellmond.dll");
  auto run = kit.waitExport();
  ASSERT_EQ(run.answerLine, "wdiagram,0");

  auto* window = new DataSheet;
  ASSERT_TRUE(window->loadWebDg("", wdg));
  platform::FlexGrid& grid = *window->grid();
  ASSERT_EQ(grid.Rows(), 10);  // three item sets: nine rules and the header
  EXPECT_EQ(grid.text(0, 1), "前提");
  // Row 2: bread => milk, in basket 1 of the three.
  const std::vector<std::string> expected = {"2", "2-bread", "2-milk", "33.3333", "50.0000", "0.7500", "0.6667"};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(grid.text(2, c), expected[c]) << c;
  EXPECT_EQ(grid.text(5, 2), " ");  // milk with itself
  EXPECT_EQ(grid.text(5, 3), "66.6667");
  delete window;
}

TEST_F(RulePluginsThroughServer, LiftChartLeavesTheScoredSheetAndThreeCurves) {
  kbxtest::NodeRunTestKit kit;
  const int32_t in = storeSheet(kit, makeSheet({"actual", "pred", "p", "a", "b"}, {1, 1, 3, 3, 3},
                                               {{"a", "a", "0.9", "0.9", "0.1"}, {"b", "b", "0.9", "0.1", "0.9"}}));
  const std::string sortFile = writeFile("sortfile.tmp", "");
  // As the prediction dialog calls it: five slots, the work-memory setting.
  kit.startExport(library(kit, "LiftPlug.dll"), "lift_chart", {}, {}, {in, 300, 0, 0, 0}, "",
                  sortFile + "," + kit.commandFolder() + "/Pellmond.dll");
  auto run = kit.waitExport();
  ASSERT_EQ(run.answerLine, "lift_chart,0");
  EXPECT_NE(run.lngArgs[0], 0);  // the mark of success
  auto lift = fetch(kit, run.lngArgs[1]);
  auto gain = fetch(kit, run.lngArgs[2]);
  auto roc = fetch(kit, run.lngArgs[3]);
  ASSERT_TRUE(lift && gain && roc);
  EXPECT_EQ(cells(*lift), (Rows{{"0", "0", "0"}, {"50", "2", "2"}, {"100", "1", "1"}}));
  EXPECT_EQ(cells(*gain), (Rows{{"0", "0", "0"}, {"50", "100", "100"}, {"100", "100", "100"}}));
  EXPECT_EQ(roc->column_names(), (std::vector<std::string>{"a.FP", "a.TP", "b.FP", "b.TP"}));
  EXPECT_EQ(cells(*roc), (Rows{{"0", "0", "0", "0"}, {"0", "1", "0", "1"}, {"1", "1", "1", "1"}}));

  // A failure leaves no handle in slot 0.
  kit.startExport(library(kit, "LiftPlug.dll"), "lift_chart", {}, {}, {in, 300, 0, 0, 0}, "", sortFile);
  run = kit.waitExport();
  EXPECT_EQ(run.answerLine, "lift_chart,102");
  EXPECT_EQ(run.lngArgs[0], 0);
}

// The rule-mining exports (association rules and sequential rules) as their
// dialogs call them: the rule table comes back in slot 0.
TEST_F(RulePluginsThroughServer, AssociationAndSequentialNodesGiveTheirRuleTables) {
  kbxtest::NodeRunTestKit kit;
  // Baskets 1 {bread, milk}, 2 {milk, eggs}, 3 {bread, milk}: bread => milk always holds.
  const int32_t baskets = storeSheet(
      kit, makeSheet({"basket", "item"}, {2, 1},
                     {{"1", "bread"}, {"2", "milk"}, {"1", "milk"}, {"3", "bread"}, {"2", "eggs"}, {"3", "milk"}}));
  ASSERT_NE(baskets, 0);
  const std::string assoc = writeInfoFile(
      "assoc.ifo", "Association",
      {"最低サポート=50", "最低信頼度=90", "Lift=1", "Conviction=0", "ルールの長さ=2", "対象列名=item", "キー列名=basket",
       "親子関係=", "出力オプション=なし", "input_qdt_file=", "max_memory=100", "input=item,1,basket,2"});
  kit.startExport(kit.commandFolder() + "\\RuleMiner.dll", "assoc", {}, {}, {baskets, 0, 0, 0}, assoc, "");
  auto run = kit.waitExport();
  ASSERT_EQ(run.answerLine, "assoc,0");
  auto rules = fetch(kit, run.lngArgs[0]);
  ASSERT_TRUE(rules);
  EXPECT_EQ(rules->column_names(),
            (std::vector<std::string>{"前提", "結論", "サポート(%)", "信頼度(%)", "Lift", "Conviction"}));
  const Rows assocRows = cells(*rules);
  ASSERT_EQ(assocRows.size(), 1u);
  EXPECT_EQ((std::vector<std::string>{assocRows[0][0], assocRows[0][1], assocRows[0][3], assocRows[0][5]}),
            (std::vector<std::string>{"bread", "milk", "100", "inf"}));

  // Customers 1 and 2 buy a then b later; customer 3 only b.
  const int32_t visits = storeSheet(
      kit, makeSheet({"customer", "day", "item"}, {2, 2, 1},
                     {{"1", "2", "b"}, {"1", "1", "a"}, {"2", "5", "a"}, {"2", "9", "b"}, {"3", "1", "b"}}));
  const std::string seq = writeInfoFile(
      "seq.ifo", "SequentialMining",
      {"最低サポート=50", "ルールの長さ=2", "対象列名=item", "時系列名=day", "キー列名=customer", "親子関係=",
       "出力オプション=列名", "input_qdt_file=", "max_memory=100", "input=item,1,day,2,customer,2"});
  kit.startExport(kit.commandFolder() + "\\SeqMiner.dll", "sequential", {}, {}, {visits, 0, 0, 0}, seq, "");
  run = kit.waitExport();
  ASSERT_EQ(run.answerLine, "sequential,0");
  rules = fetch(kit, run.lngArgs[0]);
  ASSERT_TRUE(rules);
  const Rows seqRows = cells(*rules);
  ASSERT_EQ(seqRows.size(), 1u);
  EXPECT_EQ(seqRows[0][0], "(item-a)");
  EXPECT_EQ(seqRows[0][1], "(item-b)");
  EXPECT_EQ(seqRows[0][3], "100");
}
