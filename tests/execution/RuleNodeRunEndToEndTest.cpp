// The interactive-rule and relation-diagram nodes run as the workbench runs
// them: a saved project whose data node feeds both, the node-run server
// program of the build, the real rule plug-ins and script engine; the
// dialogs are answered as a user would.
#include <gtest/gtest.h>

#include <QListWidget>
#include <filesystem>

#include "PluginHarness.h"
#include "ProjectTestSupport.h"
#include "dialogs/analysis/AnalysisForms.h"
#include "dialogs/analysis/IntRuleFrm.h"
#include "dialogs/analysis/WebForm.h"
#include "dialogs/prep/NodeForm.h"
#include "execution/NodeRun.h"
#include "execution/NodeRunConnection.h"
#include "execution/RunServices.h"
#include "execution/ScriptNodeRun.h"
#include "execution/gui/ExecutionGui.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectFlow.h"
#include "model/ProjectServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "framework/ServerGlobals.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Modal.h"
#include "plugins/dslib/DataSheet.h"
#include "system/Module1Outside.h"
#include "system/ShellHooks.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"
#include "tests/support/AppWindow.h"

namespace fs = std::filesystem;

namespace {

// Holds the state that one run shares with the hooks: the message hooks capture this and append to
// messages, and makeProject leaves the nodes in rule and diagram. The hooks and services are
// process-wide, so what SetUp installs has to be taken out again in TearDown before the fixture
// goes away.
class RuleNodeRunEndToEnd : public ProjectFixture {
 protected:
  // The order matters. The application and its main window come first because the runs open
  // dialogs. projectServices and runServices are set back to their defaults before the installers
  // below fill them in; a reset after the installers would wipe out their entries.
  void SetUp() override {
    testsupport::ensureAppWithMainWindow();
    ProjectFixture::SetUp();
    fs::create_directories(root + "/temp/ds");
    initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
    serverGlobals::systemTemp = initGS::systemTemp;
    Module1::maxWorkMemory = 300;
    automation::unregisterClass(Module1::dllRunNodeProgId());
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
    projectServices() = ProjectServices{};
    shellHooks::hooks().prtMessage = [this](const std::string& s) { messages.push_back(s); };
    nodeServices().prtMessage = [this](const std::string& s) { messages.push_back(s); };
    execution::runServices() = execution::RunServices{};
    execution::connection::install();
    execution::scriptNode::install();
    modNewForm::installPrepForms();
    modNewForm::registerAnalysisForms();
    execution::installExecutionGui();
    Module1::automationMode = true;
  }
  void TearDown() override {
    // The responder captures locals of the test by reference, so it has to go before anything else
    // could open a dialog.
    platform::setModalResponder(nullptr);
    execution::connection::disconnectDllRunNode();
    automation::setRegistrationFolder("");
    execution::runServices() = execution::RunServices{};
    execution::methodRunServices() = execution::MethodRunServices{};
    shellHooks::hooks().prtMessage = nullptr;
    nodeServices().prtMessage = nullptr;
    Module1::automationMode = false;
    ProjectFixture::TearDown();
  }

  // Data node "売上" (a, b, c, d strings) feeding the rule node "ルール"
  // and the diagram node "図"; the flow stays open.
  void makeProject(ProjectFlow& flow) {
    // Kinds 15 and 16 below are the rule node and the diagram node. A failed ASSERT in this helper
    // leaves the helper alone, not the test that called it, so the test looks at both pointers
    // again after the call.
    qelNode* data = add(flow, nodekind::DataFile, "売上");
    rule = add(flow, 15, "ルール");
    diagram = add(flow, 16, "図");
    ASSERT_TRUE(rule->putMe(data, qelNode::emptyNode(), true));
    ASSERT_TRUE(diagram->putMe(data, qelNode::emptyNode(), true));
    plugintest::Rows rows;
    // The row index works as a binary counter for a, b and c: row 5 gives a1, b2, c1, and 5 % 3 =
    // 2 gives yes. Each of the eight combinations comes twice, and d is no in the six rows whose
    // index divides by three.
    for (int i = 0; i < 16; ++i)
      rows.push_back({i % 2 ? "a1" : "a2", (i / 2) % 2 ? "b1" : "b2", (i / 4) % 2 ? "c1" : "c2", i % 3 ? "yes" : "no"});
    std::unique_ptr<dslib::DataSheet> sheet(plugintest::makeSheet({"a", "b", "c", "d"}, {1, 1, 1, 1}, rows));
    sheet->reopen();
    // Written straight to the path the data node uses for output 1, so the two runs find its table
    // without a run of the data node in this test.
    ASSERT_TRUE(sheet->write_to_binary_file(data->myNodeQdtPathName1()));
  }

