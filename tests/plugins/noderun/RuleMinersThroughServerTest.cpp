// The rule-mining exports run as their nodes run them: the input sheet in the
// node-run server's data store, the libraries named as the dialogs name them
// ("<command folder>\X.dll"), the parameter file as the dialogs write it; the
// rule table comes back in slot 0.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NodeRunTestKit.h"
#include "PluginHarness.h"
#include "dslib/TestRoot.h"
#include "plugins/dslib/DataSheet.h"

using namespace plugintest;

namespace {

int fileNumber = 0;

int32_t storeSheet(kbxtest::NodeRunTestKit& kit, dslib::DataSheet* sheet) {
  std::unique_ptr<dslib::DataSheet> owned(sheet);
  owned->reopen();
  std::string path = dslibtest::rootDir() + "/min" + std::to_string(++fileNumber) + ".qdt";
  EXPECT_TRUE(owned->write_to_binary_file(path));
  return kit.readQdt(path);
}

std::unique_ptr<dslib::DataSheet> fetch(kbxtest::NodeRunTestKit& kit, int32_t handle) {
  std::string path = dslibtest::rootDir() + "/mout" + std::to_string(++fileNumber) + ".qdt";
  if (handle == 0 || kit.writeQdt(handle, path) != 0) return nullptr;
  auto sheet = std::make_unique<dslib::DataSheet>(100);
  if (!sheet->read_from_binary_file(path)) return nullptr;
  return sheet;
}

}  // namespace

TEST(RuleMinersThroughServer, AssociationAndSequentialNodesGiveTheirRuleTables) {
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
