// Icon menus, double click, run commands, selection and alignment,
// parameter text and batch programs of the flow window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "tests/support/ScratchUserRoot.h"
#include "platform/odbc/DbCredentials.h"
#include "execution/RunServices.h"
#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/IconInfo.h"
#include "flow/IconNodeHooks.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "flow/RunCommands.h"
#include "flow/SelectionFrame.h"
#include "flow/SysProcCallSpec.h"
#include "flow/UsrIcon.h"
#include "model/NodeIOData.h"
#include "model/NodeServices.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "system/ContextMenus.h"
#include "system/OpenPrjFlows.h"
#include "system/SystemInit.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

// One application for the whole test program (the other test file may have
// made it already).
void app() {
  // Static storage is needed because QApplication keeps a reference to argc and uses argv for as
  // long as it lives. Locals on the stack would dangle once app() returns.
  static int argc = 1;
  static char name[] = "flow_tests";
  static char* argv[] = {name, nullptr};
  // The constructor sets qApp, so later calls find the application and skip this. The object is
  // not deleted here: it has to outlive every test that opens windows.
  if (!qApp) new QApplication(argc, argv);
}

// Creates missing parent folders, then replaces the file's whole content. Binary mode keeps "\r\n"
// exactly as the tests spell it, which matters where bytes are compared afterwards.
void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Gives each test an empty project in a new flow window, with messages and popped menus recorded
// instead of shown. The settings and hooks it touches are process-wide, so SetUp resets them
// before use and a test that changes one starts from a known value.
class IconOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    // The path returned here is the base for the files the tests write. It is fetched before any
    // window is made, so the project is created after the root is in place.
    root = testsupport::freshUserRootForTest();
    initGS::iconFileExtension.clear();
    Module1::maxOpenProjects = 0;
    Module1::doubleClickRerunAndView = 0;
    Module1::scriptDoubleClickEdits = 0;
    // Messages land in a vector, so a test can look at the latest with messages.back() or search
    // the whole list.
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    // The old hooks are wiped before installFlowHost() runs. In the other order the wipe would
    // also remove whatever the host had just put into these structures.
    execution::runServices() = execution::RunServices{};
    iconNodeHooks() = IconNodeHooks{};
    shell::resetContextMenus();
    flow::installFlowHost();
    // Records the menu name in place of opening a popup, which would wait for a user. The item
    // states stay readable through shell::contextMenu().
    shell::menuPopper() = [this](const std::string& m) { popped.push_back(m); };
    f = Module1::newPrjFlow();
    ASSERT_NE(f, nullptr);
    f->mnuPrjFlowNew();
    // Captures the fixture and not the window, so it answers with whatever f holds at the time of
    // the call. Menu picks find their target window through this hook.
    nodeServices().activeEditProjectFlow = [this]() -> NodeFlowWindow* { return f; };
  }
  void TearDown() override {
    // The hooks that lead back into this fixture go first, so closing the windows below cannot
    // reach f or the popped list through them.
    nodeServices().activeEditProjectFlow = nullptr;
    shell::menuPopper() = nullptr;
    execution::runServices() = execution::RunServices{};
    iconNodeHooks() = IconNodeHooks{};
    // Goes through the open windows and not just f, because a test may have opened another project
    // or already closed f.
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      // Has to be set before the close: many tests leave EditFLG true, and a window with changes
      // could otherwise stop to ask about saving.
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    // Delivers events still queued from the closing here, so that they do not arrive in the middle
    // of the next test.
    QApplication::processEvents();
  }

  // Builds a node by hand and loads its icon, without the creation routines that have tests of
  // their own further down. Caption and memo get the same text, and x and y become the icon's Left
  // and Top in twips, which the alignment tests count on.
  qelNode* node(int32_t kind, const std::string& caption, double x = 1000, double y = 1000) {
    qelNode* n = f->getProject()->newNode(caption, f->getWorkPath());
    n->capType = kind;
    n->setCaptionN(caption);
    n->setMemoN(caption);
    n->setPrjFlow(f);
    n->x = static_cast<float>(x);
    n->y = static_cast<float>(y);
    n->initEachCapType();
    // Set a second time so that the node has the requested kind whatever initEachCapType() did to
    // it. The menu table depends on the exact number.
    n->capType = kind;
    // a script node without its definition shows as an unknown object
    if (!n->scriptDefinitionPath().empty()) writeFile(n->scriptDefinitionPath(), "");
    // Comes after the definition file is written, because the icon's look depends on that file.
    // From here on f->icon(key) finds the icon.
    f->loadIcon(*n);
    return n;
  }
  // Puts a result into slot 1 and a real file at the path it names, so checks on the result object
  // and checks on the file both succeed. The content is a dummy and is not a readable sheet.
  void giveResult(qelNode* n) {
    const std::string qdt = n->myNodeQdtPathName1();
    writeFile(qdt, "sheet");
    auto r = std::make_shared<NodeIOData>();
    r->setQdtPathName(qdt);
    n->setMyResult(1, r);
  }
  // A right press and release on the icon.
  void rightClick(qelNode* n) {
    // The press goes through the window and the release straight to the run commands. Both are
    // needed: the press starts the gesture and the release pops the menu, unless a drag came
    // between them.
    f->iconMouseDown(n->key(), Qt::RightButton, Qt::NoModifier, 100, 100);
    runcmd::iconMouseUp(*f, n->key(), Qt::RightButton);
  }

  std::string root;
  PrjFlow* f = nullptr;
  // Filled by the lambdas installed in SetUp, in call order. Tests clear them when only the effect
  // of the next step counts.
  std::vector<std::string> messages, popped;
};

// ---------------------------------------------------------------- context menus

struct Expect {
  // Name of the shared menu that owns the control. It can differ from the menu that pops up, as
  // with the batch item.
  const char* menu;
  const char* control;
  int visible;  // -1: not checked
  // This field and checked follow the same coding as visible: 1 is expected true, 0 expected false
  // and -1 skips the check.
  int enabled;
  int checked;
};

// One row of the menu table: a node of this kind, with or without a result, is right-clicked, and
// then the popped menu and the listed items are compared.
struct MenuCase {
  int32_t kind;
  // True gives the node a result before the click. The two rows for kind 32 show the effect: the
  // rule item goes from disabled to enabled and mnuSaveModel from hidden to visible.
  bool result;
  std::string popped;  // "" = no menu
  std::vector<Expect> items;
};

