// The network window driven through its diagram offscreen: presses, drags,
// releases, double clicks and the Delete key as synthetic events, the pop-up
// commands, the selection feeding the CPT table check, the state monitors
// and the node and project dialogs answered by the test.
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <QMouseEvent>
#include <QTest>

#include "bnengine/com/CPTable.h"
#include "netmodule/toolbox/ToolboxSupport.h"
#include "netmodule/windows/Graph_Corvane.h"
#include "netmodule/windows/clsCPTGrid.h"
#include "platform/qt/FlexGrid.h"
#include "netmodule/windows/frmCPTMonitor.h"
#include "netmodule/windows/frmConnectNodesDlg.h"
#include "netmodule/windows/frmPrjWndMenu.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "netmodule/windows/frmStateMon.h"
#include "tests/netmodule/MonitorTestKit.h"

using namespace cvmodule;

namespace {

// A node's name and its centre in diagram units, which open makes equal to pixels.
struct Place {
  std::string name;
  int x, y;
};

// The message texts are compared character for character with what the window shows, including the
// full stop that only the first one has.
constexpr const char* kCycleText = "ネットワークに巡回があります。";
constexpr const char* kLinkExistsText = "指定したリンクは既に存在しています";
constexpr const char* kDeleteQuestion = "選択されたノードを全て削除しますがよろしいですか?";
constexpr const char* kTooLargeText = "リンク数または状態数が大きすぎます";

// A 400 x 300 window whose saved borders are its size, so one diagram unit
// is one pixel of the diagram.
class Interaction : public montest::MonitorFixture {
 protected:
  // The window goes first, while its project and the CPT monitor still exist. The loop runs over a
  // copy because RemoveProject shortens the manager's own list. The active project is cleared by
  // hand, since removal leaves it set.
  void TearDown() override {
    wnd_.reset();
    for (const ProjectPtr& prj : std::vector<ProjectPtr>(manager().Projects())) manager().RemoveProject(prj);
    manager().ActivePrj(nullptr);
    MonitorFixture::TearDown();
  }

  // A project of two-state nodes at their places, drawn in a shown window.
  frmProjectWnd& open(const std::vector<Place>& nodes, const std::vector<std::pair<std::string, std::string>>& links,
                      const std::string& name = "net") {
    // The network is complete before any window sees it, so the window draws from the engine and
    // no command is needed for the set-up.
    auto net = cvapi::test::newNetwork(name);
    for (const Place& p : nodes) {
      std::shared_ptr<cvapi::CNode> added;
      EXPECT_EQ(net->AddNode(p.name, 0, 0, &added), cvapi::S_OK);
      added->put_PosX(p.x);
      added->put_PosY(p.y);
    }
    for (const auto& [from, to] : links)
      EXPECT_EQ(net->ConnectNodes(cvapi::test::node(*net, from), cvapi::test::node(*net, to)), cvapi::S_OK);
    const char* borders[] = {"graph_border_min_x", "graph_border_min_y", "graph_beforezoom_border_min_x",
                             "graph_beforezoom_border_min_y"};
    // The borders have to be in the network before BuildNetwork. With 0 to 400 and 0 to 300 in a
    // window of 400 x 300, a node at (100, 100) is hit by a press at pixel (100, 100).
    for (const char* key : borders) net->put_Attribute(key, "0");
    for (const char* key : {"graph_border_max_x", "graph_beforezoom_border_max_x", "graph_width"})
      net->put_Attribute(key, "400");
    for (const char* key : {"graph_border_max_y", "graph_beforezoom_border_max_y", "graph_height"})
      net->put_Attribute(key, "300");
    // A second call within one test: the old window is dropped before its project. The project
    // must leave the manager because a new one of the same name would be refused.
    if (prj_) {
      wnd_.reset();
      manager().RemoveProject(prj_);
    }
    prj_ = openProject(net);
    wnd_ = std::make_unique<frmProjectWnd>();
    // Takes the CPT monitor as a plain pointer, null unless the test made one. A test that needs
    // the monitor has to create it before calling open.
    wnd_->Init(0, cptMonitor_.get(), nullptr);
    wnd_->setOwner(prj_);
    wnd_->resize(400, 300);
    wnd_->show();
    wnd_->BuildNetwork();
    // The flag and the command list are cleared last, so a test sees only what its own actions
    // caused.
    wnd_->initModified(false);
    commands.clear();
    return *wnd_;
  }

  // The usual three: A (100,100) -> B (300,100) -> C (100,220).
  frmProjectWnd& openChain() {
    return open({{"A", 100, 100}, {"B", 300, 100}, {"C", 100, 220}}, {{"A", "B"}, {"B", "C"}});
  }

