// The flow window's script editors, offscreen: the create commands make
// script nodes through an editor that is never shown, a node never gets two
// editors, and removing a node or closing its editor empties its slot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>

#include "tests/support/ScratchUserRoot.h"
#include "execution/RunServices.h"
#include "flow/FlowCommands.h"
#include "flow/IconNodeHooks.h"
#include "flow/NodeSpecDefineForm.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowCommands.h"
#include "flow/PrjFlowHost.h"
#include "flow/UsrIcon.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "system/FlowWindowCommands.h"
#include "system/OpenPrjFlows.h"
#include "system/SystemParameters.h"

namespace {

// QApplication keeps references to argc and argv, so both are static and outlive it. It is created
// only while qApp is null, so later tests in the same process share the one instance.
void app() {
  static int argc = 1;
  static char name[] = "flow_script_editor_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

// Counts the script editors that were ever shown.
class ShowWatch : public QObject {
 public:
  int shown = 0;
  // Installed on the application, the filter sees the events of all objects, hence the cast.
  // Returning false lets each event go on to its receiver. A form shown twice counts twice.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && dynamic_cast<NodeSpecDefineForm*>(o)) ++shown;
    return false;
  }
};

class ScriptEditorSlotsTest : public ::testing::Test {
 protected:
  // The host is installed before the window is made. The show filter comes last, so only what a
  // test itself does is counted.
  void SetUp() override {
    app();
    testsupport::freshUserRootForTest();
    nodeServices().prtMessage = [this](const std::string& m) { messages.push_back(m); };
    // A fresh object drops the routines an earlier test may have put into these process-wide
    // services.
    execution::runServices() = execution::RunServices{};
    flow::installFlowHost();
    f = Module1::newPrjFlow();
    ASSERT_NE(f, nullptr);
    f->mnuPrjFlowNew();
    qApp->installEventFilter(&watch);
  }
  void TearDown() override {
    qApp->removeEventFilter(&watch);
    // The hook captures this fixture, so it must not outlive it.
    nodeServices().prtMessage = nullptr;
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      // Set before the close call, which has to find the flag in place.
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    flushDeletes();
  }
  // deleteLater only posts an event, and these tests run no event loop to deliver it. Sending the
  // DeferredDelete events by hand, for all objects, makes the deletion happen before the next
  // check.
  static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // The valid nodes of the window's project.
  std::vector<qelNode*> nodes() const {
    std::vector<qelNode*> out;
    qelProject* pj = f->getProject();
    // Node keys run from 1 to nNode inclusive. Missing and invalid nodes are skipped, so the
    // result may be shorter than nNode, but it stays in key order.
    for (int k = 1; k <= pj->nNode(); ++k)
      if (qelNode* n = f->getQelNode(k); n && n->isValid()) out.push_back(n);
    return out;
  }
  int openEditors() const {
    int n = 0;
    const auto& table = f->scriptEditorSlots();
    // Slots are numbered from 1, and an empty one holds null. Slots 1 and 3 taken out of three
    // give 2.
    for (int i = 1; i <= table.count(); ++i) n += table.editor(i) != nullptr;
    return n;
  }
  // A new Script node made by the canvas menu's command at (x, y).
  qelNode* newScript(double x, double y) {
    // The menu command takes no coordinates, so the window must know the point before the command
    // runs.
    f->setMenuPosition(x, y);
    flowCommands().menuCommand(*f, "mnuCreateIconScript", 0);
    flushDeletes();
    // The valid node with the highest key is taken as the new one; null means the project has no
    // valid node at all.
    return nodes().empty() ? nullptr : nodes().back();
  }

  PrjFlow* f = nullptr;
  ShowWatch watch;
  std::vector<std::string> messages;
  platform::ScriptedMsgBox boxes;
};

TEST_F(ScriptEditorSlotsTest, CreateCommandsMakeTheNodeAtThePointWithoutShowingAnEditor) {
  struct Case {
    const char* command;
    int32_t kind;
    const char* name;
  } cases[] = {
      {"Script", nodekind::Script, "Script"},
      {"RScript", nodekind::RScript, "RScript"},
      {"SScript", nodekind::SScript, "SScript"},
  };
  // Each pass moves 3000 to the right, giving centres at 1500, 4500 and 7500.
  double x = 1500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const size_t before = nodes().size();
    flow::prjFlowCommands().createIcon(*f, c.command, x, 2400);
    flushDeletes();
    // The failure text is the last message the program printed. The empty test is needed because
    // back() on an empty vector is undefined.
    ASSERT_EQ(nodes().size(), before + 1) << (messages.empty() ? "" : messages.back());
    qelNode* n = nodes().back();
    EXPECT_EQ(n->capType, c.kind);
    EXPECT_EQ(n->captionN(), c.name);
    UsrIcon* ic = f->icon(n->key());
    ASSERT_NE(ic, nullptr);
    // A node's x and y are its top left corner, so half the icon's size is added. An icon 600 wide
    // centred at 1500 has x = 1200. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(n->x + ic->cx() / 2, x, 1);  // the picture's centre
    EXPECT_NEAR(n->y + ic->cy() / 2, 2400, 1);
    EXPECT_EQ(openEditors(), 0) << "the creating editor unloads itself";
    x += 3000;
  }
  EXPECT_EQ(watch.shown, 0);
  EXPECT_EQ(newScript(700, 800)->capType, nodekind::Script) << "the canvas menu's command at the menu position";
  EXPECT_EQ(watch.shown, 0);
}