TEST_F(IconOpsTest, EachKindPopsItsMenuWithTheItemStatesOfItsRow) {
  // Short names keep the rows readable. The batch item belongs to mnuPrjFlow, so rows look it up
  // under P even when the menu that popped is F.
  const char* F = "mnuPrjIconFunc";
  const char* D = "mnuPrjIconData";
  const char* P = "mnuPrjFlow";
  // A row lists just the items that matter for its kind, and items left out are not checked. A new
  // kind needs a row here with its menu name, or an empty string when no menu may open.
  const std::vector<MenuCase> cases = {
      {10, false, F,
       {{F, "mnuPrjIconFuncEdit", -1, 0, -1}, {F, "mnuPrjIconFuncProperty", 0, 0, -1},
        {F, "mnuPrjIconFuncRemovePar", -1, 1, -1}, {F, "mnuPrjIconFuncSaveAAA", 1, 0, -1},
        {F, "mnuPrjIconFuncSummary", -1, 0, -1}, {F, "mnuPrjIconFuncRun", 1, 1, -1},
        {F, "mnuReportingFG", -1, 0, -1}, {P, "mnuPrjIconFuncMakeBatch", 1, 1, -1},
        {F, "mnuPrjIconFuncNodeExternalTarget", 0, -1, -1}, {F, "mnuPrjIconFuncRule", 0, -1, -1},
        {F, "mnuPrjIconFuncNodeDefineCopy", 0, -1, -1}, {F, "mnuPrjIconFuncWebDiagramView", 0, -1, -1},
        {F, "mnuSaveModel", 0, -1, -1}, {F, "mnuOthersProc", 0, -1, -1}}},
      {31, false, F, {{F, "mnuPrjIconFuncResult", -1, 0, 1}}},
      {32, false, F, {{F, "mnuPrjIconFuncRule", 1, 0, -1}, {F, "mnuSaveModel", 0, -1, -1}}},
      {32, true, F,
       {{F, "mnuPrjIconFuncRule", 1, 1, -1}, {F, "mnuPrjIconFuncSummary", -1, 1, -1},
        {F, "mnuSaveModel", 1, 1, -1}, {F, "mnuMakeAModelIcon", 1, 1, -1}, {F, "mnuPrjIconFuncSaveAAA", 1, 1, -1},
        {F, "mnuPrjIconFuncResultAsObjBrows", -1, 1, -1}}},
      {16, true, F, {{F, "mnuPrjIconFuncWebDiagramView", 1, 1, -1}}},
      {34, false, F,
       {{F, "mnuPrjIconFuncEdit", -1, 1, -1}, {F, "mnuPrjIconFuncHelp", -1, 1, -1},
        {P, "mnuPrjIconFuncMakeBatch", 1, 1, -1}, {F, "mnuPrjIconFuncProperty", 0, 0, -1},
        {F, "mnuPrjIconFuncRemovePar", -1, 0, -1}, {F, "mnuPrjIconFuncTableView", 1, 1, -1}}},
      {35, false, F, {{P, "mnuPrjIconFuncMakeBatch", 1, 0, -1}}},
      {56, false, F,
       {{F, "mnuPrjIconFuncCopy", -1, 0, -1}, {F, "mnuPrjIconFuncTableView", 0, -1, -1},
        {P, "mnuPrjIconFuncMakeBatch", 1, 0, -1}, {F, "mnuPrjIconFuncResult", -1, 0, -1},
        {F, "mnuPrjIconFuncPutServerCommon", 0, -1, -1}}},
      {1, false, F,
       {{F, "mnuPrjIconFuncEdit", -1, 0, -1}, {F, "mnuPrjIconFuncSaveAAA", -1, 0, -1},
        {F, "mnuPrjIconFuncTableView", 0, -1, -1}, {F, "mnuPrjIconFuncResult", -1, 0, 0},
        {P, "mnuPrjIconFuncMakeBatch", 1, 1, -1}, {F, "mnuPrjIconFuncNodeExternalTarget", 0, -1, -1}}},
      {53, false, F, {{F, "mnuPrjIconFuncTableView", 0, -1, -1}}},
      {3, false, F, {{F, "mnuPrjIconFuncTableView", 1, 0, -1}, {P, "mnuPrjIconFuncMakeBatch", 1, 0, -1}}},
      {37, false, F, {{F, "mnuPrjIconFuncRemovePar", -1, 0, -1}, {F, "mnuPrjIconFuncTableView", 0, -1, -1}}},
      {8, false, "mnuPrjIconEntry", {{"mnuPrjIconEntry", "mnuPrjIconEntryServerCommonFile", 0, -1, -1}}},
      {39, false, D,
       {{D, "mnuPrjIconDataEdit", -1, 0, -1}, {D, "mnuPrjIconDataTableView", 0, -1, -1},
        {D, "mnuPrjIconDataBar2", 1, -1, -1}}},  // shown again after the menu closed
      {25, false, D,
       {{D, "mnuPrjIconDataEdit", -1, 0, -1}, {D, "mnuPrjIconDataTableView", 1, 1, -1},
        {D, "mnuPrjIconDataPutServerCommon", 0, -1, -1}}},
      {61, false, "mnuWindowFile", {{D, "mnuPrjIconDataEdit", -1, 0, -1}}},
      {0, false, F,
       {{F, "mnuPrjIconFuncSaveAAA", 0, -1, -1}, {F, "mnuPrjIconFuncSummary", -1, 0, -1},
        {F, "mnuPrjIconFuncEdit", -1, 0, -1}, {F, "mnuPrjIconFuncTableView", 1, -1, -1}}},
      {0, true, F, {{F, "mnuPrjIconFuncSaveAAA", 1, 1, -1}, {F, "mnuPrjIconFuncSummary", -1, 1, -1}}},
      {58, false, F,
       {{F, "mnuPrjIconFuncHelp", -1, 0, -1}, {F, "mnuPrjIconFuncProperty", 1, 1, -1},
        {P, "mnuPrjIconFuncMakeBatch", 1, 0, -1}}},
      {70, false, "mnuBatchSubMenu", {}},
      {36, false, "", {}},
      {99, false, "mnuPrjIconAny", {}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.result ? " with result" : ""));
    // Item states live in the shared menus and would carry over from the row before, so a missing
    // update could pass unnoticed without this reset.
    shell::resetContextMenus();
    popped.clear();
    messages.clear();
    // The nodes of all rows pile up in the same project at the same place. That does no harm,
    // since the click addresses the node by its key and not by position.
    qelNode* n = node(c.kind, "K" + std::to_string(c.kind));
    if (c.result) giveResult(n);
    rightClick(n);
    if (c.popped.empty()) {
      EXPECT_TRUE(popped.empty());
    } else {
      // A hard assertion, because popped[0] is read next. When it fails the test stops, so the
      // rows after this one are not run.
      ASSERT_EQ(popped.size(), 1u);
      EXPECT_EQ(popped[0], c.popped);
    }
    for (const Expect& e : c.items) {
      SCOPED_TRACE(e.control);
      const shell::MenuItem& i = shell::contextMenu(e.menu).item(e.control);
      // Comparing with 1 turns the coded value into a bool, and -1 has already been filtered out
      // by the condition before it.
      if (e.visible >= 0) EXPECT_EQ(i.visible, e.visible == 1);
      if (e.enabled >= 0) EXPECT_EQ(i.enabled, e.enabled == 1);
      if (e.checked >= 0) EXPECT_EQ(i.checked, e.checked == 1);
    }
    // The empty check protects back(). The "no menu" message has to be the last one for the kind
    // that falls through to mnuPrjIconAny and must be absent for the others, including kind 36,
    // which opens no menu at all.
    const bool noMenuMessage = !messages.empty() && messages.back() == "クリックメニューが存在しません。";
    EXPECT_EQ(noMenuMessage, c.popped == "mnuPrjIconAny");
  }
}

TEST_F(IconOpsTest, MenuGestureAndReportingItem) {
  qelNode* n = node(10, "S");
  // a press that turned into a link drag opens nothing
  f->iconMouseDown(n->key(), Qt::RightButton, Qt::NoModifier, 100, 100);
  // Moves from (100, 100) to (300, 300) with both buttons held. This turns the right press into a
  // link drag, so the release below must not count as a click.
  f->iconMouseMove(n->key(), Qt::LeftButton | Qt::RightButton, Qt::NoModifier, 300, 300);
  runcmd::iconMouseUp(*f, n->key(), Qt::RightButton);
  EXPECT_TRUE(popped.empty());

  initGS::iconFileExtension = "rpt";
  // The item needs the extension and this hook's answer: with "rpt" and true it is enabled and
  // ticked, while the kind 10 row of the menu table, with an empty extension, expects it disabled.
  iconNodeHooks().getReportingFG = [](qelNode&) { return true; };
  rightClick(n);
  ASSERT_EQ(popped.size(), 1u);
  const auto& item = shell::contextMenu("mnuPrjIconFunc").item("mnuReportingFG");
  EXPECT_TRUE(item.enabled);
  EXPECT_TRUE(item.checked);

  // an icon whose node is gone answers "?"
  platform::ScriptedMsgBox box;
  // The answer is queued before the click, as the message box asks for it while the release is
  // being handled.
  box.answer(platform::vbOK);
  // Takes away the node but leaves its icon on the canvas, so the release arrives with a key the
  // project no longer knows.
  f->getProject()->removeNode(n->key());
  runcmd::iconMouseUp(*f, n->key(), Qt::RightButton);
  // Still 1 from the earlier click, so the release on the orphaned icon popped no menu.
  EXPECT_EQ(popped.size(), 1u);
}