  // Refers to the current window. After another open the result must be fetched again.
  Graph_Corvane& g() { return *wnd_->graph(); }
  cvapi::CNetwork& net() { return *prj_->Network(); }

  // The first button is the one that changed and the second set is what is held after the change.
  // Moves and last releases pass NoButton in one of the two. The event goes to the viewport, where
  // a scroll area receives its mouse input, and is handled before the call returns.
  void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at,
            Qt::KeyboardModifiers mods = {}) {
    const QPointF global = g().viewport()->mapToGlobal(at);
    QMouseEvent e(type, at, at, global, button, buttons, mods);
    QCoreApplication::sendEvent(g().viewport(), &e);
  }
  void click(QPointF at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
    send(QEvent::MouseButtonPress, button, button, at, mods);
    send(QEvent::MouseButtonRelease, button, Qt::NoButton, at, mods);
  }
  // Follows Qt's own order for a double click: press, release, double click, release.
  void doubleClick(QPointF at) {
    click(at);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, at);
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
  }
  void drag(QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton) {
    send(QEvent::MouseButtonPress, button, button, from);
    // Moves in four equal steps: from (100, 100) to (300, 100) they reach x = 150, 200, 250 and
    // 300. The last move is on the target before the button is released.
    for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, Qt::NoButton, button, from + (to - from) * i / 4.0);
    send(QEvent::MouseButtonRelease, button, Qt::NoButton, to);
  }
  // A right release on the shape (or background) there, then the entry.
  void popUp(QPointF at, const char* entry) {
    // The click decides which shape the command will act on, so it must come before the entry is
    // triggered. All three menus are then closed, whichever of them opened.
    click(at, Qt::RightButton);
    for (QMenu* m : {wnd_->menu()->PrjMenu(), wnd_->menu()->NodeMenu(), wnd_->menu()->RinkMenu()}) m->close();
    wnd_->menu()->item(entry)->trigger();
  }

  // Reads the engine, not the diagram, and keeps its order: a node added later comes last.
  std::vector<std::string> nodeNames() {
    std::vector<std::string> names;
    for (const NodePtr& n : toolbox::nodesOf(net())) names.push_back(toolbox::nameOf(*n));
    return names;
  }
  std::vector<std::string> childrenOf(const std::string& name) {
    std::shared_ptr<cvapi::CNodeCollection> children;
    cvapi::test::node(net(), name)->get_Children(&children);
    std::vector<std::string> names;
    for (const NodePtr& n : toolbox::nodesOf(*children)) names.push_back(toolbox::nameOf(*n));
    return names;
  }
  // Counts the arrows in the diagram. Together with childrenOf, which asks the engine, it shows
  // whether both agree.
  int linkShapes() {
    QStringList keys;
    g().GetLinkKeys(keys);
    return keys.size();
  }

  // Gives the node that many states.
  static void setStates(cvapi::CNode& node, int count) {
    // Starts at 2 because a new node already has two states: a count of 3 adds s2 alone, and 265
    // adds s2 to s264.
    for (int i = 2; i < count; ++i) node.AddState("s" + std::to_string(i));
  }
  // The node's criterion value as a learned network holds it.
  void setInfo(const char* node, const char* key, const char* value) {
    // The value is an attribute of the node's table, not of the node.
    std::shared_ptr<cvapi::CCPTable> table;
    cvapi::test::node(net(), node)->get_CPT(&table);
    table->put_Attribute(key, value);
  }
  // Needed once a test has changed the borders and a diagram unit is no longer a pixel.
  QPointF pixelOf(double x, double y) { return g().mapFromDiagram(x, y); }

  // Declared before the window, which holds a plain pointer to it, so it is destroyed after the
  // window.
  std::unique_ptr<frmCPTMonitor> cptMonitor_;
  ProjectPtr prj_;
  std::unique_ptr<frmProjectWnd> wnd_;
  // Lives as long as the fixture. A test that needs a certain answer puts its own responder in
  // place.
  wintest::Responder dialogs_;
};

