// The workbench with real flow windows: New then Save from the main window,
// and the last project across two starts.
#include <gtest/gtest.h>

#include <QDialog>
#include <filesystem>
#include <fstream>

#include "flow/PrjFlow.h"
#include "flow/PrjFlowCommands.h"
#include "flow/PrjFlowHost.h"
#include "model/ProjectServices.h"
#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "platform/MsgBox.h"
#include "platform/SystemInfo.h"
#include "platform/qt/Modal.h"
#include "system/FlowHost.h"
#include "system/FlowWindowCommands.h"
#include "commonui/MessageWindow.h"
#include "shell/Module1StartUp.h"
#include "system/OpenPrjFlows.h"
#include "system/WorkbenchWindows.h"
#include "shell/frmMain.h"
#include "tests/support/GuiApp.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/InstallTree.h"

namespace fs = std::filesystem;

namespace {

class WorkbenchProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testtree::app();
    kbxreport::registerKBXWriterOfFiles();
    flow::installFlowHost();
    flow::installFlowWindowCommands();
    previousResponder = platform::setModalResponder([](QDialog&) { return int(QDialog::Accepted); });
    // The tree's folder-and-name dialog of a first save: the user takes the
    // proposed name under "プロジェクト".
    projectServices().askProjectPath = [this](const std::string&, const std::string& defaultName,
                                              const std::string&, std::string& folder, std::string& name) {
      ++namesAsked;
      folder = "プロジェクト";
      name = defaultName;
      return true;
    };
    tree = std::make_unique<testtree::InstallTree>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    for (PrjFlow* f : Module1::getOpenPrjFlows()) Module1::closePrjFlow(f);
    shell::setWorkbenchWindows(nullptr);
    delete Module1::msgWindow;
    shell::setFlowWindowCommands(nullptr);
    shell::setFlowHost(nullptr);
    platform::setModalResponder(previousResponder);
    projectServices().askProjectPath = nullptr;
    projectServices().applicationClosing = false;
  }
  // A start of the workbench; the process-wide state of the last one reset.
  void start() {
    shell::setWorkbenchWindows(nullptr);
    delete Module1::msgWindow;
    testtree::resetState();
    initGS::systemIcon = (tree->root / "Icon").string();
    ASSERT_TRUE(Module1::startUp(*theGUIConfig()));
    ASSERT_NE(Module1::mainForm, nullptr);
  }
  std::string activeProject() {
    auto* f = dynamic_cast<PrjFlow*>(Module1::mainForm->getActiveEditProjectFlow());
    return f ? f->getProjectName() : "";
  }
  fs::path userRoot() { return tree->root / "Users" / platform::userName(); }

  std::unique_ptr<testtree::InstallTree> tree;
  platform::ScriptedMsgBox boxes;
  platform::ModalResponder previousResponder;
  int namesAsked = 0;
};

TEST_F(WorkbenchProjectTest, NewThenSavePrintsTheSavedProject) {
  start();
  // The first window holds the new project of the first start; it goes.
  EXPECT_EQ(activeProject(), "プロジェクト\\Project1.pr0");
  Module1::mainForm->mnuProjQuit_Click();
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());

  Module1::mainForm->mnuProjNew_Click();
  ASSERT_EQ(Module1::getOpenPrjFlows().size(), 1u);
  EXPECT_EQ(activeProject(), "プロジェクト\\Project1.pr0");
  Module1::mainForm->mnuProjSave_Click();
  EXPECT_EQ(namesAsked, 1);
  const QString text = Module1::msgWindow->text();
  EXPECT_TRUE(text.contains(QStringLiteral("プロジェクト(Project1.pr0)が「プロジェクト」に保存されました。")))
      << text.toStdString();
  EXPECT_TRUE(fs::is_directory(userRoot() / "プロジェクト/Project1.pr0"));
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts()[0];
}

TEST_F(WorkbenchProjectTest, TheLastProjectComesBackAtTheNextStart) {
  start();
  Module1::mainForm->mnuProjQuit_Click();
  Module1::mainForm->mnuProjNew_Click();
  Module1::mainForm->mnuProjSave_Click();
  Module1::mainForm->closeFromCode();
  EXPECT_EQ(Module1::mainForm, nullptr);
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());

  start();
  EXPECT_EQ(activeProject(), "プロジェクト\\Project1.pr0");

  // Exit with no project: one empty line, and the next start opens none
  // (a new project beside the saved Project1).
  Module1::mainForm->mnuProjQuit_Click();
  Module1::mainForm->closeFromCode();
  EXPECT_EQ(testsupport::readFile((userRoot() / "LastPrj.txt").string()), "\r\n");
  start();
  EXPECT_EQ(activeProject(), "プロジェクト\\Project2.pr0");
}

}  // namespace
