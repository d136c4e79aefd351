// Flow windows made through the shell's open-project table.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>

#include "tests/support/ScratchUserRoot.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "model/NodeServices.h"
#include "model/ProjectServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "system/OpenPrjFlows.h"
#include "system/StartUpState.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

// Created at the first call and shared by the tests. QApplication keeps referring to argc and argv
// after its constructor, so these are static as well.
QApplication& app() {
  static int argc = 1;
  static char name[] = "flow_tests";
  static char* argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}

class PrjFlowTest : public ::testing::Test {
 protected:
  // The application must exist before any window is made. A fresh user root per test lets project
  // numbering start again at Project1, and messages are swallowed because these tests look at
  // boxes and files instead.
  void SetUp() override {
    app();
    root = testsupport::freshUserRootForTest();
    Module1::maxOpenProjects = 0;
    nodeServices().prtMessage = [](const std::string&) {};
    flow::installFlowHost();
  }
  // Closes windows a test left open, also after a failed assertion, so that the next one starts
  // with an empty table.
  void TearDown() override {
    for (PrjFlow* f : Module1::getOpenPrjFlows()) Module1::closePrjFlow(f);
    QApplication::processEvents();
  }
  std::string root;
};

}  // namespace

TEST_F(PrjFlowTest, NewSkipsProjectsOnDiskAndOpenOnes) {
  // Only the folder matters here: it occupies Project1, so the first window becomes Project2. That
  // name exists only in the open window, yet the second window must skip it too and take Project3.
  fs::create_directories(root + "/プロジェクト/Project1.pr0");
  PrjFlow* first = Module1::newPrjFlow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(fs::is_directory(first->getWorkPath()));
  first->mnuPrjFlowNew();
  EXPECT_EQ(first->getProjectName(), "プロジェクト\\Project2.pr0");  // open, never saved
  PrjFlow* second = Module1::newPrjFlow();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->getWorkPath(), first->getWorkPath());
  second->mnuPrjFlowNew();
  EXPECT_EQ(second->getProjectName(), "プロジェクト\\Project3.pr0");
  EXPECT_EQ(second->windowTitle().toStdString(), "プロジェクト\\Project3.pr0");
  // The lookup ignores case: project2.PR0 finds the window of Project2.pr0.
  EXPECT_EQ(Module1::findOpenPrjFlow("プロジェクト\\project2.PR0"), first);
}

TEST_F(PrjFlowTest, ClosingUnloadsTheWindowAndItsWorkFolder) {
  PrjFlow* flow = Module1::newPrjFlow();
  ASSERT_NE(flow, nullptr);
  flow->mnuPrjFlowNew();
  flow->getProject()->newNode("F", flow->getWorkPath())->setPrjFlow(flow);
  ASSERT_TRUE(flow->mnuPrjFlowSave(false));
  flow->saveLastProject();
  const std::string work = flow->getWorkPath();
  {
    // Yes is ready in case closing asks. The box lives only in this block, so it does not reach
    // into the second half of the test.
    platform::ScriptedMsgBox box;
    box.answer(platform::vbYes);
    EXPECT_TRUE(flow->close());
  }
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
  EXPECT_FALSE(fs::exists(work));
  QApplication::processEvents();

  // the next start brings the last project back in its first window
  PrjFlow* next = Module1::newPrjFlow();
  ASSERT_NE(next, nullptr);
  next->loadLastProject();
  EXPECT_EQ(next->getProjectName(), "プロジェクト\\Project1.pr0");
  EXPECT_EQ(next->getNumOfQelNode(), 1);
}

TEST_F(PrjFlowTest, ClosingFromCodeAsksYesNoAboutUnsavedEdits) {
  // Saves with one node, then adds a second and marks the flow as edited: one node on disk, two in
  // the window.
  auto editedFlow = [this] {
    PrjFlow* flow = Module1::newPrjFlow();
    flow->mnuPrjFlowNew();
    flow->getProject()->newNode("F", flow->getWorkPath())->setPrjFlow(flow);
    EXPECT_TRUE(flow->mnuPrjFlowSave(false));
    flow->getProject()->newNode("G", flow->getWorkPath())->setPrjFlow(flow);
    flow->EditFLG = true;
    return flow;
  };
  const std::string question = "プロジェクト「プロジェクト\\Project1.pr0」は編集されています。保存しますか？";
  const std::string defFile = root + "/プロジェクト/Project1.pr0/projDefFile.txt";
  // The first line of the definition file is the number of nodes, which shows whether a save took
  // place.
  auto nodesOnDisk = [&] {
    std::ifstream in(defFile);
    std::string first;
    std::getline(in, first);
    return std::stoi(first);
  };

  // Yes saves before the window goes; only Yes and No are offered.
  PrjFlow* flow = editedFlow();
  std::string work = flow->getWorkPath();
  {
    platform::ScriptedMsgBox box;
    box.answer(platform::vbYes);
    Module1::closePrjFlow(flow);
    ASSERT_EQ(box.texts(), std::vector<std::string>{question});
    // The low three bits of the style hold the set of buttons; the mask drops icon and
    // default-button flags.
    EXPECT_EQ(box.shown()[0].style & 7, platform::vbYesNo);
  }
  EXPECT_EQ(nodesOnDisk(), 2);
  EXPECT_FALSE(fs::exists(work));
  QApplication::processEvents();

  // No drops the edits; in automation mode nobody is asked.
  for (bool automation : {false, true}) {
    Module1::automationMode = automation;
    flow = Module1::newPrjFlow();
    ASSERT_TRUE(flow->mnuPrjFlowOpen("プロジェクト\\Project1.pr0"));
    flow->getProject()->newNode("H", flow->getWorkPath())->setPrjFlow(flow);
    flow->EditFLG = true;
    work = flow->getWorkPath();
    platform::ScriptedMsgBox box;
    box.answer(platform::vbNo);
    Module1::closePrjFlow(flow);
    EXPECT_EQ(box.texts().size(), automation ? 0u : 1u);
    EXPECT_EQ(nodesOnDisk(), 2);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
    QApplication::processEvents();
  }
  // The mode is global and would silence the questions of later tests.
  Module1::automationMode = false;
}

TEST_F(PrjFlowTest, ModuleWindowsGoWithTheFlowThatOpenedThem) {
  PrjFlow* parent = Module1::newPrjFlow();
  parent->mnuPrjFlowNew();
  qelNode* module = parent->getProject()->newNode("M", parent->getWorkPath());
  module->setPrjFlow(parent);
  module->capType = 58;
  PrjFlow* moduleWindow = Module1::getModulePrjFlow(module, false);
  ASSERT_NE(moduleWindow, nullptr);
  // The second call must find the window opened by the first instead of making another.
  EXPECT_EQ(Module1::getModulePrjFlow(module, true), moduleWindow);
  const std::string moduleWork = moduleWindow->getWorkPath();
  // Clearing the parent closes the module's window and removes its work folder, but the parent
  // itself stays open.
  parent->clearWindow();
  EXPECT_EQ(Module1::getOpenPrjFlows(), std::vector<PrjFlow*>{parent});
  EXPECT_FALSE(fs::exists(moduleWork));
  QApplication::processEvents();
  // Closing the parent later finds no window that still points at its nodes.
  Module1::closePrjFlow(parent);
  EXPECT_TRUE(Module1::getOpenPrjFlows().empty());
}