TEST_F(Interaction, PressesSwitchTheDiagramsMouseMode) {
  openChain();
  // (100, 100) is node A, (200, 100) the middle of the arrow from A to B, and (350, 250) is free
  // background. The same button can thus start different modes depending on what lies under it.
  const struct {
    const char* what;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    QPointF at;
    int mode;
  } cases[] = {{"middle on the background pans", Qt::MiddleButton, {}, {350, 250}, 3},
               {"middle on a node draws a link", Qt::MiddleButton, {}, {100, 100}, 5},
               {"middle on a link", Qt::MiddleButton, {}, {200, 100}, 1},
               {"right with Shift zooms", Qt::RightButton, Qt::ShiftModifier, {350, 250}, 2},
               {"right with Shift and Ctrl", Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, {350, 250}, 1},
               {"right alone", Qt::RightButton, {}, {350, 250}, 1},
               {"left on the background selects by band", Qt::LeftButton, {}, {350, 250}, 4},
               {"left on a node", Qt::LeftButton, {}, {100, 100}, 1}};
  for (const auto& c : cases) {
    // Each case starts from mode 1, so an expected 1 means that the press left the mode alone.
    g().SetMouseMode(1);
    send(QEvent::MouseButtonPress, c.button, c.button, c.at, c.mods);
    EXPECT_EQ(g().MouseMode(), c.mode) << c.what;
    // A release with Shift, Ctrl or Alt is back in mode 1 and pops nothing.
    send(QEvent::MouseButtonRelease, c.button, Qt::NoButton, c.at, Qt::AltModifier);
    EXPECT_EQ(g().MouseMode(), 1) << c.what;
  }
  EXPECT_FALSE(wnd_->menu()->PrjMenu()->isVisible());
  // A link drag begun on a node and ended at once has queued nothing.
  EXPECT_TRUE(commands.empty());
}

TEST_F(Interaction, RightReleasePopsTheMenuOfTheShapeUnderIt) {
  openChain();
  frmPrjWndMenu& m = *wnd_->menu();
  const struct {
    QPointF at;
    QMenu* menu;
  } cases[] = {{{350, 250}, m.PrjMenu()}, {{300, 100}, m.NodeMenu()}, {{200, 100}, m.RinkMenu()}};
  for (const auto& c : cases) {
    click(c.at, Qt::RightButton);
    // Looks at all three menus, so a second one opening along with the right one is noticed.
    // Closing them gives the next case a clean start.
    for (QMenu* menu : {m.PrjMenu(), m.NodeMenu(), m.RinkMenu()}) {
      EXPECT_EQ(menu->isVisible(), menu == c.menu) << menu->objectName().toStdString();
      menu->close();
    }
  }
  // With Ctrl held nothing pops up.
  click({350, 250}, Qt::RightButton, Qt::ControlModifier);
  EXPECT_FALSE(m.PrjMenu()->isVisible());
}

TEST_F(Interaction, DrawnLinksAreCheckedBeforeOneArrowIsAdded) {
  openChain();
  const QPointF a{100, 100}, b{300, 100}, c{100, 220};
  // The number is the total of arrows after the drag. The cases share one window and build on each
  // other, so the link that succeeds comes last.
  const struct {
    const char* what;
    QPointF from, to;
    std::vector<std::string> boxes;
    int links;
  } cases[] = {{"existing", a, b, {kLinkExistsText}, 2},
               {"existing the other way", b, a, {kLinkExistsText}, 2},
               {"closing a cycle", c, a, {kCycleText}, 2},
               {"new", a, c, {}, 3}};
  for (const auto& k : cases) {
    // New for each case, so the expected list holds only the messages of that one drag.
    platform::ScriptedMsgBox boxes;
    drag(k.from, k.to, Qt::MiddleButton);
    EXPECT_EQ(boxes.texts(), k.boxes) << k.what;
    EXPECT_EQ(linkShapes(), k.links) << k.what;
  }
  EXPECT_EQ(childrenOf("A"), (std::vector<std::string>{"B", "C"}));
  // One command for four drags: the refused links are stopped before anything is queued.
  EXPECT_EQ(commands, std::vector<std::string>{"ConnectNodes net A C"});

  // A node linked to itself: out and back onto its own shape.
  platform::ScriptedMsgBox boxes;
  // The drag helper cannot do this, since its start and end would be the same point. The move to
  // (300, 200) leaves B before the release returns to it.
  send(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, b);
  send(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, {300, 200});
  send(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, b);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{kCycleText});
  EXPECT_EQ(boxes.shown().front().style & platform::vbExclamation, platform::vbExclamation);
  // Still the two arrows of the chain and the one from A to C.
  EXPECT_EQ(linkShapes(), 3);
}

TEST_F(Interaction, BothButtonsDraggedFromANodeDrawALink) {
  open({{"A", 100, 100}, {"B", 300, 100}}, {});
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {100, 100});
  // The right button goes down while the left is held, so the held set now has both. The moves
  // that follow carry both buttons as well.
  send(QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, {100, 100});
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, {200, 100});
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, {300, 100});
  send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, {300, 100});
  // The second release must not draw a second arrow, which the count below checks.
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {300, 100});
  EXPECT_EQ(childrenOf("A"), std::vector<std::string>{"B"});
  EXPECT_EQ(linkShapes(), 1);
}

