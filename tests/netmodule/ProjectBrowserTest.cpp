// The project browser: its tree of projects, nodes and states following the
// project manager, beliefs and evidence on the state items, double clicks
// on states turned into evidence commands, the pop-up menu of a project,
// renames, and names holding the key separator.
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "bnengine/com/Node.h"
#include "netmodule/commands/clsNodeCmds.h"
#include "netmodule/commands/clsPropertyCmds.h"
#include "netmodule/commands/clsSetNodeStateCmd.h"
#include "netmodule/windows/frmPrjBrowser.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "tests/netmodule/MonitorTestKit.h"

using namespace cvmodule;

namespace {

// Runs the browser against a project manager and command system, then reads the tree items back by
// text, role data, colour and font. Changes reach the tree through the manager, the commands and a
// project's inference signal; a double click on a state goes the other way and ends as a command
// recorded in commands. Each test opens at least one project, calls init() to attach the browser,
// and then acts. An orange background marks the highest belief, and blue bold text marks evidence.
const QColor kOrange(0xFF, 0xC0, 0x80);
const QColor kBlue(0, 0, 0xFF);

// SetUp only creates the browser; it knows no project until a test calls init(), which lets tests
// open projects both before and after that point.
class Browser : public montest::MonitorFixture {
 protected:
  void SetUp() override {
    MonitorFixture::SetUp();
    browser_ = std::make_unique<frmPrjBrowser>();
    browser_->resize(300, 400);
  }
  // Network windows go first, then the projects while the browser is still there to follow their
  // removal, and the browser before the base fixture is torn down.
  void TearDown() override {
    for (frmProjectWnd* w : windows_) delete w;
    windows_.clear();
    // RemoveProject takes entries out of the manager's list, so the loop walks a copy.
    for (const ProjectPtr& prj : std::vector<ProjectPtr>(manager().Projects())) manager().RemoveProject(prj);
    manager().ActivePrj(nullptr);
    // Members are destroyed in reverse order, windows_ before browser_. The explicit reset ends
    // the browser while the list whose address Init received still exists.
    browser_.reset();
    MonitorFixture::TearDown();
  }

  // Project name with A (a1, a2) and B (b1, b2), made the active one.
  ProjectPtr openAB(const std::string& name = "P") {
    auto net = cvapi::test::newNetwork(name);
    // Kept for setBeliefs; B is not kept, so its beliefs stay unset.
    nodeA_ = addNode(*net, "A", {"a1", "a2"});
    addNode(*net, "B", {"b1", "b2"});
    return openProject(net);
  }
  void init() {
    browser_->Init(&manager(), &windows_);
    browser_->show();
  }

  QTreeWidget& tree() { return *browser_->tree(); }
  // Returns the project item without a node name, the node item without a state name, and null
  // when a level is not found. States are matched by StateRole and not by text, because the text
  // grows to "a1: 0.3" once there is a belief.
  QTreeWidgetItem* item(const std::string& prj, const std::string& node = "", const std::string& state = "") {
    QTreeWidgetItem* found = node.empty() ? browser_->projectItem(prj) : browser_->nodeItem(prj, node);
    if (!found || state.empty()) return found;
    for (int i = 0; i < found->childCount(); ++i)
      if (found->child(i)->data(0, frmPrjBrowser::StateRole).toString().toStdString() == state) return found->child(i);
    return nullptr;
  }
  // A null parent gives an empty list, so a missing item fails the comparison instead of crashing
  // the test.
  static std::vector<std::string> texts(QTreeWidgetItem* parent) {
    std::vector<std::string> out;
    for (int i = 0; parent && i < parent->childCount(); ++i) out.push_back(parent->child(i)->text(0).toStdString());
    return out;
  }
  std::vector<std::string> roots() {
    std::vector<std::string> out;
    for (int i = 0; i < tree().topLevelItemCount(); ++i) out.push_back(tree().topLevelItem(i)->text(0).toStdString());
    return out;
  }
  // The style is checked too, because a brush with NoBrush paints nothing whatever its colour.
  static bool highlighted(QTreeWidgetItem* i) { return i->background(0).color() == kOrange && i->background(0).style() != Qt::NoBrush; }
  static bool evidence(QTreeWidgetItem* i) { return i->foreground(0).color() == kBlue && i->font(0).bold(); }