TEST_F(IconOpsTest, TickItemsInvertAndPassTheNewState) {
  qelNode* n = node(10, "S");
  // A menu pick carries no node, so the command acts on the window's current icon. Without this
  // line it would not reach n.
  f->setCurIcon(n->key());
  n->saveResultToQdt = true;
  // The tick has to start on, because the pick inverts it and hands over the new state: on becomes
  // off, and saveResultToQdt follows to false.
  ASSERT_TRUE(shell::contextMenu("mnuPrjIconFunc").item("mnuPrjIconFuncResult").checked);
  shell::pickMenuItem("mnuPrjIconFunc", "mnuPrjIconFuncResult");
  EXPECT_FALSE(n->saveResultToQdt);
  // with no active flow window the tick still turns and nothing runs
  nodeServices().activeEditProjectFlow = nullptr;
  shell::pickMenuItem("mnuPrjIconFunc", "mnuPrjIconFuncResult");
  EXPECT_TRUE(shell::contextMenu("mnuPrjIconFunc").item("mnuPrjIconFuncResult").checked);
  // The tick is on again but the node still holds false from the first pick, which shows that the
  // command did not run.
  EXPECT_FALSE(n->saveResultToQdt);
}

TEST_F(IconOpsTest, CanvasAndArrowMenusArePoppedFromTheSharedMenus) {
  // Just two flags are raised. The rest keep their defaults, which is why the save item is
  // expected disabled and the model item hidden below.
  CanvasMenuState m;
  m.paste = true;
  m.closeWithoutSave = true;
  flowCommands().popCanvasMenu(*f, m);
  flowCommands().popArrowMenu(*f);
  EXPECT_EQ(popped, (std::vector<std::string>{"mnuPrjFlow", "mnuPrjArrow"}));
  const auto& menu = shell::contextMenu("mnuPrjFlow");
  EXPECT_TRUE(menu.item("mnuPrjPaste").enabled);
  EXPECT_TRUE(menu.item("mnuPrjPrjDeleteEdit").visible);
  EXPECT_FALSE(menu.item("mnuPrjCreateIconZeltoModel").visible);
  EXPECT_FALSE(menu.item("mnuPrjPrjSave").enabled);
  // the batch item follows the last icon menu: a module input hides nothing
  // but disables it
  rightClick(node(56, "in"));
  EXPECT_FALSE(menu.item("mnuPrjIconFuncMakeBatch").enabled);
  flowCommands().popCanvasMenu(*f, m);
  // Popping the canvas menu rewrites many item states but must leave this one as the icon menu set
  // it.
  EXPECT_FALSE(menu.item("mnuPrjIconFuncMakeBatch").enabled);
}

TEST_F(IconOpsTest, CanvasMenuItemsReachTheActiveWindow) {
  // "上書き保存（Ctrl-S）" saves the window's project
  ASSERT_TRUE(f->mnuPrjFlowSave(false));
  // The project was saved above and therefore has a folder, so the pick below can overwrite it.
  // This node gives it something new to save.
  node(10, "S");
  f->EditFLG = true;
  // Drops the message of the first save, so that the one found below can only come from the menu
  // pick.
  messages.clear();
  shell::pickMenuItem("mnuPrjFlow", "mnuPrjPrjSave");
  EXPECT_FALSE(f->EditFLG);
  EXPECT_NE(std::find_if(messages.begin(), messages.end(),
                         [](const std::string& m) { return m.find("に保存されました。") != std::string::npos; }),
            messages.end());
  // the window's paste, reached also by Ctrl+V
  int pastes = 0;
  // Swaps in a counter to show that the pick reaches the shared paste command. The lambda refers
  // to a local variable, so it is taken out again before the test ends.
  flowCommands().paste = [&](PrjFlow&) { ++pastes; };
  shell::pickMenuItem("mnuPrjFlow", "mnuPrjPaste");
  flowCommands().paste = nullptr;
  EXPECT_EQ(pastes, 1);
  // "プロジェクトを保存しないで終了" closes without the question
  f->EditFLG = true;
  // Kept to compare addresses after the close. The window may be gone by then, so the pointer must
  // not be dereferenced.
  PrjFlow* closing = f;
  shell::pickMenuItem("mnuPrjFlow", "mnuPrjPrjDeleteEdit");
  // The hook would still answer with f, which now names a closed window.
  nodeServices().activeEditProjectFlow = nullptr;
  const auto open = Module1::getOpenPrjFlows();
  EXPECT_EQ(std::find(open.begin(), open.end(), closing), open.end());
}

// ---------------------------------------------------------------- double click

TEST_F(IconOpsTest, DoubleClickRunsASamplingNodeThroughItsDialog) {
  // Holds node key and flag for each call of the run routine, so one list shows who ran, how often
  // and in which mode.
  std::vector<std::pair<int, int>> runs;
  // Run routines are looked up by kind, so this stands in for the sampling run of kind 10 and no
  // real execution takes place.
  execution::runServices().kindRoutines[10] = [&](qelNode& n, int16_t& flag) {
    runs.emplace_back(n.key(), flag);
    return true;
  };
  std::vector<int> blinks;
  qelNode* d = node(61, "in.csv");
  d->pathName = root + "/in.csv";
  writeFile(d->pathName, "a,b\r\n1,2\r\n");
  qelNode* s = node(10, "Sampling", 3000, 1000);
  // Argument order is "A after B": the sampling node is placed behind the data node and takes its
  // input from it.
  ASSERT_TRUE(f->getProject()->addAafterB(s->key(), d->key(), true));
  // Making and linking the nodes may already have set the flag. It is cleared so that the check at
  // the end speaks for the double click alone.
  f->EditFLG = false;
  f->iconMouseDown(s->key(), Qt::LeftButton, Qt::NoModifier, 10, 10);
  f->icon(s->key())->DblClick();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], std::make_pair(static_cast<int>(s->key()), 1));  // parameter mode: its dialog
  EXPECT_EQ(f->curIcon(), s->key());
  EXPECT_TRUE(f->EditFLG);
  // The running mark must be off again once the run has returned.
  EXPECT_FALSE(f->blinking);
}

TEST_F(IconOpsTest, RunAndViewOpensOnlyTheViewWhenThereIsAResult) {
  int runs = 0;
  std::vector<int> views;
  // Were this called, it would count the run and leave a result as a real run does. The test
  // expects it to stay unused.
  execution::runServices().kindRoutines[10] = [&](qelNode& n, int16_t&) {
    ++runs;
    giveResult(&n);
    return true;
  };
  iconNodeHooks().dataTableView = [&](qelNode& n, bool) { views.push_back(n.key()); };
  Module1::doubleClickRerunAndView = 1;
  qelNode* s = node(10, "Sampling");
  // The node needs an output name as well as the result in slot 1, so that there is something to
  // open the view on.
  s->myIoMatchInfo->setIOInfoOutput({"out"});
  giveResult(s);
  runcmd::iconDblClick(*f, s->key());
  EXPECT_EQ(runs, 0);
  // One entry with this node's key: the view opened once, on the stored result, and the count
  // above shows that nothing was run again.
  EXPECT_EQ(views, std::vector<int>{s->key()});
}