TEST_F(Interaction, DeleteKeyAsksThenRemovesEachSelectedNodeByItsWholeName) {
  // The name with a comma stands beside nodes called a and b. If the selection were joined with
  // commas and split again, these two would be deleted and the node a,b would stay.
  const struct {
    const char* what;
    bool fixed;
    int answer;
    std::vector<std::string> left;
  } cases[] = {{"yes", false, platform::vbYes, {"a", "b"}},
               {"no", false, platform::vbNo, {"a,b", "a", "b", "c"}},
               {"structure fixed", true, platform::vbYes, {"a,b", "a", "b", "c"}}};
  for (const auto& k : cases) {
    // A global switch that outlasts the window. It is off while the network is built, set only for
    // the deletion, and put back at the end of each case.
    g_isStructureFixed = false;
    open({{"a,b", 60, 60}, {"a", 300, 60}, {"b", 300, 200}, {"c", 60, 200}}, {{"a,b", "c"}}, k.what);
    g_isStructureFixed = k.fixed;
    // A band around "a,b" and "c".
    drag({20, 20}, {120, 260});
    ASSERT_EQ(g().selectedNodeTexts(), (QStringList{"a,b", "c"})) << k.what;
    platform::ScriptedMsgBox boxes;
    // The answer is queued before the key press, because the question appears while the key is
    // being handled.
    boxes.answer(k.answer);
    QTest::keyClick(&g(), Qt::Key_Delete);
    if (k.fixed) {
      EXPECT_TRUE(boxes.shown().empty());
    } else {
      ASSERT_EQ(boxes.texts(), std::vector<std::string>{kDeleteQuestion});
      // The low three bits of the style hold the choice of buttons; the icon sits in higher bits.
      EXPECT_EQ(boxes.shown().front().style & 7, platform::vbYesNo);
    }
    // The engine and the diagram are both checked, as a removal has to reach the two of them.
    EXPECT_EQ(nodeNames(), k.left) << k.what;
    EXPECT_EQ(g().NodeCount(), int(k.left.size())) << k.what;
    g_isStructureFixed = false;
  }
}

TEST_F(Interaction, AddNodeModeAddsWherePressedInsideTheWindowOnly) {
  const struct {
    const char* what;
    // Smallest x and y, then largest x and y. With -200 to 200 the view is shifted, so x = -150
    // lies at pixel 50. With 0 to 800 it shows twice the range, so x = 600 lies at pixel 300. Such
    // points can be pressed on the screen although they lie outside the 400 x 300 of the window.
    double border[4];
    QPointF at;  // diagram units
    bool added;
  } cases[] = {{"inside", {0, 0, 400, 300}, {350, 250}, true},
               {"on a node inside", {0, 0, 400, 300}, {100, 100}, true},
               {"left of the window", {-200, -150, 200, 150}, {-150, 50}, false},
               {"above the window", {-200, -150, 200, 150}, {50, -20}, false},
               {"right of the window", {0, 0, 800, 600}, {600, 100}, false},
               {"below the window", {0, 0, 800, 600}, {200, 450}, false}};
  for (const auto& c : cases) {
    // A new chain for each case, so the count starts from three and the name Node0 is free again.
    openChain();
    wnd_->setEditMode(1);
    g().SetBorder(c.border[0], c.border[1], c.border[2], c.border[3], false);
    // The point is converted after SetBorder, since the same diagram place has another pixel under
    // each border.
    click(pixelOf(c.at.x(), c.at.y()));
    const std::vector<std::string> names = nodeNames();
    ASSERT_EQ(names.size(), c.added ? 4u : 3u) << c.what;
    // In this mode a press on a node adds another node there and does not select the one below.
    EXPECT_TRUE(wnd_->selection().empty()) << c.what;
    if (!c.added) continue;
    // This is the engine's name for the new node. It is unrelated to the diagram's key Node0,
    // which belongs to the shape of A.
    EXPECT_EQ(names.back(), "Node0");
    int32_t x = 0, y = 0;
    cvapi::test::node(net(), "Node0")->get_PosX(&x);
    cvapi::test::node(net(), "Node0")->get_PosY(&y);
    EXPECT_EQ(QPointF(x, y), c.at) << c.what;
    EXPECT_EQ(g().NodeCount(), 4);
  }
}

