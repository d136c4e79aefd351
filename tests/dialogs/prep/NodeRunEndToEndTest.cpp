// The sampling, file division, filter and column-type update dialogs run as
// a node runs them, through the progress window and the node-run server
// program of the install tree (the filter and column-type runs with the
// script engine of the command folder).
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include "NodeRunTestKit.h"
#include "PluginHarness.h"
#include "PrepTestSupport.h"
#include "dialogs/prep/FltrFrm.h"
#include "dialogs/prep/SampleForm.h"
#include "dialogs/prep/colRetypeFrm.h"
#include "dialogs/prep/fileDivideFrm.h"
#include "dslib/TestRoot.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "nodeservers/framework/DllCallRecord.h"
#include "nodeservers/framework/ServerGlobals.h"
#include "nodeservers/framework/ServerObjects.h"
#include "nodeservers/framework/modDLL.h"
#include "platform/MsgBox.h"
#include "tests/nodeservers/framework/ExtRunSupport.h"
#include "tests/support/AppWindow.h"

using namespace preptest;

namespace {

class NodeRunEndToEndTest : public PrepFixture {
 protected:
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    PrepFixture::SetUp();
    kit = std::make_unique<kbxtest::NodeRunTestKit>(root + "/user");
    initGS::systemTemp = kit->temp();
    initGS::systemCmd = kit->commandFolder();
    serverGlobals::systemTemp = kit->temp();
    serverGlobals::isStandAlone = true;
    serverGlobals::isCalledByBatch = false;
    modTransDataFormat::setDllRunNode(kit->server());
    modDLL::dllRunNode = kit->server();

    plugintest::Rows rows;
    for (int i = 0; i < 100; ++i) rows.push_back({std::to_string(i), "n" + std::to_string(i % 7), "1.5"});
    std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet({"id", "name", "score"}, {2, 1, 3}, rows));
    sheet->reopen();
    const std::string qdt = root + "/in.qdt";
    ASSERT_TRUE(sheet->write_to_binary_file(qdt));
    handle = kit->readQdt(qdt);
    ASSERT_NE(handle, 0);
    input.setDataSheetP(handle);
    infoPath = root + "/qelNode3.out.ifo";
  }
  void TearDown() override {
    modTransDataFormat::setDllRunNode(nullptr);
    modDLL::dllRunNode.reset();
    kit.reset();
    PrepFixture::TearDown();
  }

  std::unique_ptr<kbxtest::NodeRunTestKit> kit;
  int32_t handle = 0;
  NodeIOData input;
  std::string infoPath;
  platform::ScriptedMsgBox boxes;
};

}  // namespace

TEST_F(NodeRunEndToEndTest, SamplingDialogRunsThroughTheNodeRunServer) {
  SampleForm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  ASSERT_EQ(form.List1->count(), 3);
  form.List1->item(0)->setSelected(true);
  form.Command1->click();
  form.Text3->setText("10");
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 10), "sampling,0");

  const int32_t out = DllCallRecord.lngArgs[0];
  ASSERT_NE(out, 0);
  const std::string qdt = root + "/qelNode3.out.qdt";
  ASSERT_TRUE(modTransDataFormat::writeDsToQdtFile(out, qdt));
  EXPECT_TRUE(exists(qdt));
  dslib::DataSheet back(100);
  ASSERT_TRUE(back.read_from_binary_file(qdt));
  EXPECT_EQ(back.row_count(), 10);
  EXPECT_EQ(back.column_names(), (std::vector<std::string>{"id"}));
}

TEST_F(NodeRunEndToEndTest, DivisionDialogRunsThroughTheNodeRunServer) {
  fileDivideFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 8), "divide,0");
  for (int i = 0; i < 2; ++i) {
    const std::string qdt = root + "/out" + std::to_string(i + 1) + ".qdt";
    ASSERT_NE(DllCallRecord.lngArgs[i], 0) << i;
    ASSERT_TRUE(modTransDataFormat::writeDsToQdtFile(DllCallRecord.lngArgs[i], qdt)) << i;
    EXPECT_TRUE(exists(qdt));
  }
}

namespace {

// The result sheet of the last run, read back through its qdt file.
std::unique_ptr<dslib::DataSheet> lastResult(const std::string& qdt) {
  const int32_t out = DllCallRecord.lngArgs[0];
  if (out == 0 || !modTransDataFormat::writeDsToQdtFile(out, qdt)) return nullptr;
  auto back = std::make_unique<dslib::DataSheet>(100);
  if (!back->read_from_binary_file(qdt)) return nullptr;
  return back;
}

}  // namespace

TEST_F(NodeRunEndToEndTest, FilterDialogKeepsExactlyTheMatchingRows) {
  FltrFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  form.setCondition("table(\"id\")>=95 |\r\ntable(\"name\")==\"n0\" & table(\"id\")<20");
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_FALSE(driver.timedOut);
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 11), "filtering,0");
  auto back = lastResult(root + "/filtered.qdt");
  ASSERT_TRUE(back);
  std::vector<std::string> ids;
  for (const auto& row : plugintest::cells(*back)) ids.push_back(row[0]);
  EXPECT_EQ(ids, (std::vector<std::string>{"0", "7", "14", "95", "96", "97", "98", "99"}));
  EXPECT_EQ(back->column_names(), (std::vector<std::string>{"id", "name", "score"}));
}

TEST_F(NodeRunEndToEndTest, ColumnTypeDialogConvertsAndAddsIndicatorColumns) {
  colRetypeFrm form;
  form.myQelnode = &node;
  ASSERT_TRUE(form.loadObject(&input, "", infoPath, false));
  QTableWidget* grid = form.MSFlexGrid1;
  grid->item(0, 2)->setText("番号");
  grid->item(0, 3)->setText("文字列");
  grid->item(2, 3)->setText("整数");
  grid->item(1, 4)->setText("X");
  extrun::ModalDriver driver;
  EXPECT_TRUE(form.run(true));
  EXPECT_EQ(readFile(kit->answerFile()).substr(0, 11), "colRetype,0");
  auto back = lastResult(root + "/retyped.qdt");
  ASSERT_TRUE(back);
  std::vector<std::string> expected = {"番号", "name", "score"};
  for (int v = 0; v < 7; ++v) expected.push_back("name.n" + std::to_string(v));
  EXPECT_EQ(back->column_names(), expected);
  EXPECT_EQ(back->column_type(0), dslib::kStringColumn);
  EXPECT_EQ(back->column_type(2), dslib::kIntegerColumn);
  const auto cells = plugintest::cells(*back);
  ASSERT_EQ(cells.size(), 100u);
  EXPECT_EQ(cells[9], (std::vector<std::string>{"9", "n2", "1", "0", "0", "1", "0", "0", "0", "0"}));
}

TEST_F(NodeRunEndToEndTest, ClosingEitherDialogUnrunWritesTheCancelResult) {
  FltrFrm filter;
  ASSERT_TRUE(filter.loadObject(&input, "", infoPath, false));
  filter.show();
  filter.close();
  EXPECT_EQ(readFile(kit->answerFile()), "フィルタリング,2\r\n");
  colRetypeFrm retype;
  ASSERT_TRUE(retype.loadObject(&input, "", infoPath, false));
  retype.show();
  retype.close();
  EXPECT_EQ(readFile(kit->answerFile()), "列形式変更,2\r\n");
}
