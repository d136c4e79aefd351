// A result-display node after an optimisation-model node, run from the flow
// window's icon command: the display object (in-process, offscreen) opens its
// data-sheet window with the model's result sheets and its solution text,
// read through the real node-run server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <filesystem>
#include <memory>

#include "FlowFixture.h"
#include "NodeRunTestKit.h"
#include "ZeltoFixture.h"
#include "commonui/sheet/DataSheet.h"
#include "execution/Install.h"
#include "flow/PrjFlow.h"
#include "flow/RunCommands.h"
#include "model/NodeIOCommon.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelNodeIOMatchInfo.h"
#include "model/qelProject.h"
#include "framework/FrameworkStart.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoDisplayStart.h"
#include "nodeservers/zelto/ZeltoSbmStart.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "nodeservers/zelto/gui/ZeltoDisplayWindow.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/qt/FlexGrid.h"
#include "system/GUIConfig.h"
#include "system/OpenPrjFlows.h"

namespace fs = std::filesystem;
using testsupport::writeFile;

namespace {

QApplication& app() {
  static int argc = 1;
  static char arg0[] = "display_node_flow_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

std::vector<DataSheet*> sheetWindows() {
  std::vector<DataSheet*> found;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* ds = dynamic_cast<DataSheet*>(w); ds && ds->isVisible()) found.push_back(ds);
  return found;
}

// The sheet selector's entries: the combo box whose first entry is "status".
std::vector<std::string> sheetNames(DataSheet& ds) {
  for (QComboBox* box : ds.findChildren<QComboBox*>()) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
    if (!items.empty() && items.front() == "status") return items;
  }
  return {};
}

}  // namespace

TEST(DisplayAfterModel, TheFlowWindowsRunOpensTheDisplayWindowWithTheModelsResults) {
  app();
  // The scratch folders with the property file the workbench writes for the
  // node servers; the flow window's user root is the same folder.
  zeltotest::Folders dirs("display-after-model");
  const std::string& root = dirs.root;
  flowfixture::setUpPaths(root);
  fs::create_directories(dirs.temp + "/Zelto");
  kbxtest::NodeRunTestKit kit(root + "/noderun");
  setTheGUIConfig(std::make_unique<GUIConfig>(std::string(KBX_BUILD_ROOT)));
  execution::install();
  zelto::installResultSheetWindow();
  // The display object in this process, so its window can be looked at.
  // The model's program is not started: its change check finds no object and
  // leaves the results of the model's run.
  automation::registerClass(ZeltoDisplay::kProgId, [] { return std::make_shared<ZeltoDisplay::clsStart>(); });
  automation::registerClass(ZeltoSbm::kProgId, [] { return automation::ObjectPtr(); });

  PrjFlow* flow = Module1::newPrjFlow();
  ASSERT_TRUE(flow);
  flow->mnuPrjFlowNew();
  qelNode* model = flowfixture::addNode(*flow, 64, "輸送", 1000, 1000);
  model->myIoMatchInfo->activeX_objectName = ZeltoSbm::kProgId;
  model->myIoMatchInfo->setIOInfoOutput({"status", "x"});
  qelNode* display = flowfixture::addNode(*flow, 64, "結果表示", 1000, 3000);
  display->myIoMatchInfo->activeX_objectName = ZeltoDisplay::kProgId;

  // The model's run: its two result sheets and the solution block of its
  // info file, made as a node server makes them.
  ASSERT_TRUE(FrameworkStart::readPropertyFile(dirs.propertyFile));
  zelto::handSettingsToWorkbenchRoutines();
  modDLL::dllRunNode = kit.server();
  const std::pair<const char*, const char*> results[] = {{"status", "name,value\r\nstate,optimal\r\n"},
                                                         {"x", "i,x\r\ns1,200\r\ns2,150\r\n"}};
  int j = 0;
  for (const auto& [out, csv] : results) {
    const std::string qdt = model->myNodeQdtPathName(out);
    writeFile(root + "/" + out + ".src.csv", csv);
    ASSERT_TRUE(NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(root + "/" + out + ".src.csv", qdt,
                                                                    root + "/col.txt"));
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    model->setMyResult(++j, r);
  }
  modDLL::dllRunNode = nullptr;
  writeFile(model->getMyInfoFullPath(), root + "/transport.sbm\r\n2024/05/01 10:00:00\r\n3\r\n"
                                        "begin of solfile.sol\r\nStatus:     OPTIMAL\r\nObjective:  cost = 1530\r\n"
                                        "end of solfile.sol\r\n");
  ASSERT_TRUE(model->HasResult());

  // The display node after the model, taking both outputs.
  auto& io = *display->myIoMatchInfo;
  io.setIOInfoInput({"status", "x"});
  ASSERT_TRUE(flow->getProject()->addAafterB(static_cast<int16_t>(display->key()),
                                             static_cast<int16_t>(model->key()), false));
  io.bindInput(1, model, 1, 1);
  io.bindInput(2, model, 1, 2);
  io.set_machingFixedFlg(true);

  std::vector<std::string> messages;
  nodeServices().prtMessage = [&](const std::string& m) { messages.push_back(m); };
  platform::ScriptedMsgBox boxes;
  flow->setCurIcon(static_cast<int16_t>(display->key()));
  runcmd::mnuIconRun(*flow);

  const auto windows = sheetWindows();
  ASSERT_EQ(windows.size(), 1u) << ::testing::PrintToString(messages) << ::testing::PrintToString(boxes.texts());
  DataSheet& ds = *windows.front();
  EXPECT_EQ(sheetNames(ds), (std::vector<std::string>{"status", "x", "solfile"}));
  ds.selectSheet(1);
  EXPECT_EQ(ds.grid()->text(1, 2), "optimal");
  ds.selectSheet(2);
  EXPECT_EQ(ds.grid()->text(0, 2), "x");
  EXPECT_EQ(ds.grid()->text(2, 1), "s2");
  ds.selectSheet(3);
  EXPECT_EQ(ds.grid()->text(0, 1), "Status:     OPTIMAL");
  EXPECT_EQ(ds.grid()->text(1, 1), "Objective:  cost = 1530");

  ds.close();
  automation::unregisterClass(ZeltoDisplay::kProgId);
  automation::unregisterClass(ZeltoSbm::kProgId);
  flow->closeWithOutSave = true;
  Module1::closePrjFlow(flow);
  QApplication::processEvents();
}