TEST_F(Interaction, PressOnANodeSelectsItIntoTheCptMonitorUnlessItsTableIsTooLarge) {
  // Made before open, which hands the pointer to the window.
  cptMonitor_ = std::make_unique<frmCPTMonitor>();
  // N (2 states) under P (3 states): (1 + 1 + 2) x (3 + 1) = 16 cells.
  // X (2 states) under Q and R (265 states each): 5 x 70226 cells.
  openChain();
  open({{"P", 60, 60}, {"N", 60, 200}, {"Q", 200, 60}, {"R", 340, 60}, {"X", 270, 200}},
       {{"P", "N"}, {"Q", "X"}, {"R", "X"}}, "cpt");
  // The states are added after the window was drawn, so the check has to measure the tables at the
  // time of the press.
  setStates(*cvapi::test::node(net(), "P"), 3);
  setStates(*cvapi::test::node(net(), "Q"), 265);
  setStates(*cvapi::test::node(net(), "R"), 265);

  platform::ScriptedMsgBox boxes;
  click({60, 200});
  ASSERT_EQ(wnd_->selection().size(), 1u);
  EXPECT_EQ(toolbox::nameOf(*wnd_->selection().front()), "N");
  ASSERT_EQ(cptMonitor_->grids().size(), 1u);
  // The grid is bound to the very node object that is in the selection.
  EXPECT_EQ(cptMonitor_->grids().front()->Owner(), wnd_->selection().front());
  EXPECT_TRUE(boxes.shown().empty());

  // The parents of X have 265 x 265 = 70225 combinations. The refusal also undoes the earlier
  // choice: the selection and the monitor are both empty, with nothing of N left.
  click({270, 200});
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{kTooLargeText});
  EXPECT_TRUE(wnd_->selection().empty());
  EXPECT_TRUE(cptMonitor_->grids().empty());

  // A press on a link or on the background clears the selection too.
  for (QPointF at : {QPointF(60, 130), QPointF(380, 280)}) {
    // Selects N again on each pass, so there is something for the next press to clear.
    click({60, 200});
    ASSERT_EQ(wnd_->selection().size(), 1u);
    click(at);
    EXPECT_TRUE(wnd_->selection().empty());
  }
}

TEST_F(Interaction, StateMonitorOpenedTwiceReopensAtTheNodesPlace) {
  openChain();
  popUp({100, 220}, "mnuNodeState");
  // The monitors go by the diagram's key. Keys count from zero in drawing order, so Node2 is C.
  // The QPointer turns null if the monitor is deleted.
  QPointer<frmStateMon> first = wnd_->stateMonitor(QStringLiteral("Node2"));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isVisible());
  // The monitor opens at the window's place plus the node's own, which here are the same units.
  EXPECT_EQ(first->pos(), QPoint(wnd_->posX() + 100, wnd_->posY() + 220));

  drag({100, 220}, {150, 240});  // the shape moves; the node learns it on reopening
  popUp({150, 240}, "mnuNodeState");
  // Carries out pending deleteLater calls now. The check on the first monitor accepts either a
  // deleted or a hidden one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  frmStateMon* second = wnd_->stateMonitor(QStringLiteral("Node2"));
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first.isNull() || !first->isVisible());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(second->pos(), QPoint(wnd_->posX() + 150, wnd_->posY() + 240));
  int32_t x = 0;
  cvapi::test::node(net(), "C")->get_PosX(&x);
  // Reopening has written the place of the dragged shape back to the engine's node.
  EXPECT_EQ(x, 150);

  // Zoomed in twice: the place on the screen, at most the window's size.
  g().SetBorder(0, 0, 200, 150, false);
  wnd_->ShowAllStateMonitor();
  const struct {
    const char* key;
    QPoint at;
  } places[] = {{"Node0", {200, 200}}, {"Node1", {400, 200}}, {"Node2", {300, 300}}};
  // A border of 200 x 150 in a window of 400 x 300 doubles every distance. A at (100, 100) goes to
  // (200, 200). B at (300, 100) would go to (600, 200) and is held at x = 400. C at (150, 240)
  // would go to (300, 480) and is held at y = 300.
  for (const auto& p : places) {
    ASSERT_NE(wnd_->stateMonitor(QString::fromLatin1(p.key)), nullptr) << p.key;
    EXPECT_EQ(wnd_->stateMonitor(QString::fromLatin1(p.key))->pos(), QPoint(wnd_->posX(), wnd_->posY()) + p.at)
        << p.key;
  }
}

TEST_F(Interaction, PopUpCommandsWithoutADialogDoTheirRows) {
  // Each row names all the commands in their order. Removing B reports the node first and then its
  // two arrows, and a new node lands where the right button was released.
  const struct {
    const char* entry;
    QPointF at;  // where the right button was released
    std::vector<std::string> commands;
    std::vector<std::string> nodes;
    int links;
  } rows[] = {
      {"mnuPrjWndAddNode", {350, 250}, {"AddNode net Node0 0 350 250"}, {"A", "B", "C", "Node0"}, 2},
      {"mnuNodeDelete", {300, 100}, {"RemoveNode net B", "DisconnectNodes net A B", "DisconnectNodes net B C"}, {"A", "C"}, 0},
      {"mnuRinkDelete", {200, 100}, {"DisconnectNodes net A B"}, {"A", "B", "C"}, 1},
  };
  for (const auto& r : rows) {
    openChain();
    platform::ScriptedMsgBox boxes;
    popUp(r.at, r.entry);
    // The pop-up entry deletes at once, without the question that the Delete key asks.
    EXPECT_TRUE(boxes.shown().empty()) << r.entry;
    EXPECT_EQ(commands, r.commands) << r.entry;
    EXPECT_EQ(nodeNames(), r.nodes) << r.entry;
    EXPECT_EQ(linkShapes(), r.links) << r.entry;
  }
}

