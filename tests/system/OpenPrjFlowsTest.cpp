/*
 * Checks the list of open project windows that Module1 keeps: creating, closing, finding by name
 * or folder, limiting their number, and tying a module node to its own window. List and limit are
 * process-wide, so the fixture closes what is open and restores the limit after each test. Message
 * boxes are caught by a scripted box, which lets a test tell a silent refusal from a reported one.
 */
#include "system/OpenPrjFlows.h"

#include "platform/MsgBox.h"
#include "system/SystemParameters.h"
#include "tests/system/SystemTestSupport.h"

namespace {
// The flow is the window that contains the node, not the one a module node opens.
qelNode node(int capType, long key, const std::string& caption, PrjFlow* flow) {
  qelNode n;
  n.capType = capType;
  n.key = key;
  n.caption = caption;
  n.flow = flow;
  return n;
}
}  // namespace

class OpenPrjFlows : public testsupport::ShellFixture {
 protected:
  void TearDown() override {
    for (PrjFlow* f : Module1::getOpenPrjFlows()) Module1::closePrjFlow(f);
    Module1::maxOpenProjects = 5;
    ShellFixture::TearDown();
  }
};

TEST_F(OpenPrjFlows, NewWindowsGetWorkFoldersAndClosingKeepsOrder) {
  PrjFlow* a = Module1::newPrjFlow();
  PrjFlow* b = Module1::newPrjFlow();
  PrjFlow* c = Module1::newPrjFlow();
  EXPECT_EQ(a->workPath, "/work/Work_1");
  EXPECT_EQ(c->workPath, "/work/Work_3");
  EXPECT_TRUE(Module1::closePrjFlow(b));
  // The closed window is still read here: closing marks it as unloaded and takes it off the list.
  EXPECT_TRUE(b->unloaded);
  int count = 0;
  std::vector<PrjFlow*> flows;
  Module1::getOpenPrjFlows(count, flows);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(flows, (std::vector<PrjFlow*>{a, c}));
  EXPECT_FALSE(Module1::closePrjFlow(nullptr));
}

// Both searches ignore case, but findOpenPrjFlow needs the whole name, while the folder test
// accepts a leading part.
TEST_F(OpenPrjFlows, FindsProjectsByNameAndByFolder) {
  PrjFlow* a = Module1::newPrjFlow();
  a->projectName = "C:/a/p2.pr0";
  EXPECT_EQ(Module1::findOpenPrjFlow("c:/A/P2.PR0"), a);
  EXPECT_EQ(Module1::findOpenPrjFlow("C:/a/p"), nullptr);
  EXPECT_TRUE(Module1::isOpenProjectUnder("C:/a/p"));  // a plain prefix test
  a->projectName = "C:/a/p";
  // A name equal to the folder is not under it; something must follow the prefix.
  EXPECT_FALSE(Module1::isOpenProjectUnder("C:/a/p"));
  EXPECT_TRUE(Module1::isOpenProjectUnder("c:/a"));
}

// With a limit of 5, a fifth window is allowed while four are open and a sixth is refused. The
// argument only decides whether the refusal is shown.
TEST_F(OpenPrjFlows, LimitedByMaxOpenProjects) {
  platform::ScriptedMsgBox box;
  Module1::maxOpenProjects = 5;
  for (int i = 0; i < 4; ++i) Module1::newPrjFlow();
  EXPECT_TRUE(Module1::canOpenAnotherPrjFlow(true));
  Module1::newPrjFlow();
  EXPECT_FALSE(Module1::canOpenAnotherPrjFlow(false));
  EXPECT_TRUE(box.shown().empty());
  EXPECT_FALSE(Module1::canOpenAnotherPrjFlow(true));
  ASSERT_EQ(box.texts().size(), 1u);
  EXPECT_EQ(box.texts()[0],
            "5 個を超えるプロジェクト同時に編集、実行することはできません。\n"
            "同時編集プロジェクト数を増やしたい場合は、メニューの[ツール]->[プロパティ]で値を設定してください。");
  // Zero means no limit, so a sixth window is allowed although five are open.
  Module1::maxOpenProjects = 0;
  EXPECT_TRUE(Module1::canOpenAnotherPrjFlow(true));
}

// Only a node of type 58 has a module window, which is made on the first request and found again
// afterwards. Module windows count towards the limit like any others.
TEST_F(OpenPrjFlows, ModuleWindowIsFoundOrMade) {
  platform::ScriptedMsgBox box;
  PrjFlow* top = Module1::newPrjFlow();
  qelNode module = node(58, 12, "モジュール", top);
  qelNode plain = node(1, 12, "モジュール", top);
  EXPECT_EQ(Module1::getModulePrjFlow(&plain, false), nullptr);
  EXPECT_EQ(Module1::getModulePrjFlow(nullptr, false), nullptr);
  EXPECT_EQ(Module1::getModulePrjFlow(&module, true), nullptr);  // noCreate

  PrjFlow* sub = Module1::getModulePrjFlow(&module, false);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->moduleNode, &module);
  EXPECT_EQ(Module1::getModulePrjFlow(&module, true), sub);

  // The same key and caption in another window is another module.
  PrjFlow* other = Module1::newPrjFlow();
  qelNode twin = node(58, 12, "モジュール", other);
  PrjFlow* twinFlow = Module1::getModulePrjFlow(&twin, false);
  EXPECT_NE(twinFlow, sub);

  Module1::maxOpenProjects = 4;  // four open: no room for another
  qelNode third = node(58, 13, "別", top);
  EXPECT_EQ(Module1::getModulePrjFlow(&third, false), nullptr);
  EXPECT_EQ(box.shown().size(), 1u);

  Module1::showNodePrjFlow(&module);
  // The window shown is the one containing the node, not the module's own window.
  EXPECT_TRUE(top->visible);
}