TEST_F(IconOpsTest, DoubleClickOnAKindWithoutActionOnlyTellsSo) {
  std::vector<std::string> commands;
  // Records the menu commands that a double click sends, in place of carrying them out.
  flowCommands().menuCommand = [&](PrjFlow&, const std::string& c, int) { commands.push_back(c); };
  qelNode* db = node(39, "DB");
  runcmd::iconDblClick(*f, db->key());
  EXPECT_EQ(messages.back(), "ダブルクリック実行可能なアイコンではありません。");
  runcmd::iconDblClick(*f, node(61, "data")->key());
  runcmd::iconDblClick(*f, node(25, "folder")->key());
  runcmd::iconDblClick(*f, node(8, "entry")->key());
  // Three double clicks give two commands, so one of these kinds sends none. The order of the list
  // is the order of the clicks.
  EXPECT_EQ(commands, (std::vector<std::string>{"mnuPrjIconDataTableView", "mnuEntryFile"}));
  // The lambda refers to the local list, so it must not stay installed after the test.
  flowCommands().menuCommand = nullptr;
}

// ---------------------------------------------------------------- parameter text

TEST_F(IconOpsTest, ParameterTextHasOneCallLinePerNodeAndTheirBlocks) {
  qelNode* a = node(10, "抽出");
  // One name has an underscore and one a space. Both characters turn into a dot in the call line,
  // giving in.a and in.b.
  a->myIoMatchInfo->setIOInfoInput({"in_a", "in b", "in_c"});
  a->myIoMatchInfo->setIOInfoOutput({"out_1"});
  // Two key lines on purpose: the first is rewritten from 7 to the node's position 1, while the
  // later key=8 has to come through unchanged.
  writeFile(a->getMyInfoFullPath(), "function=sampling\r\nkey=7\r\nrate=10\r\nkey=8\r\n");
  // Kind 31 uses fixed argument names instead of its input names. Three inputs give table, model1,
  // model2 and two give table, model. No parameter file is written for either node, hence the "not
  // set" mark and the substitute block.
  qelNode* p3 = node(31, "予測3");
  p3->myIoMatchInfo->setIOInfoInput({"t", "m1", "m2"});
  p3->myIoMatchInfo->setIOInfoOutput({});
  qelNode* p2 = node(31, "予測2");
  p2->myIoMatchInfo->setIOInfoInput({"t", "m"});
  p2->myIoMatchInfo->setIOInfoOutput({});
  qelNode* sc = node(34, "式");
  sc->myIoMatchInfo->setIOInfoInput({});
  sc->myIoMatchInfo->setIOInfoOutput({"r"});
  // A script keeps its parameters in its definition file and not in the info file. Its key=99
  // becomes 4, its place in the list.
  writeFile(sc->myNodeExpressionDefPathName(), "function=式\r\nkey=99\r\n");

  // The list counts from 1, so slot 0 is a null filler and the count of 4 leaves it out. The
  // position of a node in the list is the number in its sys_proc call and in its key line.
  const std::string text = sysproc::makeSysProcCallSpec(4, {nullptr, a, p3, p2, sc}, false, "");
  EXPECT_EQ(text,
            "sys_proc(1,in.a,in.b,in.c,?out.1); //抽出\r\n"
            "sys_proc(2,table,model1,model2); //予測3<<内容未設定>>\r\n"
            "sys_proc(3,table,model); //予測2<<内容未設定>>\r\n"
            "sys_proc(4,?r); //Script(式)\r\n"
            "##======== Parameter for Process Icon ========\r\n"
            "function=sampling\r\nkey=1\r\nrate=10\r\nkey=8\r\n"
            "##======== Parameter for Process Icon ========\r\n"
            "##" + p3->name + "\r\nfunction=" + p3->name + "\r\nkey=2\r\nicon_name=予測3\r\nmemo=" + p3->memoN() +
                "\r\n取得内容=設定されていません\r\n"
            "##======== Parameter for Process Icon ========\r\n"
            "##" + p2->name + "\r\nfunction=" + p2->name + "\r\nkey=3\r\nicon_name=予測2\r\nmemo=" + p2->memoN() +
                "\r\n取得内容=設定されていません\r\n"
            "##======== Parameter for Process Icon ========\r\n"
            "function=式\r\nkey=4\r\n");
  // The text is returned and also put on the clipboard, and both have to match byte for byte, line
  // ends included.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);
  // header only: the caption argument and no blocks
  EXPECT_EQ(sysproc::makeSysProcCallSpec(1, {nullptr, a}, true, "sub\\3"), "sys_proc(\"sub\\3\",in.a,in.b,in.c,?out.1); //抽出\r\n");
  EXPECT_EQ(sysproc::toSysProcArgName("a_b c"), "a.b.c");
}

// ---------------------------------------------------------------- selection and alignment

TEST_F(IconOpsTest, GridAlignmentSnapsToTheNearestGridPoint) {
  // The grid is 975 wide and 855 high, so the halfway points are 487.5 and 427.5. A at (500, 428)
  // lies just past both and snaps to (975, 855). B at (487, 427) lies just short of both and snaps
  // to (0, 0).
  qelNode* a = node(10, "A", 500, 428);
  qelNode* b = node(10, "B", 487, 427);
  f->EditFLG = false;
  selection::menuIconAligne(*f);
  EXPECT_EQ(f->icon(a->key())->Left(), 975);
  EXPECT_EQ(f->icon(a->key())->Top(), 855);
  EXPECT_EQ(f->icon(b->key())->Left(), 0);
  EXPECT_EQ(f->icon(b->key())->Top(), 0);
  // Snapping to the grid does not count as an edit, although the icons have moved.
  EXPECT_FALSE(f->EditFLG);
}

TEST_F(IconOpsTest, FrameSelectionSelectsTheIconsInsideIt) {
  qelNode* a = node(10, "A", 1000, 1000);
  qelNode* gone = node(10, "G", 1500, 1000);
  qelNode* b = node(10, "B", 2000, 1000);
  qelNode* c = node(10, "C", 8000, 1000);
  // Keys are not reused, so a loop over the keys meets one without an icon between a and b. The
  // selection has to step over it.
  f->unloadIcon(gone->key());  // a hole in the keys
  // nothing inside: no frame
  f->canvasMouseDown(Qt::MiddleButton, Qt::NoModifier, 20000, 20000);
  f->canvasMouseMove(Qt::MiddleButton, Qt::NoModifier, 21000, 21000);
  f->canvasMouseUp(Qt::MiddleButton, Qt::NoModifier, 21000, 21000);
  EXPECT_FALSE(f->waku.visible);
  EXPECT_EQ(selection::getNSelectedNodes(*f), 0);
  // corners in either order, bounds included: (Left + 300, Top + 400)
  f->canvasMouseDown(Qt::MiddleButton, Qt::NoModifier, 2300, 1400);
  // Dragging up and to the left gives a frame from (1300, 900) to (2300, 1400). The reference
  // points of A at (1300, 1400) and B at (2300, 1400) lie exactly on its bounds, while C at (8300,
  // 1400) is outside.
  f->canvasMouseMove(Qt::MiddleButton, Qt::NoModifier, 1300, 900);
  f->canvasMouseUp(Qt::MiddleButton, Qt::NoModifier, 1300, 900);
  EXPECT_TRUE(f->waku.visible);
  // Has to hold before the entries are read. The selected nodes are stored from index 1 and close
  // up over the unloaded icon.
  ASSERT_EQ(f->selectedCount, 2);
  EXPECT_EQ(f->selectedNodes[1], a);
  EXPECT_EQ(f->selectedNodes[2], b);
  EXPECT_TRUE(f->icon(a->key())->nodeIOInfoIsVisiable());
  EXPECT_FALSE(f->icon(c->key())->nodeIOInfoIsVisiable());
  // The left edge is the smaller x although the drag began at the larger one, and the height is
  // 1400 - 900 = 500.
  EXPECT_DOUBLE_EQ(f->waku.left, 1300);
  EXPECT_DOUBLE_EQ(f->waku.height, 500);
}