TEST_F(Interaction, PopUpCommandsOnTheLayoutTheZoomAndTheUpdates) {
  const struct {
    const char* entry;
    bool moves;      // the shapes change place
    bool modified;
    const char* log;  // the update's start line, else ""
  } rows[] = {{"mnuPrjWndRepositionCircular", true, true, ""},
              {"mnuPrjWndRepositionLinear", true, true, ""},
              {"mnuPrjWndRepositionFree", true, true, ""},
              {"mnuPrjWndResetZoom", false, true, ""},
              {"mnuPrjWndUpdateCPTComplete", false, false, "開始: CPT更新"},
              {"mnuPrjWndUpdateCPTInomplete", false, false, "開始: 不完全データによるCPT更新"}};
  for (const auto& r : rows) {
    openChain();
    // Zooms in twice and shifts by 50, so the release at pixel (240, 190) below falls on diagram
    // point (170, 145). That is background, as these entries of the project menu need.
    g().SetBorder(50, 50, 250, 200, false);
    std::vector<std::pair<int, int>> before;
    for (const char* key : {"Node0", "Node1", "Node2"}) {
      // Positions are read in diagram units, so a change of zoom alone does not count as a move.
      int16_t x = 0, y = 0;
      g().GetNodePosition(key, x, y);
      before.emplace_back(x, y);
    }
    wintest::LogLines log;
    platform::ScriptedMsgBox boxes;
    popUp({240, 190}, r.entry);
    std::vector<std::pair<int, int>> after;
    for (const char* key : {"Node0", "Node1", "Node2"}) {
      int16_t x = 0, y = 0;
      g().GetNodePosition(key, x, y);
      after.emplace_back(x, y);
    }
    EXPECT_EQ(after != before, r.moves) << r.entry;
    // Resetting the zoom marks the project although no shape moves, while the two updates leave it
    // unmarked.
    EXPECT_EQ(prj_->IsModified(), r.modified) << r.entry;
    EXPECT_TRUE(boxes.shown().empty()) << r.entry;
    // Layout and zoom work directly on the window and queue no command.
    EXPECT_TRUE(commands.empty()) << r.entry;
    // Only the update rows name a log line. There it must be the sole one: no end line follows the
    // start.
    if (*r.log) {
      EXPECT_EQ(log.lines, std::vector<std::string>{r.log}) << r.entry;
    }
    if (std::string(r.entry) == "mnuPrjWndResetZoom") {
      double minX, minY, maxX, maxY;
      g().GetBorder(minX, minY, maxX, maxY, false);
      // The reset goes back to the borders that open stored in the network.
      EXPECT_EQ(std::vector<double>({minX, minY, maxX, maxY}), std::vector<double>({0, 0, 400, 300}));
    }
  }
}