  // Selects the item and double-clicks it, as the tree reports that.
  void doubleClick(QTreeWidgetItem* i) {
    tree().setCurrentItem(i);
    // Emitting the signal needs no mouse position, so this also works on states below a collapsed
    // node.
    emit tree().itemDoubleClicked(i, 0);
  }
  void rightClick(QTreeWidgetItem* i) {
    // An item below a collapsed parent has no visible rectangle, so every ancestor is opened
    // before the click position is taken.
    for (QTreeWidgetItem* p = i->parent(); p; p = p->parent()) p->setExpanded(true);
    const QPoint at = tree().visualItemRect(i).center();
    // The event goes to the viewport, whose coordinates visualItemRect uses.
    QTest::mousePress(tree().viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(tree().viewport(), Qt::RightButton, {}, at);
  }
  // Sets the beliefs of node A by state index; openAB must have run. The tests raise OnInference
  // afterwards to bring the values into the tree.
  void setBeliefs(const std::vector<double>& beliefs) {
    for (size_t s = 0; s < beliefs.size(); ++s) nodeA_->put_Belief(static_cast<int32_t>(s), beliefs[s]);
  }

  std::unique_ptr<frmPrjBrowser> browser_;
  std::vector<frmProjectWnd*> windows_;
  NodePtr nodeA_;
};

TEST_F(Browser, ShowsEachProjectWithItsNodesAndBareStateLabels) {
  // A project open before Init and one added after it, sorted by name.
  openAB("P");
  init();
  auto other = cvapi::test::newNetwork("Alpha");
  addNode(*other, "X", {"x1", "x2"});
  openProject(other);
  EXPECT_EQ(roots(), (std::vector<std::string>{"Alpha", "P"}));

  QTreeWidgetItem* p = item("P");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->data(0, frmPrjBrowser::TagRole).toString(), QStringLiteral("PRJ"));
  EXPECT_EQ(p->data(0, frmPrjBrowser::ImageRole).toString(), QStringLiteral("prj_close16"));
  EXPECT_EQ(texts(p), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(texts(item("P", "A")), (std::vector<std::string>{"a1", "a2"}));
  EXPECT_EQ(texts(item("P", "B")), (std::vector<std::string>{"b1", "b2"}));
  QTreeWidgetItem* a1 = item("P", "A", "a1");
  EXPECT_EQ(a1->data(0, frmPrjBrowser::TagRole).toString(), QStringLiteral("STATE"));
  // The key joins project, node and state names with a single backslash, here P\A\a1.
  EXPECT_EQ(frmPrjBrowser::key(a1), QStringLiteral("P\\A\\a1"));
  EXPECT_EQ(frmPrjBrowser::key(item("P", "A")), QStringLiteral("P\\A"));
  EXPECT_FALSE(highlighted(a1));
  EXPECT_FALSE(evidence(a1));
  EXPECT_FALSE(item("P", "A")->isExpanded());

  // Nodes and projects leave with their items.
  manager().ActivePrj(manager().Project("P"));
  auto remove = std::make_shared<clsRemoveNodeCmd>();
  remove->SetArg("P", "A");
  system().AddCommand(remove);
  EXPECT_EQ(texts(item("P")), std::vector<std::string>{"B"});
  manager().RemoveProject(manager().Project("Alpha"));
  EXPECT_EQ(roots(), std::vector<std::string>{"P"});
}

TEST_F(Browser, BeliefsFollowInferenceWithTheFirstHighestHighlighted) {
  ProjectPtr prj = openAB();
  init();
  // With an empty precision 0.123456 is rounded to 0.1235, while 0.3 gets no trailing zeros.
  // Precision 2 turns 0.87655 into 0.88 and leaves the bare point in "1." and "0.". The last field
  // is the index of the highlighted state; the tie at 0.5 goes to index 0.
  const struct {
    const char* precision;
    std::vector<double> beliefs;
    std::vector<std::string> texts;
    int highest;
  } cases[] = {
      {"", {0.3, 0.7}, {"a1: 0.3", "a2: 0.7"}, 1},
      {"", {0.5, 0.5}, {"a1: 0.5", "a2: 0.5"}, 0},
      {"", {0.123456, 0.876544}, {"a1: 0.1235", "a2: 0.8765"}, 1},
      {"2", {0.12345, 0.87655}, {"a1: 0.12", "a2: 0.88"}, 1},
      {"2", {1.0, 0.0}, {"a1: 1.", "a2: 0."}, 0},
  };
  for (const auto& c : cases) {
    setPrecision(c.precision);
    // The order matters: the browser takes up the new precision first, then the beliefs are set,
    // and the signal makes it show them.
    browser_->UpdateFormat(prj);
    setBeliefs(c.beliefs);
    emit prj->OnInference();
    EXPECT_EQ(texts(item("P", "A")), c.texts) << c.precision;
    // Both states are checked, so a highlight left over from the previous row fails as well, as
    // when it moves from a2 to a1 in the second row.
    for (int s = 0; s < 2; ++s)
      EXPECT_EQ(highlighted(item("P", "A")->child(s)), s == c.highest) << c.texts[size_t(s)];
  }
  // Node B never had a belief: bare labels, nothing highlighted.
  EXPECT_EQ(texts(item("P", "B")), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_FALSE(highlighted(item("P", "B", "b1")));
}

TEST_F(Browser, DoubleClicksSetMoveAndClearTheEvidence) {
  openAB();
  init();
  // These pointers are used across all the clicks, so evidence changes have to update the items in
  // place and not rebuild them.
  QTreeWidgetItem* a1 = item("P", "A", "a1");
  QTreeWidgetItem* a2 = item("P", "A", "a2");
  doubleClick(a2);
  EXPECT_EQ(commands, std::vector<std::string>{"SetEvidence P A a2"});
  EXPECT_TRUE(evidence(a2));
  EXPECT_FALSE(evidence(a1));
  EXPECT_EQ(a1->foreground(0).color(), QColor(Qt::black));

  // Moving the evidence takes a single SetEvidence, with no UnsetEvidence before it.
  doubleClick(a1);
  EXPECT_TRUE(evidence(a1));
  EXPECT_FALSE(evidence(a2));
  // A second double click on the state that holds the evidence clears it; the command names only
  // project and node.
  doubleClick(a1);
  EXPECT_FALSE(evidence(a1));
  EXPECT_FALSE(evidence(a2));
  EXPECT_EQ(commands, (std::vector<std::string>{"SetEvidence P A a2", "SetEvidence P A a1", "UnsetEvidence P A"}));

  // Project and node items queue nothing.
  commands.clear();
  doubleClick(item("P", "A"));
  doubleClick(item("P"));
  EXPECT_TRUE(commands.empty());
}

TEST_F(Browser, NodeStateUpdateMovesTheNodeLastAndCollapsed) {
  openAB();
  init();
  // Opened first, so that the collapsed state checked below is a result of the update.
  item("P", "A")->setExpanded(true);
  auto states = std::make_shared<clsSetNodeStateCmd>();
  states->SetArg("P", "A", {"lo", "mid", "hi"});
  system().AddCommand(states);
  // A comes back behind B although its name sorts first, so node items are not ordered by name as
  // projects are.
  EXPECT_EQ(texts(item("P")), (std::vector<std::string>{"B", "A"}));
  EXPECT_FALSE(item("P", "A")->isExpanded());
  EXPECT_EQ(texts(item("P", "A")), (std::vector<std::string>{"lo", "mid", "hi"}));
}

TEST_F(Browser, RenamesReKeyOnlyTheirOwnItems) {
  // P2 begins with the old name P and has the same node and states. A rename that replaced the
  // bare prefix would turn P2\A\a1 into Q2\A\a1.
  auto second = cvapi::test::newNetwork("P2");
  addNode(*second, "A", {"a1", "a2"});
  openProject(second);
  ProjectPtr prj = openAB("P");
  init();
  auto rename = std::make_shared<clsUpdatePrjPropCmd>();
  rename->SetArg("P", "Q", "");
  system().AddCommand(rename);
  EXPECT_EQ(roots(), (std::vector<std::string>{"P2", "Q"}));
  EXPECT_EQ(item("P"), nullptr);
  ASSERT_NE(item("Q", "A", "a1"), nullptr);
  EXPECT_EQ(frmPrjBrowser::key(item("Q", "A", "a1")), QStringLiteral("Q\\A\\a1"));
  EXPECT_EQ(frmPrjBrowser::key(item("P2", "A", "a1")), QStringLiteral("P2\\A\\a1"));

  // A renamed node keeps working from its state items.
  auto node = std::make_shared<clsUpdateNodePropCmd>();
  node->SetArg("Q", "A", "A2", -1, -1, -1);
  system().AddCommand(node);
  ASSERT_NE(item("Q", "A2", "a1"), nullptr);
  EXPECT_EQ(item("Q", "A2")->text(0), QStringLiteral("A2"));
  commands.clear();
  doubleClick(item("Q", "A2", "a1"));
  // The command carries both new names, so the state item no longer refers to P or A.
  EXPECT_EQ(commands, std::vector<std::string>{"SetEvidence Q A2 a1"});
  EXPECT_TRUE(evidence(item("Q", "A2", "a1")));
}

TEST_F(Browser, NamesHoldingTheKeySeparatorWork) {
  auto net = cvapi::test::newNetwork("P\\1");
  addNode(*net, "x\\y", {"s\\1", "s2"});
  // State y\s\1 of node x and state s\1 of node x\y both join to the key P\1\x\y\s\1, so splitting
  // or comparing keys cannot tell them apart.
  addNode(*net, "x", {"y\\s\\1", "t"});
  ProjectPtr prj = openProject(net);
  auto* wnd = new frmProjectWnd;
  wnd->Init(0, nullptr, nullptr);
  wnd->setOwner(prj);
  wnd->BuildNetwork();
  // The window joins the list before init() and is deleted through it in TearDown.
  windows_.push_back(wnd);
  init();
  EXPECT_EQ(texts(item("P\\1", "x\\y")), (std::vector<std::string>{"s\\1", "s2"}));
  EXPECT_EQ(texts(item("P\\1", "x")), (std::vector<std::string>{"y\\s\\1", "t"}));

  doubleClick(item("P\\1", "x\\y", "s\\1"));
  EXPECT_EQ(commands, std::vector<std::string>{"SetEvidence P\\1 x\\y s\\1"});
  EXPECT_TRUE(evidence(item("P\\1", "x\\y", "s\\1")));
  // The state with the same joined key must stay unmarked.
  EXPECT_FALSE(evidence(item("P\\1", "x", "y\\s\\1")));

  // A click on the node selects it in its project's network window.
  QTreeWidgetItem* node = item("P\\1", "x\\y");
  tree().setCurrentItem(node);
  emit tree().itemClicked(node, 0);
  ASSERT_EQ(wnd->selection().size(), 1u);
  EXPECT_EQ(wnd->selection()[0].get(), cvapi::test::node(*prj->Network(), "x\\y").get());
}

TEST_F(Browser, OnlyAProjectItemOpensThePopUpMenu) {
  openAB();
  init();
  for (QTreeWidgetItem* i : {item("P", "A"), item("P", "A", "a1")}) {
    rightClick(i);
    EXPECT_FALSE(browser_->menu()->isVisible()) << i->text(0).toStdString();
  }
  // The right clicks above opened the project to reach its children; it is closed again so that
  // the expand action starts from a collapsed tree.
  item("P")->setExpanded(false);
  rightClick(item("P"));
  EXPECT_TRUE(browser_->menu()->isVisible());
  browser_->menu()->close();

  QAction* expand = browser_->menu()->findChild<QAction*>(QStringLiteral("mnuPrjExpandAll"));
  QAction* reduce = browser_->menu()->findChild<QAction*>(QStringLiteral("mnuPrjReduceAll"));
  ASSERT_TRUE(expand && reduce);
  EXPECT_EQ(expand->text(), QStringLiteral("すべて展開"));
  EXPECT_EQ(reduce->text(), QStringLiteral("すべて縮小"));
  // Triggered directly after the menu is closed. The action opens the nodes as well as the
  // project, and the project's image follows its expansion.
  expand->trigger();
  EXPECT_TRUE(item("P")->isExpanded());
  EXPECT_TRUE(item("P", "A")->isExpanded());
  EXPECT_TRUE(item("P", "B")->isExpanded());
  EXPECT_EQ(item("P")->data(0, frmPrjBrowser::ImageRole).toString(), QStringLiteral("prj_open16"));
  reduce->trigger();
  EXPECT_FALSE(item("P")->isExpanded());
  EXPECT_FALSE(item("P", "A")->isExpanded());
  EXPECT_EQ(item("P")->data(0, frmPrjBrowser::ImageRole).toString(), QStringLiteral("prj_close16"));
}

TEST_F(Browser, ClosingOnlyHidesTheWindow) {
  openAB();
  init();
  EXPECT_TRUE(browser_->isVisible());
  // close() returns false because the window refuses the close event, yet it is hidden afterwards.
  EXPECT_FALSE(browser_->close());
  EXPECT_FALSE(browser_->isVisible());
  // Still following the manager.
  auto net = cvapi::test::newNetwork("Later");
  openProject(net);
  // The item is found although the project was opened while the window was hidden.
  EXPECT_NE(item("Later"), nullptr);
}

}  // namespace