TEST_F(IconOpsTest, MovingAndLiningUpTheFrame) {
  qelNode* a = node(10, "A", 1000, 1000);
  qelNode* b = node(10, "B", 1200, 2000);
  qelNode* c = node(10, "C", 1100, 3000);
  // The frame is 1100 wide and 3000 high and holds all three reference points, the lowest being
  // C's at (1400, 3400).
  selection::finishRubberBand(*f, 900, 900, 2000, 3900);
  ASSERT_EQ(f->selectedCount, 3);
  // a column: step = (3000 − (first Top − frame Top)) / 3, then one twip more each
  selection::mnuWakuOneCol(*f);
  EXPECT_EQ(f->icon(a->key())->Top(), 1000);
  // Worked out: (3000 - (1000 - 900)) / 3 = 966.67, rounded to 967, plus 1 is 968. B therefore
  // lands at 1968 and C at 2936, and both take over the first icon's Left of 1000.
  EXPECT_EQ(f->icon(b->key())->Top(), 1000 + 967 + 1);
  EXPECT_EQ(f->icon(c->key())->Top(), 1000 + 2 * 968);
  EXPECT_EQ(f->icon(c->key())->Left(), 1000);
  // a drop that would leave the canvas on the left puts the frame at 150
  selection::finishRubberBand(*f, 900, 900, 2000, 3900);
  // The grab point is where the pointer took hold of the frame, so a drop moves the frame by the
  // drop point minus this point.
  f->frameGrabX = 1000;
  f->frameGrabY = 1000;
  // Read before the move, because the frame's own position changes with it.
  const double frameLeft = f->waku.left;
  selection::wakuLabelMove(*f, 0, 1000);
  // The drop at x = 0 asks for a shift of -1000, which would take the frame past the left edge.
  // The frame stops at 150 instead, and the icons shift by the same corrected amount, so they keep
  // their places inside it.
  EXPECT_DOUBLE_EQ(f->icon(a->key())->Left(), 1000 + (150 - frameLeft));
  EXPECT_TRUE(f->EditFLG);
  // The grab point is cleared once the drop is done, so the next drag cannot start from an old
  // one.
  EXPECT_EQ(f->frameGrabX, 0);
  // one icon dragged to the top-left corner lands at (100, 100)
  UsrIcon& ic = *f->icon(a->key());
  // PreX and PreY are the offset at which the pointer holds the icon. A drop at (0, 0) would give
  // (-50, -50), and the icon is put at the margin instead.
  ic.PreX = 50;
  ic.PreY = 50;
  selection::icon1Move(*f, ic, 0, 0);
  EXPECT_EQ(ic.Left(), 100);
  EXPECT_EQ(ic.Top(), 100);
}

TEST_F(IconOpsTest, OnlyTheFrameItselfMovesTheSelection) {
  qelNode* a = node(10, "A", 1000, 1000);
  qelNode* c = node(10, "C", 8000, 1000);
  selection::finishRubberBand(*f, 900, 900, 2000, 2000);
  ASSERT_TRUE(f->waku.visible);
  // an icon dragged with Shift while the frame shows lands nowhere
  f->setCurIcon(c->key());
  // While the frame is visible a drop that carries an icon's key is ignored. Neither that icon,
  // nor the selected one, nor the frame may move.
  f->canvasDrop(c->key(), 5000, 5000);
  EXPECT_EQ(f->icon(a->key())->Left(), 1000);
  EXPECT_EQ(f->icon(c->key())->Left(), 8000);
  EXPECT_DOUBLE_EQ(f->waku.left, 900);
  // the frame dragged from its grab point takes its icons along
  f->frameGrabX = 1000;
  f->frameGrabY = 1000;
  // Key -1 stands for the frame. The shift is 3000 - 1000 = 2000 to the right, so A goes from 1000
  // to 3000 and the frame from 900 to 2900, while C is not selected and stays.
  f->canvasDrop(-1, 3000, 1000);
  EXPECT_EQ(f->icon(a->key())->Left(), 3000);
  EXPECT_EQ(f->icon(c->key())->Left(), 8000);
  EXPECT_DOUBLE_EQ(f->waku.left, 2900);
  EXPECT_TRUE(f->waku.visible);
}

// ---------------------------------------------------------------- batch programs

TEST_F(IconOpsTest, BatchListRefusesDuplicateOrUnboundPublications) {
  qelNode* src = node(10, "S");
  writeFile(src->getMyInfoFullPath(), "function=x\r\n");
  qelNode* src2 = node(10, "S2");
  writeFile(src2->getMyInfoFullPath(), "function=x\r\n");
  qelNode* p1 = node(70, "外部公開");
  qelNode* p2 = node(70, "外部公開");
  // Each publication is placed behind a node that already has its parameter file, so the shared
  // caption is the one thing left to refuse.
  ASSERT_TRUE(f->getProject()->addAafterB(p1->key(), src->key(), true));
  ASSERT_TRUE(f->getProject()->addAafterB(p2->key(), src2->key(), true));
  int count = 0;
  std::vector<qelNode*> list;
  EXPECT_FALSE(runcmd::getBatchRunIconList(*f, count, list));
  EXPECT_EQ(messages.back(), "同一アイコン名の「外部公開」が存在しますので、バッチプログラム作成できません。");

  p2->setCaptionN("別名");
  // Count and list are handed over by reference, so they are set back before the next call to keep
  // its outcome apart from the refused one.
  count = 0;
  list.clear();
  EXPECT_TRUE(runcmd::getBatchRunIconList(*f, count, list));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(runcmd::lookUpVNode(*f, "別名"), p2);
  EXPECT_EQ(runcmd::lookUpVNode(*f, "none"), nullptr);

  // a parent without its parameters refuses the program
  qelNode* bare = node(10, "未設定");
  qelNode* p3 = node(70, "三");
  ASSERT_TRUE(f->getProject()->addAafterB(p3->key(), bare->key(), true));
  count = 0;
  // Captions are distinct by now and p3 has a parent, so the refusal comes from the parent's
  // missing parameter file.
  EXPECT_FALSE(runcmd::getBatchRunIconList(*f, count, list));
  EXPECT_EQ(messages.back(), "パラメータ指定していないアイコンがあるので、バッチプログラム作成できません。");
  // Mends the previous cause, so that the next refusal can only come from the publication without
  // a parent.
  writeFile(bare->getMyInfoFullPath(), "function=x\r\n");

  node(70, "孤立");
  count = 0;
  EXPECT_FALSE(runcmd::getBatchRunIconList(*f, count, list));
  EXPECT_EQ(messages.back(), "指定されていない「外部公開」がありますので、バッチプログラム作成できません。");
}