  std::vector<std::string> messages;
  qelNode* rule = nullptr;
  qelNode* diagram = nullptr;
};

TEST_F(RuleNodeRunEndToEnd, TheRuleNodeTakesTheTableOfExitAndTheDiagramNodeItsFile) {
  auto flow = newFlow();
  makeProject(*flow);
  ASSERT_TRUE(rule && diagram);
  platform::ScriptedMsgBox boxes;

  // The rule dialog: targets a, b, c, conclusion d = yes, one step, Exit.
  int ruleDialogs = 0, diagramDialogs = 0;
  // Receives each modal dialog of the two runs and answers by its type. The counters show
  // afterwards that each node opened its own dialog exactly once.
  platform::setModalResponder([&](QDialog& dialog) {
    if (auto* f = dynamic_cast<IntRuleFrm*>(&dialog)) {
      ++ruleDialogs;
      for (int i = 0; i < 3; ++i) f->List1->item(i)->setCheckState(Qt::Checked);
      f->MSFlexGrid1->setText(1, 1, "d");
      f->MSFlexGrid1->setText(1, 2, "yes");
      f->tabClick(3);
      f->nextClick();
      EXPECT_EQ(f->stepCount(), 1);
      f->exitClick();
      return 0;
    }
    if (auto* f = dynamic_cast<WebForm*>(&dialog)) {
      ++diagramDialogs;
      platform::FlexGrid& g = *f->MSFlexGrid1;
      // Row 0 is the heading, so two items need three rows. Columns 1 to 3 hold variable, value
      // and number; the entries a, a1, 1 and b, b1, 2 come out as 1-a1,2-b1 in the first line of
      // the text file.
      g.setRows(3);
      for (int c = 1; c <= 3; ++c) {
        g.setText(1, c, std::vector<std::string>{"a", "a1", "1"}[c - 1]);
        g.setText(2, c, std::vector<std::string>{"b", "b1", "2"}[c - 1]);
      }
      EXPECT_TRUE(f->run(true));
      return 0;
    }
    return dialog.exec();  // the progress window of the runs
  });

  EXPECT_TRUE(execution::nodeRun::newRunProc(*rule, 0, 0));
  EXPECT_EQ(ruleDialogs, 1);
  const std::string qdt = rule->myNodeQdtPathName1();
  ASSERT_TRUE(rule->getMyResult(1));
  EXPECT_EQ(rule->getMyResult(1)->getQdtPathName(), qdt);
  dslib::DataSheet table(100);
  ASSERT_TRUE(table.read_from_binary_file(qdt));
  EXPECT_EQ(table.column_names(),
            (std::vector<std::string>{"前提", "結論", "信頼度", "サポート", "Lift", "Conviction"}));
  EXPECT_EQ(table.row_count(), 6);  // the six items of a, b and c

  EXPECT_TRUE(execution::nodeRun::newRunProc(*diagram, 0, 0));
  EXPECT_EQ(diagramDialogs, 1);
  ASSERT_TRUE(diagram->getMyResult(1));
  const std::string text = diagram->getMyResult(1)->getTxtPathName();
  EXPECT_EQ(fs::path(text).parent_path(), fs::path(qdt).parent_path());
  const auto lines = platform::readTextLines(text);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->front(), "1-a1,2-b1");
  EXPECT_EQ(lines->size(), 3u);
  EXPECT_TRUE(fs::exists(diagram->myNodeWebDiagramPathName()));
  flow->tearDown();
}

}  // namespace
