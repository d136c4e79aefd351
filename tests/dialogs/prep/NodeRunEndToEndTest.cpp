// The sampling and file division dialogs run as a node runs them, through
// the progress window and the node-run server program of the install tree.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "NodeRunTestKit.h"
#include "PluginHarness.h"
#include "PrepTestSupport.h"
#include "dialogs/prep/SampleForm.h"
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