TEST_F(IconOpsTest, PublicationsInsideModulesShareTheCaptions) {
  qelNode* src = node(10, "S");
  writeFile(src->getMyInfoFullPath(), "function=x\r\n");
  qelNode* pub = node(70, "公開");
  ASSERT_TRUE(f->getProject()->addAafterB(pub->key(), src->key(), true));
  qelNode* mod = nullptr;
  // Creating a node of kind 58 also creates its sub-project, which is fetched from the node below.
  ASSERT_TRUE(iconcreate::makeNewIconOfKind(*f, 5000, 1000, "Module.pr0", 58, mod));
  auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*mod));
  ASSERT_NE(sub, nullptr);
  // Does for the sub-project what node() does for the main window, but without loading an icon.
  // The search for publications works on the nodes and does not need one.
  auto inSub = [&](int32_t kind, const std::string& caption) {
    qelNode* n = sub->getProject()->newNode(caption, sub->getWorkPath());
    n->capType = kind;
    n->setCaptionN(caption);
    n->setPrjFlow(sub);
    n->initEachCapType();
    return n;
  };
  qelNode* inner = inSub(10, "S2");
  writeFile(inner->getMyInfoFullPath(), "function=x\r\n");
  qelNode* innerPub = inSub(70, "公開");
  ASSERT_TRUE(sub->getProject()->addAafterB(innerPub->key(), inner->key(), true));
  int count = 0;
  std::vector<qelNode*> list;
  // The two captions clash although they sit in different projects, so captions have to be unique
  // across the window and its modules.
  EXPECT_FALSE(runcmd::getBatchRunIconList(*f, count, list));
  EXPECT_EQ(messages.back(), "同一アイコン名の「外部公開」が存在しますので、バッチプログラム作成できません。");
  innerPub->setCaptionN("内側");
  count = 0;
  list.clear();
  ASSERT_TRUE(runcmd::getBatchRunIconList(*f, count, list));
  // Must hold before the entries are read. They start at index 1, with the window's own
  // publication ahead of the one inside the module.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[1], pub);
  EXPECT_EQ(list[2], innerPub);
  // The lookup by caption also goes down into modules, which is why the captions have to be unique
  // across them.
  EXPECT_EQ(runcmd::lookUpVNode(*f, "内側"), innerPub);
}

TEST_F(IconOpsTest, AFailedBatchExportLeavesTheProjectFolderAsItWas) {
  qelNode* src = node(10, "S");
  writeFile(src->getMyInfoFullPath(), "function=x\r\n");
  qelNode* pub = node(70, "外部公開");
  ASSERT_TRUE(f->getProject()->addAafterB(pub->key(), src->key(), true));
  // Saving gives the project a folder on disk, which the export works on.
  ASSERT_TRUE(f->mnuPrjFlowSave(false));
  f->EditFLG = false;
  const std::string folder = f->getPrjPath();
  ASSERT_FALSE(folder.empty());
  // A file that the project itself knows nothing about. It would be lost if the folder were merely
  // saved anew after the failure instead of being put back.
  writeFile(folder + "/extra.txt", "kept");
  // Lists the names of all entries below the folder. They are sorted because directory iteration
  // has no fixed order. File contents are not compared.
  auto listing = [&] {
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  bool sawEmptyProject = false;
  // Looks at the folder while the export is under way and then reports failure. The extra file
  // must be out of the way at that moment, and the list holds two entries for one publication
  // because slot 0 is unused.
  iconNodeHooks().exportProject = [&](PrjFlow&, const std::string& prj, const std::string&,
                                      const std::vector<qelNode*>& l) {
    sawEmptyProject = !fs::exists(prj + "/extra.txt") && l.size() == 2;
    return false;
  };
  std::string path = root + "/out.bch";
  runcmd::mnuBatchProc(*f, path, nullptr);
  EXPECT_TRUE(sawEmptyProject);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "プロジェクトのエクスポートに失敗しました。"), messages.end());
  EXPECT_EQ(listing(), before);
  // Counts the project folders beside this one. Exactly one may remain, so the copy set aside
  // during the export has to be gone again.
  int asides = 0;
  for (auto& e : fs::directory_iterator(fs::path(folder).parent_path()))
    asides += e.path().filename().string().find(".pr0") != std::string::npos;
  EXPECT_EQ(asides, 1);
}

// ---------------------------------------------------------------- icon creation

TEST_F(IconOpsTest, IconsOfAKindRefuseForbiddenNamesAndTakeTheirPlace) {
  qelNode* nd = nullptr;
  {
    // The block limits the scripted answers to this one call, so the successful creation after it
    // runs without them.
    platform::ScriptedMsgBox box;
    box.answer(platform::vbOK);
    EXPECT_FALSE(iconcreate::makeNewIconOfKind(*f, 3000, 2000, "a&b", 70, nd));
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].text, "アイコン名に文字 \"&\" を使用することは出来ません。");
  }
  // The name is refused before anything is made, so no half-finished node is left in the project.
  EXPECT_EQ(f->getProject()->nNode(), 0);
  f->EditFLG = false;
  ASSERT_TRUE(iconcreate::makeNewIconOfKind(*f, 3000, 2000, "外部公開", 70, nd));
  ASSERT_NE(nd, nullptr);
  UsrIcon* ic = f->icon(nd->key());
  ASSERT_NE(ic, nullptr);
  // The given point is the middle of the new icon, so its corner lies half the icon's size to the
  // left and above.
  EXPECT_DOUBLE_EQ(ic->Left(), 3000 - ic->cx() / 2);
  EXPECT_DOUBLE_EQ(ic->Top(), 2000 - ic->cy() / 2);
  EXPECT_EQ(ic->Caption().toStdString(), "外部公開");
  EXPECT_TRUE(ic->renameAbleCaptionName());
  EXPECT_TRUE(f->EditFLG);
}

TEST_F(IconOpsTest, PaletteItemsMakeNodesButNotFromTheCommonArea) {
  const std::string def = root + "/NodeDefs/Exprs/calc.edf";
  writeFile(def, "function=calc\r\n");
  IconInfo common;
  common.captionN = "calc";
  common.capType = 34;
  common.iconPath = def;
  // The first part of the tree path decides: below "共通" the item is refused, while the same item
  // under "スクリプト" is accepted further down.
  common.treeFullPath = "共通\\スクリプト\\calc.edf";
  EXPECT_EQ(iconcreate::makeNewIconFromIconInfo(*f, 1000, 1000, common), nullptr);
  EXPECT_EQ(messages.back(), "共通フォルダからのアイコン導入はできません");
  EXPECT_EQ(f->getProject()->nNode(), 0);

  IconInfo item = common;
  item.treeFullPath = "スクリプト\\calc.edf";
  IconInfo* selected = &item;
  // The palette is replaced by a pointer to the selected item. Creation reads it through the first
  // hook and empties it through the second.
  iconcreate::hooks().selectedIconInfo = [&] { return selected; };
  iconcreate::hooks().clearSelectedIconInfo = [&] { selected = nullptr; };
  f->canvasMouseDown(Qt::LeftButton, Qt::NoModifier, 2000, 2000);
  // Both hooks refer to locals of this test, so they are removed as soon as the click has been
  // handled.
  iconcreate::hooks() = {};
  EXPECT_EQ(selected, nullptr);  // the palette selection is used up
  ASSERT_EQ(f->getProject()->nNode(), 1);
  qelNode* nd = f->getProject()->getNode(1);
  EXPECT_EQ(nd->capType, 34);
  // The node has its own definition file with the content of the palette's file, so the two can be
  // changed separately.
  EXPECT_EQ(platform::readTextLines(nd->myNodeExpressionDefPathName()), std::vector<std::string>{"function=calc"});
  EXPECT_NE(f->icon(1), nullptr);
}

