// The CPT-update node as the workbench drives it: created by ProgID in a
// CVModule process, loaded and run late-bound on complete data, until its
// disconnection ends that process.
#include <filesystem>

#include "bnengine/com/CPTable.h"
#include "bnengine/com/Node.h"
#include "platform/automation/Automation.h"
#include "tests/netmodule/NodeTestKit.h"

using automation::Args;
using automation::Variant;
using nodetest::files;
namespace fs = std::filesystem;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class UpdateCptNodeServer : public nodetest::NodeServerFixture {};

TEST_F(UpdateCptNodeServer, CptUpdateRelearnsTheTablesFromTheTable) {
  // A -> B scored by chm; counts a0 b0 3, a0 b1 1, a1 b0 2, a1 b1 4.  The
  // outputs sit in a folder whose name holds "qdt", which the derived names
  // leave alone.
  testsupport::writeFile(
      dir_ + "/model.mod",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<BIF VERSION=\"0.3\">\r\n<NETWORK>\r\n<NAME>pair</NAME>\r\n"
      "<VARIABLE TYPE=\"nature\"><NAME>A</NAME><OUTCOME>a0</OUTCOME><OUTCOME>a1</OUTCOME></VARIABLE>\r\n"
      "<VARIABLE TYPE=\"nature\"><NAME>B</NAME><OUTCOME>b0</OUTCOME><OUTCOME>b1</OUTCOME></VARIABLE>\r\n"
      "<DEFINITION><FOR>A</FOR><TABLE>0.9 0.1</TABLE><PROPERTY>info_chm = 0</PROPERTY></DEFINITION>\r\n"
      "<DEFINITION><FOR>B</FOR><GIVEN>A</GIVEN><TABLE>0.1 0.9 0.8 0.2</TABLE>"
      "<PROPERTY>info_chm = 0</PROPERTY></DEFINITION>\r\n"
      "</NETWORK>\r\n</BIF>\r\n");
  // Each count below becomes that many equal rows, ten in all with no cell missing, so the
  // expected tables can be worked out by counting.
  std::string csv = "A,B\r\n";
  for (const auto& [row, times] :
       std::vector<std::pair<std::string, int>>{{"a0,b0", 3}, {"a0,b1", 1}, {"a1,b0", 2}, {"a1,b1", 4}})
    for (int i = 0; i < times; ++i) csv += row + "\r\n";
  const std::string table = makeTable(dir_ + "/data.csv", csv);
  // Only the converted table stays. The CSV found again at the end must therefore have been
  // written by the node's run.
  fs::remove(dir_ + "/data.csv");
  const std::string out = dir_ + "/out.qdt";
  // The folder itself is called out.qdt. Replacing "qdt" through the whole path would send
  // result.mod and the CSV files to a folder that does not exist.
  fs::create_directories(out);
  const std::string info = dir_ + "/node.ifo";
  testsupport::writeFile(info,
                         "##ベイジアンネットCPT更新\r\nfunction=Model:CVModule.clsKBXIUpdateCPT\r\nkey=1\r\n"
                         "icon_name=ベイジアンネットCPT更新\r\nmemo=ベイジアンネットCPT更新\r\nStartType=cpt update\r\n");

  // Nothing here links to the node class: every call goes by name through the object, as a
  // late-bound caller would make it.
  automation::ObjectPtr node = automation::createObjectOrThrow("CVModule.clsKBXIUpdateCPT");
  ASSERT_GT(automation::serverProcessId(node), 0);
  // This window receives the progress lines checked at the end. The one put into dllRunNode is a
  // separate object whose lines are not looked at.
  auto window = std::make_shared<nodetest::MessageWindow>();
  EXPECT_TRUE(automation::tryPut(node, "dllRunNode", Variant(std::make_shared<nodetest::MessageWindow>())));
  EXPECT_TRUE(automation::tryCall(node, "setMsgWindow", {Variant(window)}));
  EXPECT_TRUE(automation::tryCall(node, "setIsStandAlone", {Variant(false)}));
  // The arguments pair each count with its list: two inputs (model, then table), then two outputs
  // (result, then cpt), and last the info file that holds the start type.
  const auto loaded = automation::tryCall(
      node, "loadObject",
      {Variant(property_), Variant(int32_t{2}), files({dir_ + "/model.qdt", table}),
       Variant(automation::makeArray(std::vector<int32_t>{0, 0})), Variant(int32_t{2}),
       files({out + "/result.qdt", out + "/cpt.qdt"}), Variant(automation::makeArray(std::vector<int32_t>{0, 0})),
       Variant(info)});
  // Two things can go wrong: the call itself may give nothing back, or the node may answer false.
  // Both stop the test here, since run needs a loaded node.
  ASSERT_TRUE(loaded && loaded->toBool());
  const auto ran = automation::tryCall(node, "run");
  ASSERT_TRUE(ran);
  EXPECT_TRUE(ran->toBool());
  const auto running = automation::tryCall(node, "isRunning");
  ASSERT_TRUE(running);
  EXPECT_FALSE(running->toBool());
  // Both arguments are passed empty and the second is read back, so the call hands its answer out
  // through the argument list.
  Args help{Variant(), Variant()};
  ASSERT_TRUE(automation::tryCall(node, "getHelpInfo", help));
  EXPECT_EQ(help.positional[1].toLong(), 3000);
  // Three sevens go in and two zeros must come out, which shows that the array is replaced as a
  // whole and not just filled.
  Args handles{Variant(automation::makeArray(std::vector<int32_t>{7, 7, 7}))};
  const auto got = automation::tryCall(node, "getResult", handles);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->toBool());
  EXPECT_EQ(handles.positional[0], Variant(automation::makeArray(std::vector<int32_t>{0, 0})));
  disconnect(node);

  EXPECT_EQ(window->lines, (std::vector<std::string>{"開始: CPT 更新", "終了: CPT 更新"}));
  for (const char* gone : {"data.transe.qdt", "data.revise.csv", "out.qdt/result.csv", "out.qdt/cpt.csv"})
    EXPECT_FALSE(fs::exists(dir_ + "/" + gone)) << gone;
  EXPECT_TRUE(fs::exists(dir_ + "/data.csv"));
  // The tables learned from the counts, one pseudo-count per cell.
  auto net = cvapi::test::loadNetwork(out + "/result.mod");
  // The row of get_Data is B's state and the column is A's state.
  std::shared_ptr<cvapi::CCPTable> cpt;
  cvapi::test::node(*net, "B")->get_CPT(&cpt);
  double p = 0;
  cpt->get_Data(0, 0, &p);
  // Column a0 has counts 3 and 1; one pseudo-count per cell makes them 4 and 2, so b0 gets 4/6.
  EXPECT_NEAR(p, 4.0 / 6, 1e-9);
  cpt->get_Data(0, 1, &p);
  // Column a1 has counts 2 and 4, which become 3 and 5, so b0 gets 3/8. The model started with 0.8
  // here, so a table left unlearned would fail.
  EXPECT_NEAR(p, 3.0 / 8, 1e-9);
  const std::string summary = tableText(out + "/result.qdt");
  EXPECT_NE(summary.find("ノード総数,2"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("-99999"), std::string::npos) << summary;
  EXPECT_NE(tableText(out + "/cpt.qdt").find("\r\nB,b0,A,a1,"), std::string::npos);
}

}  // namespace