TEST_F(Interaction, FailingCommandShowsItsErrorAndEndsTheHandler) {
  openChain();
  // A shape whose text names no node: its removal fails, the next is not tried.
  g().SetNodeText(QStringLiteral("Node0"), QStringLiteral("ghost"));
  g().SetMouseMode(4);
  drag({20, 20}, {390, 290});
  // The order matters: ghost is first, so its failure comes before B and C are reached.
  ASSERT_EQ(g().selectedNodeTexts(), (QStringList{"ghost", "B", "C"}));
  platform::ScriptedMsgBox boxes;
  boxes.answer(platform::vbYes);
  QTest::keyClick(&g(), Qt::Key_Delete);
  // The first box is the question and the second the error. A third would mean that the loop had
  // gone on to B.
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_NE(boxes.texts()[1], kDeleteQuestion);
  EXPECT_EQ(nodeNames(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(commands.empty());

  // A link drawn from it fails the same way, as does its state monitor.
  boxes.clear();
  drag({100, 100}, {100, 220}, Qt::MiddleButton);
  popUp({100, 100}, "mnuNodeState");
  // One error from the link and one from the state monitor.
  EXPECT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(wnd_->stateMonitor(QStringLiteral("Node0")), nullptr);
  EXPECT_EQ(childrenOf("C"), std::vector<std::string>{});
}

TEST_F(Interaction, ProjectInfoListsTheCriterionTheQualityAndEachNode) {
  openChain();
  const std::pair<const char*, const char*> values[] = {{"A", "-12.5"}, {"B", "-3"}, {"C", "-0.00001"}};
  // The key under which the value is stored decides the criterion named in the text: info_aic
  // gives AIC.
  for (const auto& [name, value] : values) setInfo(name, "info_aic", value);
  // The quality is the sum of the node values: -12.5 - 3 - 0.00001 = -15.50001. The small value is
  // printed in exponent form, as -1E-05.
  EXPECT_EQ(frmProjectWnd::projectInfo(net()),
            "情報量規準関数=AIC\r\nモデルの良さ=-15.50001\r\n\r\n[ノード毎の情報量規準値]"
            "\r\nA=-12.5\r\nB=-3\r\nC=-1E-05");
}

TEST_F(Interaction, DoubleClickOnANodeEditsItThroughItsDialog) {
  openChain();
  drag({100, 220}, {140, 240});  // the dialog shows the shape's place
  std::vector<std::string> seen;  // the dialogs opened, with their position boxes
  wintest::Responder answer([&](QDialog& d) {
    // Reads the position boxes before anything is changed. They must show (140, 240), where the
    // shape was dragged, and not the place from open.
    seen.push_back(d.objectName().toStdString() + " " + d.findChild<QLineEdit*>("txtPos0")->text().toStdString() +
                   "," + d.findChild<QLineEdit*>("txtPos1")->text().toStdString());
    d.findChild<QLineEdit*>("txtName")->setText("Renamed");
    d.findChild<QPushButton*>("OKButton")->click();
    return d.result();
  });
  std::vector<std::string> shapeTexts;  // the shape's text as each command starts
  // Records the shape's text at the start of each command, to show when the diagram is relabelled.
  const auto spy = QObject::connect(&system(), &clsSystem::OnCommandStart, [&](const CommandPtr&) {
    shapeTexts.push_back(g().NodeText(QStringLiteral("Node2")).toStdString());
  });
  doubleClick({140, 240});
  // The listener refers to a local vector, so it is removed as soon as the dialog is done.
  QObject::disconnect(spy);
  EXPECT_EQ(seen, std::vector<std::string>{"frmNodeDlg 140,240"});
  ASSERT_EQ(commands.size(), 2u);
  // rfind with position 0 tests for a prefix, so the arguments after it are left open. The first
  // command still addresses the node as C, while the second already has to use the new name.
  EXPECT_EQ(commands[0].rfind("UpdateNodeProp net C ", 0), 0u) << commands[0];
  EXPECT_EQ(commands[1].rfind("SetNodeState net Renamed", 0), 0u) << commands[1];
  // Both commands start with the old text on the shape, so it is relabelled only after the second
  // has begun.
  EXPECT_EQ(shapeTexts, (std::vector<std::string>{"C", "C"}));
  EXPECT_EQ(g().NodeText(QStringLiteral("Node2")), QStringLiteral("Renamed"));
  EXPECT_EQ(nodeNames(), (std::vector<std::string>{"A", "B", "Renamed"}));
  // The arrow belongs to the node and survives its renaming.
  EXPECT_EQ(childrenOf("B"), std::vector<std::string>{"Renamed"});

  // Cancelled: no command.  A double click on a link opens nothing.
  commands.clear();
  seen.clear();
  // The newer responder answers while the first still exists: the recorded line has no position,
  // so it came from this one.
  wintest::Responder cancel([&](QDialog& d) {
    seen.push_back(d.objectName().toStdString());
    return int(QDialog::Rejected);
  });
  // The second point is on the arrow from A to B and must open no dialog, hence a single entry in
  // seen.
  for (QPointF where : {QPointF(140, 240), QPointF(200, 100)}) doubleClick(where);
  EXPECT_EQ(seen, std::vector<std::string>{"frmNodeDlg"});
  EXPECT_TRUE(commands.empty());
}

TEST_F(Interaction, PopUpCommandsWithADialogQueueWhatItsOkGives) {
  const struct {
    const char* entry;
    QPointF at;
    const char* dialog;
    // Fills in the dialog before OK is pressed; it runs only on the confirming pass.
    std::function<void(QDialog&)> fill;
    std::vector<std::string> commands;
  } rows[] = {
      {"mnuPrjWndAddLink", {350, 250}, "frmConnectNodesDlg",
       [](QDialog& d) {
         auto& link = dynamic_cast<frmConnectNodesDlg&>(d);
         link.cmbNodes(0)->setText("A");
         link.cmbNodes(1)->setText("C");
       },
       {"ConnectNodes net A C"}},
      {"mnuPrjWndProp", {350, 250}, "frmProjectDlg",
       [](QDialog& d) { d.findChild<QLineEdit*>("txtName")->setText("renamed"); },
       {"UpdatePrjProp net renamed"}},
      {"mnuNodeProp", {300, 100}, "frmNodeDlg", [](QDialog& d) { d.findChild<QLineEdit*>("txtName")->setText("B2"); },
       {"UpdateNodeProp net B ", "SetNodeState net B2"}},
  };
  for (const auto& r : rows) {
    openChain();
    for (const char* name : {"A", "B", "C"}) setInfo(name, "info_bic", "-2");
    // Cancels first and confirms second. The cancelled pass must change nothing, so the second
    // finds the same network and an empty command list.
    for (bool confirm : {false, true}) {
      std::vector<std::string> seen;
      wintest::Responder answer([&](QDialog& d) {
        seen.push_back(d.objectName().toStdString());
        if (!confirm) return int(QDialog::Rejected);
        r.fill(d);
        d.findChild<QPushButton*>("OKButton")->click();
        return d.result();
      });
      platform::ScriptedMsgBox boxes;
      popUp(r.at, r.entry);
      EXPECT_EQ(seen, std::vector<std::string>{r.dialog}) << r.entry;
      EXPECT_TRUE(boxes.shown().empty()) << r.entry << (boxes.shown().empty() ? "" : boxes.texts()[0]);
      // The count must match before the loop indexes both lists side by side.
      ASSERT_EQ(commands.size(), confirm ? r.commands.size() : 0u) << r.entry;
      for (size_t i = 0; confirm && i < commands.size(); ++i)
        EXPECT_EQ(commands[i].rfind(r.commands[i], 0), 0u) << commands[i];
    }
  }
  // Each row opens a new network, so the title is that of the last one. The project renamed by an
  // earlier row is already gone.
  EXPECT_EQ(wnd_->windowTitle(), QStringLiteral("net"));
}

TEST_F(Interaction, DoubleClickOnTheBackgroundShowsTheProjectWithItsInformation) {
  openChain();
  const std::pair<const char*, const char*> values[] = {{"A", "-1.5"}, {"B", "-2"}, {"C", "-0.5"}};
  for (const auto& [name, value] : values) setInfo(name, "info_aic", value);
  std::string description;
  wintest::Responder answer([&](QDialog& d) {
    // Taken before OK is pressed, while the box still shows what the window put in.
    description = d.findChild<QPlainTextEdit*>("txtDesc")->toPlainText().toStdString();
    d.findChild<QLineEdit*>("txtName")->setText("renamed");
    d.findChild<QPushButton*>("OKButton")->click();
    return d.result();
  });
  doubleClick({350, 250});
  // The sum is -1.5 - 2 - 0.5 = -4. The lines end in plain line feeds here, because the text box
  // returns them that way, while projectInfo itself gives carriage returns as well.
  const std::string info =
      "情報量規準関数=AIC\nモデルの良さ=-4\n\n[ノード毎の情報量規準値]\nA=-1.5\nB=-2\nC=-0.5";
  // Only the end of the text is compared, since a description of the network may stand before the
  // information. The length is asserted first because the subtraction below is unsigned and would
  // wrap around for a shorter text.
  ASSERT_GE(description.size(), info.size()) << description;
  EXPECT_EQ(description.substr(description.size() - info.size()), info);
  EXPECT_EQ(prj_->name(), "renamed");
  // Confirming renames the project, and the window's title follows.
  EXPECT_EQ(wnd_->windowTitle(), QStringLiteral("renamed"));
}


TEST_F(Interaction, ANetworkWithoutCriterionValuesShowsTheProjectWithoutMessages) {
  // Made elsewhere: no node carries a value.  Half learned: one node does.
  const struct {
    std::vector<std::pair<const char*, const char*>> values;
    std::string info;
  } rows[] = {
      {{}, ""},
      {{{"B", "-2"}}, "情報量規準関数=BIC\nモデルの良さ=\n\n[ノード毎の情報量規準値]\nA=\nB=-2\nC="},
  };
  for (const auto& r : rows) {
    openChain();
    for (const auto& [name, value] : r.values) setInfo(name, "info_bic", value);
    std::vector<std::string> seen;
    // Differs from both expected texts, so a dialog that never opened would not pass as an empty
    // description.
    std::string description = "unset";
    wintest::Responder answer([&](QDialog& d) {
      seen.push_back(d.objectName().toStdString());
      description = d.findChild<QPlainTextEdit*>("txtDesc")->toPlainText().toStdString();
      return int(QDialog::Rejected);
    });
    platform::ScriptedMsgBox boxes;
    doubleClick({350, 250});
    EXPECT_EQ(seen, std::vector<std::string>{"frmProjectDlg"});
    // A node without a value is normal here and must not bring up an error box. If one does
    // appear, its text goes into the failure message.
    EXPECT_TRUE(boxes.shown().empty()) << (boxes.shown().empty() ? "" : boxes.texts()[0]);
    EXPECT_EQ(description, r.info);
  }
}

}  // namespace