TEST_F(IconOpsTest, PaletteItemsOfEachKindPrepareTheirNodes) {
  // Keeps the credentials file under the test root, away from a real one, before a database node
  // is created.
  platform::dbcred::setCredentialsFilePath(root + "/dbcredentials");
  IconInfo* selected = nullptr;
  iconcreate::hooks().selectedIconInfo = [&] { return selected; };
  iconcreate::hooks().clearSelectedIconInfo = [&] { selected = nullptr; };
  // Selects the item, creates from it and returns the new node, or null when the project did not
  // grow. Nodes are numbered from 1, so the newest is at nNode(). The selection must be used up
  // even when creation fails.
  auto drop = [&](IconInfo& item) -> qelNode* {
    selected = &item;
    const int before = f->getProject()->nNode();
    iconcreate::createIconFromPalette(*f, 3000, 3000);
    EXPECT_EQ(selected, nullptr);
    return f->getProject()->nNode() > before ? f->getProject()->getNode(f->getProject()->nNode()) : nullptr;
  };

  // a data folder reads its data files
  const std::string folder = root + "/データ/群";
  writeFile(folder + "/a.csv", "x\r\n1\r\n");
  writeFile(folder + "/b.txt", "x\r\n2\r\n");
  writeFile(folder + "/c.xls", "");
  IconInfo dataFolder;
  dataFolder.captionN = "群";
  dataFolder.capType = 25;
  dataFolder.iconPath = folder;
  dataFolder.iconImageName = "close";
  dataFolder.treeFullPath = "データ\\群";
  qelNode* nd = drop(dataFolder);
  ASSERT_NE(nd, nullptr);
  EXPECT_EQ(nd->capType, 25);
  // Three files lie in the folder but two are counted: a.csv and b.txt are taken and c.xls is left
  // out.
  EXPECT_EQ(nd->sizeFolder, 2);
  EXPECT_EQ(nd->pathName, folder);
  EXPECT_NE(f->icon(nd->key()), nullptr);

  // a database node reads its definition
  const std::string def = root + "/データベース/売上.odbc";
  // The first line is the data source name that the node takes over. The caption comes from the
  // item, less its ".odbc" ending.
  writeFile(def, "SalesDSN\r\n51\r\n");
  IconInfo db;
  db.captionN = "売上.odbc";
  db.capType = 51;
  db.iconPath = def;
  db.treeFullPath = "データベース\\売上.odbc";
  nd = drop(db);
  ASSERT_NE(nd, nullptr);
  EXPECT_EQ(nd->m_DBDataSourceName, "SalesDSN");
  EXPECT_EQ(nd->captionN(), "売上");
  EXPECT_EQ(f->icon(nd->key())->Caption().toStdString(), "売上");

  // an S function is named by its folder and file
  fs::create_directories(root + "/統計(S-PLUS)");
  IconInfo sfun;
  sfun.captionN = "回帰.lm";
  sfun.capType = 3;
  sfun.iconPath = root + "/統計(S-PLUS)";
  sfun.treeFullPath = "統計(S-PLUS)\\回帰\\lm";
  nd = drop(sfun);
  ASSERT_NE(nd, nullptr);
  // The name is the tree path without its first part, so "回帰\lm" remains, and the caption is the
  // last part alone.
  EXPECT_EQ(nd->name, "回帰\\lm");
  EXPECT_EQ(nd->captionN(), "lm");

  // an add-on node takes kind, caption and object from its definition
  writeFile(root + "/アドオン/変換.ado", "AddOn\r\n65\r\n-\r\n変換器\r\n-\r\nConv.clsStart\r\n");
  IconInfo addOn;
  addOn.captionN = "アドオン.変換";
  addOn.capType = 64;
  addOn.iconPath = root + "/アドオン";
  addOn.treeFullPath = "アドオン\\変換.ado";
  nd = drop(addOn);
  ASSERT_NE(nd, nullptr);
  // The definition path is put together from the add-on folder and the last part of the tree path,
  // and it is written back into the item.
  EXPECT_EQ(addOn.activeXDefPath, root + "/アドオン/変換.ado");
  // The second line of the definition wins over the item: the palette said 64 and the node becomes
  // 65. The fourth line gives the caption and the sixth the object name.
  EXPECT_EQ(nd->capType, 65);
  EXPECT_EQ(nd->captionN(), "変換器");
  EXPECT_EQ(nd->name, "Conv.clsStart");
  EXPECT_EQ(nd->myIoMatchInfo->activeX_objectName, "Conv.clsStart");
  {
    // without its definition file the user is told
    platform::ScriptedMsgBox box;
    box.answer(platform::vbOK);
    // The copy still carries the definition path found for the first add-on. The message must name
    // the new file, so the path has to be worked out again from the tree path.
    IconInfo lost = addOn;
    lost.treeFullPath = "アドオン\\消えた.ado";
    drop(lost);
    ASSERT_EQ(box.shown().size(), 1u);
    EXPECT_EQ(box.shown()[0].text, "ファイル " + root + "/アドオン/消えた.ado が存在しません");
  }

  // the text-processing add-on becomes a module holding its module output
  writeFile(root + "/アドオン/形態素.ado",
            "AddOn\r\n64\r\n-\r\n形態素\r\n-\r\nkbxAddOnPerlInterface.clsTextProcModule\r\n");
  IconInfo textProc = addOn;
  textProc.captionN = "形態素";
  textProc.treeFullPath = "アドオン\\形態素.ado";
  nd = drop(textProc);
  ASSERT_NE(nd, nullptr);
  // The definition says 64, yet the object name in its sixth line turns the node into a module of
  // kind 58.
  EXPECT_EQ(nd->capType, 58);
  auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*nd));
  ASSERT_NE(sub, nullptr);
  EXPECT_FALSE(sub->isWindowVisible());
  ASSERT_EQ(sub->getProject()->nNode(), 1);
  EXPECT_EQ(sub->getProject()->getNode(1)->capType, 57);
  // The module's window keeps a pointer to its output node, which has to be the very node that was
  // created inside.
  EXPECT_EQ(sub->output_to_outside, sub->getProject()->getNode(1));
  iconcreate::hooks() = {};
}

TEST_F(IconOpsTest, ModuleNodesGetTheirSubProjects) {
  // a module made by kind: an empty sub-project under this project's folder
  qelNode* nd = nullptr;
  ASSERT_TRUE(iconcreate::makeNewIconOfKind(*f, 3000, 3000, "Module.pr0", 58, nd));
  // The ".pr0" ending is cut from the given name before it becomes the caption.
  EXPECT_EQ(nd->captionN(), "Module");
  auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*nd));
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->getModuleNode(), nd);
  EXPECT_EQ(sub->getProjectName(), "Module");  // follows the node's caption
  EXPECT_EQ(sub->getWorkPath(), nd->myNodeModulePathName());
  // A sub-project has two places: its work path is the node's module folder, and its project path
  // is a folder of the same name below the parent's project folder.
  EXPECT_EQ(sub->getPrjPath(), f->getPrjPath() + "/" + projectfolder::fileNameOf(nd->myNodeModulePathName()));
  EXPECT_TRUE(fs::is_directory(nd->myNodeModulePathName()));
  // its module input gets the initial definition
  qelNode* in = nullptr;
  ASSERT_TRUE(iconcreate::makeNewIconOfKind(*sub, 1000, 1000, "外部からの入力", 56, in));
  std::ifstream mio(in->myNodeModuleIODefPathName(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mio), {}), "nodeType = \r\n1\r\nargs = \r\n1\r\ntable\r\n");
  // Creating the node also registers it as the input of its window, not just as a member of the
  // project.
  EXPECT_EQ(sub->input_from_outside, in);

  // a saved project dropped from the palette becomes a module with its flow
  PrjFlow* other = Module1::newPrjFlow();
  ASSERT_NE(other, nullptr);
  other->mnuPrjFlowNew();
  qelNode* oin = nullptr;
  ASSERT_TRUE(iconcreate::makeNewIconOfKind(*other, 1000, 1000, "外部からの入力", 56, oin));
  // These names are set before the save, because they have to come back from the stored project as
  // the module's own inputs and outputs.
  oin->myIoMatchInfo->setIOInfoOutput({"table"});
  qelNode* oout = nullptr;
  ASSERT_TRUE(iconcreate::makeNewIconOfKind(*other, 4000, 1000, "外部への出力", 57, oout));
  oout->myIoMatchInfo->setIOInfoInput({"result"});
  oout->myIoMatchInfo->setIOInfoOutput({"result"});
  ASSERT_TRUE(other->mnuPrjFlowSave(false));
  const std::string stored = other->getPrjPath();
  const std::string storedName = fs::path(stored).filename().string();
  IconInfo item;
  item.captionN = storedName;
  item.capType = 58;
  item.iconPath = stored;
  item.treeFullPath = "プロジェクト\\" + storedName;
  qelNode* mod = iconcreate::makeNewIconFromIconInfo(*f, 6000, 3000, item);
  ASSERT_NE(mod, nullptr);
  EXPECT_EQ(mod->capType, 58);
  auto* loaded = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*mod));
  ASSERT_NE(loaded, nullptr);
  EXPECT_FALSE(loaded->isWindowVisible());
  EXPECT_EQ(loaded->getProject()->nNode(), 2);
  EXPECT_EQ(loaded->getModuleNode(), mod);
  EXPECT_EQ(loaded->getPrjPath(), f->getPrjPath() + "/" + projectfolder::fileNameOf(mod->myNodeModulePathName()));
  // The stored project was brought into the module's own folder, so the module works on its copy.
  EXPECT_TRUE(fs::exists(mod->myNodeModulePathName() + "/projDefFile.txt"));
  // Seen from outside the direction turns round: what the inner input node puts out, "table", is
  // an input of the module, and what the inner output node hands on, "result", is its output.
  ASSERT_EQ(mod->myIoMatchInfo->m_nInput, 1);
  EXPECT_EQ(mod->myIoMatchInfo->getMyInputName(1), "table");
  ASSERT_EQ(mod->myIoMatchInfo->m_nOutput, 1);
  EXPECT_EQ(mod->myIoMatchInfo->getMyOutputName(1), "result");
}