TEST_F(ScriptEditorSlotsTest, ANodeGetsOneEditorHoweverOftenItIsOpened) {
  qelNode* n = newScript(1000, 1000);
  ASSERT_NE(n, nullptr);
  f->openScriptEditor(*n);
  NodeSpecDefineForm* editor = f->get_editwin_by_vnode(n);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->myParentPrj, f);
  EXPECT_EQ(editor->myParentPrj_index, 1);
  EXPECT_TRUE(editor->windowTitle().endsWith(QStringLiteral(" - スクリプト定義")));
  // again through the double click and the icon menu's "編集"
  Module1::scriptDoubleClickEdits = 1;
  flowCommands().iconDblClick(*f, n->key());
  // This setting is global, so it goes back to 0 straight after the double click.
  Module1::scriptDoubleClickEdits = 0;
  f->setCurIcon(static_cast<int16_t>(n->key()));
  flowCommands().menuCommand(*f, "mnuNodeEdit", 0);
  flushDeletes();
  EXPECT_EQ(openEditors(), 1);
  // The same pointer shows that the first editor was kept, not replaced by a new one.
  EXPECT_EQ(f->get_editwin_by_vnode(n), editor);
  EXPECT_TRUE(f->EditFLG);
}

TEST_F(ScriptEditorSlotsTest, RemovingTheNodeOrClosingTheEditorEmptiesTheSlot) {
  qelNode* a = newScript(1000, 1000);
  qelNode* b = newScript(4000, 1000);
  ASSERT_TRUE(a && b && a != b);
  f->openScriptEditor(*a);
  f->openScriptEditor(*b);
  // A QPointer turns null when its object is deleted, so the checks below can ask for that; a
  // plain pointer would dangle.
  QPointer<NodeSpecDefineForm> ea = f->get_editwin_by_vnode(a);
  QPointer<NodeSpecDefineForm> eb = f->get_editwin_by_vnode(b);
  ASSERT_TRUE(ea && eb);
  EXPECT_EQ(eb->myParentPrj_index, 2);

  // the editor closing itself (Cancel)
  ea->m_Button_Cancel_Click();
  flushDeletes();
  EXPECT_TRUE(ea.isNull());
  EXPECT_EQ(f->get_editwin_by_vnode(a), nullptr);
  f->openScriptEditor(*a);
  ASSERT_NE(f->get_editwin_by_vnode(a), nullptr);
  EXPECT_EQ(f->get_editwin_by_vnode(a)->myParentPrj_index, 1) << "the emptied slot is taken again";

  // removing the node takes its editor with it
  f->setCurIcon(static_cast<int16_t>(b->key()));
  flowCommands().deleteIcon(*f, true);
  flushDeletes();
  EXPECT_TRUE(eb.isNull());
  // The one left is the editor reopened for the first node.
  EXPECT_EQ(openEditors(), 1);
}

TEST_F(ScriptEditorSlotsTest, RenamingIsRefusedWhileTheNodesEditorIsOpen) {
  qelNode* n = newScript(1000, 1000);
  ASSERT_NE(n, nullptr);
  UsrIcon* icon = f->icon(n->key());
  auto* nameBox = icon->findChild<QWidget*>("m_Text_editIconName");
  ASSERT_NE(nameBox, nullptr);
  f->setCurIcon(n->key());
  flowCommands().menuCommand(*f, "mnuNodeEdit", 0);
  ASSERT_NE(f->get_editwin_by_vnode(n), nullptr);
  // Only the boxes raised by the rename command below are to count.
  boxes.clear();

  flowCommands().menuCommand(*f, "mnuIconNameEdit", 0);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"編集中アイコン名を変更できません"});
  // isHidden answers for the widget itself, whereas isVisible would also be false whenever a
  // parent is not shown.
  EXPECT_TRUE(nameBox->isHidden());

  f->get_editwin_by_vnode(n)->m_Button_Cancel_Click();
  flushDeletes();
  boxes.clear();
  flowCommands().menuCommand(*f, "mnuIconNameEdit", 0);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_FALSE(nameBox->isHidden()) << "the in-place name box opens once the editor is closed";
}

}  // namespace