TEST_F(IconOpsTest, ASharedServerFileBecomesADataNodeWithItsResult) {
  qelNode* nd = node(61, "x");
  f->setCurIcon(nd->key());
  // The node is reused rather than created. Its name becomes folder, dot and caption, and its path
  // points to its own result file, not to the server path passed in.
  ASSERT_TRUE(iconcreate::addIcon1(*f, "共有", "/srv/data/a.qdt", "データ", *nd, 61));
  const std::string qdt = nd->myNodeQdtPathName("table");
  EXPECT_EQ(nd->captionN(), "共有");
  EXPECT_EQ(nd->name, "データ.共有");
  EXPECT_EQ(nd->memoN(), "共有");
  EXPECT_EQ(nd->pathName, qdt);
  ASSERT_NE(nd->getMyResult(1), nullptr);
  EXPECT_EQ(f->icon(nd->key())->Caption().toStdString(), "共有");
}

TEST_F(IconOpsTest, NewTableDataHoldsAHeaderAndAnEmptyLine) {
  const std::string path = root + "/t.table.txt";
  ASSERT_TRUE(iconcreate::makeNewTableDataFile(path));
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "A\r\n\r\n");
  // The file has content beforehand, so this shows that an existing file is cut to zero length and
  // not merely left in place.
  writeFile(root + "/e.dat", "x");
  ASSERT_TRUE(iconcreate::makeEmptyFile(root + "/e.dat"));
  EXPECT_EQ(fs::file_size(root + "/e.dat"), 0u);
}

TEST_F(IconOpsTest, IconsWithFilesCopyOrMakeTheirFiles) {
  IconInfo info;
  info.captionN = "表";
  // With no source file and the ending "txt" a new table file is made, named after the node and
  // put into the work folder.
  ASSERT_TRUE(iconcreate::makeNewIconWithFile(*f, 1000, 1000, info, 61, "", "txt", nullptr));
  qelNode* table = f->getProject()->getNode(1);
  EXPECT_EQ(table->pathName, f->getWorkPath() + "/qelNode1.table.txt");
  EXPECT_EQ(platform::readTextLines(table->pathName), (std::vector<std::string>{"A", ""}));

  // a binary data file is copied into the work folder; kind 0 becomes a data folder kind
  writeFile(root + "/src.dat", "binary");
  info.captionN = "bin";
  // The copy takes the node's name but keeps the ending of its source, giving qelNode2.table.dat.
  ASSERT_TRUE(iconcreate::makeNewIconWithFile(*f, 2000, 1000, info, 0, root + "/src.dat", "", nullptr));
  qelNode* bin = f->getProject()->getNode(2);
  EXPECT_EQ(bin->pathName, f->getWorkPath() + "/qelNode2.table.dat");
  EXPECT_TRUE(fs::exists(bin->pathName));
  // a text file is used in place in stand-alone mode
  writeFile(root + "/src.csv", "a\r\n1\r\n");
  info.captionN = "csv";
  ASSERT_TRUE(iconcreate::makeNewIconWithFile(*f, 3000, 1000, info, 0, root + "/src.csv", "", nullptr));
  EXPECT_EQ(f->getProject()->getNode(3)->pathName, root + "/src.csv");

  // a given node (paste) gets an icon and no new node
  qelNode* given = f->getProject()->newNode("p", f->getWorkPath());
  given->setCaptionN("p");
  given->capType = 10;
  // Taken after the given node was added, so an unchanged count means that no second node was made
  // for it.
  const int count = f->getProject()->nNode();
  info.captionN = "p";
  ASSERT_TRUE(iconcreate::makeNewIconWithFile(*f, 4000, 1000, info, 10, "", "", given));
  EXPECT_EQ(f->getProject()->nNode(), count);
  EXPECT_NE(f->icon(given->key()), nullptr);

  // an optimisation model needs its model file
  info.captionN = "model";
  // The model file does not exist, so creation fails with a message instead of leaving an icon
  // without its model.
  EXPECT_FALSE(iconcreate::makeNewIconWithFile(*f, 5000, 1000, info, 36, root + "/none.zmd", "", nullptr));
  EXPECT_NE(messages.back().find("が存在しませんので、Sabrelモデルアイコンを作成できません。"), std::string::npos);
}

TEST_F(IconOpsTest, TheResultMarkIsReadFromTheNode) {
  qelNode* n = node(10, "S");
  n->setMemoN("メモ");
  UsrIcon& ic = *f->icon(n->key());
  // without the keep flag the comment goes back to the caption
  f->HasResult(n->key(), false, "メモ");
  EXPECT_FALSE(ic.hasResult());
  EXPECT_EQ(ic.comment().toStdString(), "S");
  giveResult(n);
  // The result is given to the node first, since the mark is taken from the node's own state and
  // not from the flag passed here.
  f->HasResult(n->key(), true, "メモ");
  EXPECT_TRUE(ic.hasResult());
  EXPECT_EQ(ic.comment().toStdString(), "メモ");
  // an empty comment keeps the one shown; a data node shows no mark
  f->HasResult(n->key(), true, "");
  EXPECT_EQ(ic.comment().toStdString(), "メモ");
  qelNode* d = node(61, "d.csv");
  // This node has a result just as the sampling node does, so the missing mark is due to its kind
  // alone.
  giveResult(d);
  f->HasResult(d->key(), true, "");
  EXPECT_FALSE(f->icon(d->key())->hasResult());
}

// ---------------------------------------------------------------- running mark

TEST_F(IconOpsTest, TheRunningMarkIsDrawnOnceAndErasedOnce) {
  qelNode* n = node(10, "S");
  auto& rs = execution::runServices();
  ASSERT_TRUE(rs.startBlink);
  // A stop without a start has to be harmless, as the mark is not on yet.
  rs.stopBlink(f, n->key());
  EXPECT_FALSE(f->blinking);
  rs.startBlink(f, n->key());
  rs.startBlink(f, 99);
  EXPECT_TRUE(f->blinking);
  // The second start, with another key, is ignored while a mark is on. The first key has to
  // survive, or the stop would not match the icon that was marked.
  EXPECT_EQ(f->blinkKey, n->key());
  // Renders the window at once, so the drawing code runs with the mark on, without waiting for the
  // event loop.
  f->grab();  // paints the mark
  rs.stopBlink(f, n->key());
  EXPECT_FALSE(f->blinking);
}

}  // namespace
