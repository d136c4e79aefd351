// The network window: drawing a project with and without a saved layout,
// the layout attributes through a saved file, the look settings, the
// project's events, rearranging, the CPT updates and the window's life.
#include <QAction>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QFontDatabase>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <cmath>
#include <filesystem>

#include "bnengine/com/CPTable.h"
#include "model/InfoReaderAutomation.h"
#include "netmodule/commands/clsNodeCmds.h"
#include "netmodule/commands/clsProjectFileCmds.h"
#include "netmodule/settings/INIFileManager.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "netmodule/windows/GraphItems.h"
#include "netmodule/windows/ProjectWndLook.h"
#include "netmodule/windows/Graph_Corvane.h"
#include "netmodule/windows/frmMain.h"
#include "netmodule/windows/frmPrjWndMenu.h"
#include "netmodule/windows/frmProjectWnd.h"
#include "platform/Profile.h"
#include "tests/bnengine/learning/LearningTestSupport.h"
#include "tests/netmodule/WindowsTestKit.h"

using namespace cvmodule;
namespace fs = std::filesystem;

namespace {

// The order matters: indexes 0 to 3 are the borders GetBorder gives for false, 4 to 7 those for
// true, then width and height. The value lists in BordersWithoutExtentCountAsMissing are written
// to the file index by index in this same order.
constexpr const char* kAttributeKeys[10] = {
    "graph_border_min_x",           "graph_border_min_y",           "graph_border_max_x",
    "graph_border_max_y",           "graph_beforezoom_border_min_x", "graph_beforezoom_border_min_y",
    "graph_beforezoom_border_max_x", "graph_beforezoom_border_max_y", "graph_width",
    "graph_height"};

// Borders pass through attribute text on their way to a file and back, so equality allows a
// difference of up to 1e-6 in each value.
struct Borders {
  double v[8] = {};
  bool operator==(const Borders& o) const {
    for (int i = 0; i < 8; ++i)
      if (std::abs(v[i] - o.v[i]) > 1e-6) return false;
    return true;
  }
};

// Slots 0 to 3 take the current borders and 4 to 7 the ones before zooming, each as min x, min y,
// max x, max y, so v lines up with the first eight entries of kAttributeKeys.
Borders bordersOf(const Graph_Corvane& g) {
  Borders b;
  g.GetBorder(b.v[0], b.v[1], b.v[2], b.v[3], false);
  g.GetBorder(b.v[4], b.v[5], b.v[6], b.v[7], true);
  return b;
}

// NodeKeyAt counts from 1 while the vector counts from 0. In a freshly drawn project the place of
// "Node3" is therefore at index 3, which the tests use to pair shapes with nodes.
std::vector<std::pair<int, int>> positionsOf(const Graph_Corvane& g) {
  std::vector<std::pair<int, int>> out;
  for (int i = 1; i <= g.NodeCount(); ++i) {
    int16_t x = 0, y = 0;
    g.GetNodePosition(g.NodeKeyAt(i), x, y);
    out.emplace_back(x, y);
  }
  return out;
}

// The status of get_Attribute is dropped; the layout test takes an empty result to mean that the
// attribute was not stored.
std::string attributeOf(const NetworkPtr& net, const char* key) {
  std::string value;
  net->get_Attribute(key, &value);
  return value;
}

}  // namespace

// Colour settings are decimal numbers with red in the lowest byte. 16777088 is 0xFFFF80: red 80,
// green FF, blue FF, hence #80FFFF. 12648447 is 0xC0FFFF and gives #FFFFC0. Blanks around the
// number are accepted; an empty, named or comma-separated value gives no colour.
TEST(ProjectWindowLook, ColoursAreBlueGreenRedAndJapaneseFacesFallBack) {
  // This test has no fixture, and the font database can only be queried once a GUI application
  // exists.
  wintest::app();
  const struct {
    const char* value;
    const char* colour;  // "" for none
  } colours[] = {{"16777088", "#80FFFF"}, {"12648447", "#FFFFC0"}, {"255", "#FF0000"},
                 {" 65280 ", "#00FF00"}, {"", ""},              {"blue", ""}, {"12,5", ""}};
  for (const auto& c : colours) {
    const auto got = colorFromSetting(c.value);
    EXPECT_EQ(got ? got->name().toUpper().toStdString() : "", c.colour) << c.value;
  }

  // The setting's fields are bold, italic, face and size. A Japanese face that is not installed
  // must be replaced by an installed family that covers Japanese, with the style and size kept, so
  // the machine running this needs at least one such font.
  const QFont japanese = fontFromSetting("True,False,ＭＳ Ｐゴシック,9");
  EXPECT_TRUE(QFontDatabase::hasFamily(japanese.family())) << japanese.family().toStdString();
  EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Japanese).contains(japanese.family()));
  EXPECT_TRUE(japanese.bold());
  EXPECT_FALSE(japanese.italic());
  EXPECT_EQ(japanese.pointSizeF(), 9.0);
  // An installed face is kept.
  const QString installed = QFontDatabase::families().first();
  EXPECT_EQ(fontFromSetting("False,True," + installed.toStdString() + ",12").family(), installed);
}

class ProjectWindow : public wintest::WindowsFixture {
 protected:
  // The windows go first because they still refer to their projects. The project list is copied
  // before the loop since RemoveProject changes the list being walked, and the base fixture is
  // torn down last, after nothing uses the manager any more.
  void TearDown() override {
    windows_.clear();
    for (const ProjectPtr& prj : std::vector<ProjectPtr>(manager().Projects())) manager().RemoveProject(prj);
    manager().ActivePrj(nullptr);
    WindowsFixture::TearDown();
  }

  // Opens the network file as a project through the command queue.
  ProjectPtr load(const std::string& file) {
    // The command has run by the time AddCommand returns, so the new project is the last in the
    // manager's list. Its modified flag is cleared to give each test a known start.
    auto cmd = std::make_shared<clsLoadProjectCmd>();
    cmd->SetArg(file, 0);
    system().AddCommand(cmd);
    ProjectPtr prj = manager().Projects().back();
    prj->IsModified(false);
    return prj;
  }

  // A window drawing the project as the main window makes it.
  frmProjectWnd& open(const ProjectPtr& prj, frmMain* frame = nullptr, bool markUnmodified = true) {
    // The owner must be set before BuildNetwork, which draws that owner's network. Pass
    // markUnmodified as false to see whether the drawing itself marked the project. The returned
    // reference stays valid while windows_ grows, because the vector holds pointers, and ends with
    // windows_.clear().
    auto wnd = std::make_unique<frmProjectWnd>();
    wnd->Init(0, nullptr, frame);
    wnd->setOwner(prj);
    wnd->resize(640, 480);
    wnd->BuildNetwork();
    if (markUnmodified) wnd->initModified(false);
    windows_.push_back(std::move(wnd));
    return *windows_.back();
  }

  // A leads to B, C and D in a row, and E hangs from A as a second branch. The nodes get the keys
  // Node0 to Node4 in this order. The network is called "chain" whatever the file name, and
  // commands address it by that name.
  std::string chain(const std::string& file = "chain.xml") {
    return saveNetwork(file, "chain", {"A", "B", "C", "D", "E"}, {{"A", "B"}, {"B", "C"}, {"C", "D"}, {"A", "E"}});
  }

  void queue(const CommandPtr& cmd) { system().AddCommand(cmd); }

  // Owns the windows made by open(). Tests that delete a frame clear this first, so that no window
  // outlives the frame it was given.
  std::vector<std::unique_ptr<frmProjectWnd>> windows_;
  wintest::Responder dialogs_;
};

TEST_F(ProjectWindow, NetworkWithoutLayoutIsDrawnInLayersAndStaysUnmodified) {
  const ProjectPtr prj = load(chain());
  frmProjectWnd& wnd = open(prj);
  Graph_Corvane& g = *wnd.graph();
  ASSERT_EQ(g.NodeCount(), 5);
  // Positions count from 1 but key numbers from 0: NodeKeyAt(1) is "Node0".
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(g.NodeKeyAt(i).toStdString(), "Node" + std::to_string(i - 1));
  EXPECT_EQ(g.NodeText(QStringLiteral("Node3")).toStdString(), "D");
  QStringList links;
  g.GetLinkKeys(links);
  EXPECT_EQ(links.size(), 4);

  // No places in the file: the hierarchical layout puts every child below
  // its parent, and no two shapes overlap.
  const auto positions = positionsOf(g);
  for (const QString& link : links) {
    // mid(4) cuts off "Node", so "Node3" becomes 3 and indexes positions directly. Diagram y grows
    // downwards, so a child below its parent has the larger y.
    const int from = g.LinkFromKey(link).mid(4).toInt(), to = g.LinkToKey(link).mid(4).toInt();
    EXPECT_GT(positions[size_t(to)].second, positions[size_t(from)].second) << from << " -> " << to;
  }
  for (int i = 1; i <= 5; ++i)
    for (int j = i + 1; j <= 5; ++j)
      EXPECT_FALSE(g.NodeRect(g.NodeKeyAt(i)).intersects(g.NodeRect(g.NodeKeyAt(j)))) << i << " " << j;
  // Arranging the nodes during the drawing marks the project, as the border test below shows;
  // initModified(false) in open() has to clear both the project's flag and the diagram's.
  EXPECT_FALSE(prj->IsModified());
  EXPECT_FALSE(g.IsChanged());
}

// The file holds node places but no border attributes, so the window must keep the places and work
// out the visible area from them.
TEST_F(ProjectWindow, NetworkPlacedElsewhereKeepsItsPlacesOnTheWholeCanvas) {
  auto net = cvapi::test::loadNetwork(chain("placed.xml"));
  const std::pair<int, int> places[] = {{100, 50}, {400, 50}, {400, 300}, {900, 300}, {100, 300}};
  for (int i = 0; i < 5; ++i) {
    auto node = cvapi::test::node(*net, std::string(1, char('A' + i)));
    node->put_PosX(places[i].first);
    node->put_PosY(places[i].second);
  }
  // This overwrites the file chain() wrote, so the project loaded next sees the places just set on
  // the nodes.
  ASSERT_EQ(net->SaveToFile(0, automation::Variant(dir_ + "/placed.xml")), cvapi::S_OK);
  frmProjectWnd& wnd = open(load(dir_ + "/placed.xml"));
  // The viewport has its final size only after the window is shown and the pending events are
  // handled; measuring earlier would use a stale canvas.
  wnd.show();
  QApplication::processEvents();
  Graph_Corvane& g = *wnd.graph();
  const auto positions = positionsOf(g);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(positions[size_t(i)], places[i]) << i;
  // The drawing is scaled onto the canvas: its widest extent reaches across.
  const QRectF canvas(QPointF(0, 0), QSizeF(g.viewport()->size()));
  // Node0 at x 100 and Node3 at x 900 are the horizontal extremes, so their outer edges span the
  // whole drawing. It has to cover at least 80 percent of the canvas width, with two pixels of
  // slack at the right edge.
  const QPointF left = g.mapFromDiagram(g.NodeRect("Node0").left(), 0);
  const QPointF right = g.mapFromDiagram(g.NodeRect("Node3").right(), 0);
  EXPECT_GE(right.x() - left.x(), 0.8 * canvas.width());
  EXPECT_LE(right.x(), canvas.right() + 2);
}

TEST_F(ProjectWindow, LayoutTravelsThroughTheSavedFile) {
  const ProjectPtr prj = load(chain());
  frmProjectWnd& wnd = open(prj);
  // Arranging marks the project, so the flag is cleared afterwards. Only then does the check below
  // tell whether saveAllProperty sets it.
  wnd.ReposLinear();
  wnd.initModified(false);
  wnd.saveAllProperty();
  // No edit of the diagram: saving leaves the flag alone.
  EXPECT_FALSE(prj->IsModified());
  for (const char* key : kAttributeKeys) EXPECT_NE(attributeOf(prj->Network(), key), "") << key;
  // 640 is the width open() gives the window.
  EXPECT_EQ(attributeOf(prj->Network(), "graph_width"), "640");
  const auto positions = positionsOf(*wnd.graph());
  // saveAllProperty also writes each shape's place back to its network node. Index i stands for
  // the same node on both sides: shape "Node0" is A, "Node1" is B, and so on.
  for (size_t i = 0; i < positions.size(); ++i) {
    auto node = cvapi::test::node(*prj->Network(), std::string(1, char('A' + i)));
    int32_t x = 0, y = 0;
    node->get_PosX(&x);
    node->get_PosY(&y);
    EXPECT_EQ(std::make_pair(int(x), int(y)), positions[i]) << i;
  }
  const Borders borders = bordersOf(*wnd.graph());

  const std::string saved = dir_ + "/saved.xml";
  ASSERT_EQ(prj->Network()->SaveToFile(0, automation::Variant(saved)), cvapi::S_OK);
  // The saved copy carries the same network name, so the first project is removed before the copy
  // is loaded.
  manager().RemoveProject(prj);
  const ProjectPtr again = load(saved);
  // The flag is left as the drawing set it; clearing it here would hide a rearrangement.
  frmProjectWnd& reopened = open(again, nullptr, false);
  // Restored borders draw without rearranging: nothing changed.
  EXPECT_FALSE(again->IsModified());
  EXPECT_EQ(bordersOf(*reopened.graph()), borders);
  EXPECT_EQ(positionsOf(*reopened.graph()), positions);
}

// A border group needs a numeric, non-zero extent in both directions. The cases fail by being all
// zero, by min x equal to max x (-50), by min y equal to max y (-40) in the second group, and by a
// non-numeric max y. The last case is restored although its width and height are unusable, so
// those two do not decide.
TEST_F(ProjectWindow, BordersWithoutExtentCountAsMissing) {
  const struct {
    std::vector<std::string> values;  // eight borders, width, height
    bool restored;
  } cases[] = {
      {{"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}, false},
      {{"-50", "-40", "-50", "300", "-50", "-40", "700", "300", "600", "400"}, false},
      {{"-50", "-40", "700", "300", "-50", "-40", "700", "-40", "600", "400"}, false},
      {{"-50", "40", "700", "x", "-50", "-40", "700", "300", "600", "400"}, false},
      {{"-50", "-40", "700", "300", "-50.5", "-40", "700", "300", "abc", ""}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string file = "net" + std::to_string(n++) + ".xml";
    auto net = cvapi::test::loadNetwork(chain(file));
    for (int i = 0; i < 10; ++i) net->put_Attribute(kAttributeKeys[i], c.values[i]);
    ASSERT_EQ(net->SaveToFile(0, automation::Variant(dir_ + "/" + file)), cvapi::S_OK);
    const ProjectPtr prj = load(dir_ + "/" + file);
    // The project's flag is the evidence here, so open() must not clear it.
    frmProjectWnd& wnd = open(prj, nullptr, false);
    // Without a layout the window arranges the nodes, which marks the project.
    EXPECT_EQ(prj->IsModified(), !c.restored) << file;
    if (c.restored) {
      Borders expected;
      // The fraction in -50.5 shows that borders are restored as real numbers, not cut to whole
      // ones.
      const double v[8] = {-50, -40, 700, 300, -50.5, -40, 700, 300};
      std::copy(v, v + 8, expected.v);
      EXPECT_EQ(bordersOf(*wnd.graph()), expected) << file;
    }
    manager().RemoveProject(prj);
  }
}

TEST_F(ProjectWindow, QueuedEditsFollowInTheDiagram) {
  const ProjectPtr prj = load(chain());
  frmProjectWnd& wnd = open(prj);
  Graph_Corvane& g = *wnd.graph();
  // Counts afresh on each call, so it can be used after every queued command.
  const auto linkCount = [&] {
    QStringList keys;
    g.GetLinkKeys(keys);
    return keys.size();
  };

  auto add = std::make_shared<clsAddNodeCmd>();
  add->SetArg("chain", "F", 0, 30, 40);
  queue(add);
  // The diagram is read right after queueing: the window has handled the project's event before
  // AddCommand returns.
  ASSERT_EQ(g.NodeCount(), 6);
  EXPECT_EQ(g.NodeText(QStringLiteral("Node5")).toStdString(), "F");
  EXPECT_EQ(wnd.findNodeKey("F").toStdString(), "Node5");

  // Link counts through this test: 4 at the start, 5 after joining E to F, 4 after parting A from
  // B, and 3 once B is removed. C to D, A to E and E to F remain.
  auto connect = std::make_shared<clsConnectNodesCmd>();
  connect->SetArg("chain", "E", "F");
  queue(connect);
  EXPECT_EQ(linkCount(), 5);
  QStringList keys;
  g.GetLinkKeys(keys);
  bool found = false;
  for (const QString& k : keys)
    found |= g.LinkFromKey(k) == QStringLiteral("Node4") && g.LinkToKey(k) == QStringLiteral("Node5");
  EXPECT_TRUE(found);

  auto disconnect = std::make_shared<clsDisconnectNodesCmd>();
  disconnect->SetArg("chain", "A", "B");
  queue(disconnect);
  EXPECT_EQ(linkCount(), 4);

  // Removing B takes its remaining link (B to C) with it.
  auto remove = std::make_shared<clsRemoveNodeCmd>();
  remove->SetArg("chain", "B");
  queue(remove);
  EXPECT_EQ(g.NodeCount(), 5);
  EXPECT_EQ(wnd.findNodeKey("B"), QString());
  EXPECT_EQ(linkCount(), 3);
  // Keys are never reused.
  auto another = std::make_shared<clsAddNodeCmd>();
  another->SetArg("chain", "G", 0, 0, 0);
  queue(another);
  // Node1 became free when B was removed, yet G gets the next number after F's Node5. A key held
  // from earlier can thus not come to mean another node.
  EXPECT_EQ(wnd.findNodeKey("G").toStdString(), "Node6");
}

// Only the shape's text changes here; the network's node is still called C. findNodeKey searches
// the shapes' texts, so it follows the new name, while getNodeByKey finds no network node for that
// shape and gives null.
TEST_F(ProjectWindow, RenamedShapeIsFoundByItsNewName) {
  const ProjectPtr prj = load(chain());
  frmProjectWnd& wnd = open(prj);
  EXPECT_EQ(wnd.findNodeKey("C").toStdString(), "Node2");
  wnd.graph()->SetNodeText(QStringLiteral("Node2"), QStringLiteral("Renamed"));
  EXPECT_EQ(wnd.findNodeKey("C"), QString());
  EXPECT_EQ(wnd.findNodeKey("Renamed").toStdString(), "Node2");
  EXPECT_EQ(wnd.getNodeByKey(QStringLiteral("Node2")), nullptr);
}

TEST_F(ProjectWindow, HierarchicalArrangementRefusesACycle) {
  // No file holds a cycle: the link closing it is made on the loaded network.
  const ProjectPtr prj = load(saveNetwork("cyclic.xml", "cyc", {"A", "B", "C"}, {{"A", "B"}, {"B", "C"}}));
  closeCycle(prj, "C", "A");
  frmProjectWnd& wnd = open(prj);
  // Positions are taken and the message box is scripted only after open(), so what follows
  // measures ReposLinear alone and nothing from the first drawing.
  const auto before = positionsOf(*wnd.graph());
  platform::ScriptedMsgBox boxes;
  wnd.ReposLinear();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"ネットワークに巡回があります。"});
  EXPECT_EQ(positionsOf(*wnd.graph()), before);
  EXPECT_FALSE(prj->IsModified());

  // Every other arrangement marks the project.
  const struct {
    const char* name;
    void (frmProjectWnd::*arrange)();
  } others[] = {{"circular", &frmProjectWnd::ReposCircular}, {"free", &frmProjectWnd::ReposFree}};
  for (const auto& o : others) {
    // The flag is cleared before each arrangement, so that each one has to set it itself.
    prj->IsModified(false);
    (wnd.*o.arrange)();
    EXPECT_TRUE(prj->IsModified()) << o.name;
  }
  const ProjectPtr acyclic = load(chain());
  frmProjectWnd& other = open(acyclic);
  other.ReposLinear();
  EXPECT_TRUE(acyclic->IsModified());
  // Still the one message from the cycle: arranging the acyclic network added none.
  EXPECT_EQ(boxes.texts().size(), 1u);
}

TEST_F(ProjectWindow, BackgroundColourComesFromTheSettings) {
  const std::string ini = dir_ + "/home/CVModule.ini";
  // A new settings file holds 16777088, blue-green-red: #80FFFF.
  saveProjectDefaults(ini);
  // GetValue takes the key first and then the section, the reverse of setIniValue below.
  EXPECT_EQ(modSingleton::getProperty().GetValue("bgcolor", "prjwnd"), "16777088");
  const ProjectPtr prj = load(chain());
  frmProjectWnd& wnd = open(prj);
  // The pixel at (2, 2) lies in the corner of the canvas, away from the shapes, and so shows the
  // background. The window is shown first so that the viewport is laid out for the grab.
  const auto corner = [&] {
    wnd.show();
    const QImage image = wnd.graph()->viewport()->grab().toImage();
    return image.pixelColor(2, 2).name().toUpper().toStdString();
  };
  EXPECT_EQ(corner(), "#80FFFF");

  // Changes of other sections leave the diagram alone; a missing or
  // non-numeric colour changes nothing.
  const struct {
    const char* section;
    const char* value;
    const char* colour;
  } cases[] = {{"misc", "255", "#80FFFF"},
               {"prjwnd", "255", "#FF0000"},
               {"prjwnd", "", "#FF0000"},
               {"prjwnd", "blue", "#FF0000"},
               {"prjwnd", "16711680", "#0000FF"}};
  // The cases run on one window and build on each other. The first stores 255 but announces
  // another section, so the old colour stays; the empty and "blue" values keep the red set before
  // them. 16711680 is 0xFF0000, with the top byte being blue, hence #0000FF.
  for (const auto& c : cases) {
    INIFileManager::setIniValue(ini, "prjwnd", "bgcolor", automation::Variant(std::string(c.value)));
    // Writing the file directly tells nobody, so the change signal is sent by hand with the
    // section under test.
    emit modSingleton::getProperty().OnPropertyChange(QString::fromLatin1(c.section));
    EXPECT_EQ(corner(), c.colour) << c.section << " " << c.value;
  }
}

TEST_F(ProjectWindow, NodeSettingsApplyOnTheirSectionOnly) {
  const std::string ini = dir_ + "/home/CVModule.ini";
  saveProjectDefaults(ini);
  const ProjectPtr prj = load(chain());
  frmProjectWnd& wnd = open(prj);
  wnd.show();
  Graph_Corvane& g = *wnd.graph();
  // rx and ry are half axes, so doubling them gives the width and height that the "size" setting
  // states. Without any node item the pair is zero and the comparison fails.
  const auto shape = [&] {
    for (QGraphicsItem* item : g.scene()->items())
      if (item->type() == diagram::NodeItem::Type) {
        auto* node = static_cast<diagram::NodeItem*>(item);
        return std::make_pair(node->rx() * 2, node->ry() * 2);
      }
    return std::make_pair(0.0, 0.0);
  };
  // Inside the first node's ellipse, left of its text.
  const auto fill = [&] {
    int16_t x = 0, y = 0;
    g.GetNodePosition(QStringLiteral("Node0"), x, y);
    // The centre is covered by the text. A shift of 0.4 of the width lands at 80 percent of the
    // half axis: 32 of 40 for a node 80 wide, still inside the ellipse. Using the current shape
    // keeps the point inside after a resize.
    const QPointF at = g.mapFromDiagram(x - shape().first * 0.4, y);
    return g.viewport()->grab().toImage().pixelColor(at.toPoint()).name().toUpper().toStdString();
  };
  // The new file's "80,40" and 12648447 (#FFFFC0).
  EXPECT_EQ(shape(), std::make_pair(80.0, 40.0));
  EXPECT_EQ(fill(), "#FFFFC0");

  const struct {
    const char* section;
    const char* size;
    const char* colour;
    std::pair<double, double> shape;
    const char* fill;
  } cases[] = {{"misc", "120,60", "255", {80, 40}, "#FFFFC0"},
               {"node", "120,60", "255", {120, 60}, "#FF0000"},
               {"node", "100", "", {120, 60}, "#FF0000"},
               {"node", "90,50,10", "x", {120, 60}, "#FF0000"},
               {"node", "", "65280", {120, 60}, "#00FF00"}};
  // The cases build on one another, and size and colour are judged separately. A size needs
  // exactly two numbers, so "100" and "90,50,10" leave 120 by 60 in place. In the last case the
  // empty size changes nothing while 65280 still turns the fill green.
  for (const auto& c : cases) {
    INIFileManager::setIniValue(ini, "node", "size", automation::Variant(std::string(c.size)));
    INIFileManager::setIniValue(ini, "node", "bgcolor", automation::Variant(std::string(c.colour)));
    emit modSingleton::getProperty().OnPropertyChange(QString::fromLatin1(c.section));
    EXPECT_EQ(shape(), c.shape) << c.section << " " << c.size;
    EXPECT_EQ(fill(), c.fill) << c.section << " " << c.colour;
  }
}

TEST_F(ProjectWindow, StructureFixedHidesTheEditingEntries) {
  const char* popupHidden[] = {"mnuPrjWndUpdateCPT", "mnuNodeDelete", "mnuPrjWndAddNode", "mnuPrjWndAddLink",
                               "mnuRink"};
  const char* frameHidden[] = {"mnuEdit", "mnuFileOpen", "mnuFileSaveAs", "mnuFileSave"};
  for (bool fixed : {false, true}) {
    // Set before the frame and the window are created, so that both are built under the setting
    // being tested.
    g_isStructureFixed = fixed;
    auto* frame = new frmMain;
    const ProjectPtr prj = load(chain(fixed ? "fixed.xml" : "free.xml"));
    frmProjectWnd& wnd = open(prj, frame);
    for (const char* name : popupHidden) {
      ASSERT_NE(wnd.menu()->item(name), nullptr) << name;
      EXPECT_EQ(wnd.menu()->item(name)->isVisible(), !fixed) << name;
    }
    // Unlike the entries above, this one stays in the menu and is only disabled.
    EXPECT_EQ(wnd.menu()->item("mnuRinkDelete")->isEnabled(), !fixed);
    EXPECT_TRUE(wnd.menu()->item("mnuPrjWndRepositionCircular")->isVisible());
    for (const char* name : frameHidden) {
      QAction* entry = frame->findChild<QAction*>(QString::fromLatin1(name));
      // Some of these names belong to a menu rather than an action. A menu is shown or hidden in
      // the menu bar through its menuAction, so that is the entry to check.
      if (auto* menu = frame->findChild<QMenu*>(QString::fromLatin1(name))) entry = menu->menuAction();
      ASSERT_NE(entry, nullptr) << name;
      EXPECT_EQ(entry->isVisible(), !fixed) << name;
    }
    // The edit mode stays while the structure is fixed.
    wnd.setEditMode(1);
    EXPECT_EQ(wnd.EditMode(), fixed ? 0 : 1);
    // The window was given this frame in Init, so it has to go before the frame is deleted.
    windows_.clear();
    delete frame;
    manager().RemoveProject(prj);
  }
}

TEST_F(ProjectWindow, ActivationFollowsTheMdiWindows) {
  const ProjectPtr first = load(chain("first.xml"));
  const ProjectPtr second = load(saveNetwork("second.xml", "second", {"X", "Y"}, {{"X", "Y"}}));
  QMdiArea area;
  area.resize(800, 600);
  std::vector<QMdiSubWindow*> subs;
  for (const ProjectPtr& prj : {first, second}) {
    // These windows are not put into windows_: addSubWindow hands each to its sub window, and the
    // local MDI area deletes them all at the end of the test.
    auto* wnd = new frmProjectWnd;
    wnd->Init(0, nullptr, nullptr);
    wnd->setOwner(prj);
    wnd->BuildNetwork();
    wnd->initModified(false);
    subs.push_back(area.addSubWindow(wnd));
    subs.back()->showNormal();
  }
  area.show();
  // Loading made the last window's project the active one.
  EXPECT_EQ(manager().ActivePrj(), second);
  area.setActiveSubWindow(subs[0]);
  EXPECT_EQ(manager().ActivePrj(), first);
  area.setActiveSubWindow(subs[1]);
  EXPECT_EQ(manager().ActivePrj(), second);
  // The title is the project's name, not the file name "first.xml".
  EXPECT_EQ(subs[0]->windowTitle().toStdString(), "chain");
  // The system menu's close is greyed.
  for (QAction* a : subs[0]->systemMenu()->actions()) {
    if (a->shortcut() == QKeySequence(QKeySequence::Close)) {
      EXPECT_FALSE(a->isEnabled());
    }
  }
}

TEST_F(ProjectWindow, UnloadingSavesTheLayoutAndClearsTheActiveProject) {
  const std::string ini = dir_ + "/home/CVModule.ini";
  const ProjectPtr prj = load(chain());
  frmProjectWnd& wnd = open(prj);
  wnd.setGeometry(120, 90, 500, 300);
  wnd.show();
  EXPECT_EQ(manager().ActivePrj(), prj);
  // Unloading has three effects checked below: the geometry is stored under the window's section
  // of the settings file, the active project is cleared, and the window lets go of its owner.
  wnd.unloadForm();
  EXPECT_EQ(manager().ActivePrj(), nullptr);
  EXPECT_EQ(platform::profile::getString("frmProjectWnd", "Width", "", ini), "500");
  EXPECT_EQ(platform::profile::getString("frmProjectWnd", "Height", "", ini), "300");
  // Only the presence of a position is checked, since the platform may place a shown window
  // elsewhere than asked.
  EXPECT_NE(platform::profile::getString("frmProjectWnd", "Left", "", ini), "");
  EXPECT_EQ(wnd.Owner(), nullptr);
}

TEST_F(ProjectWindow, ClosingTheWindowDeletesItsProject) {
  auto* frame = new frmMain;
  // The frame must be connected to the system before the project is loaded; it opens the window in
  // answer to that load.
  frame->setOwner(&system());
  const ProjectPtr prj = load(chain());
  // The frame opened the project's window in its MDI area.
  ASSERT_EQ(frame->projectWindows().size(), 1u);
  frmProjectWnd* wnd = frame->projectWindows().front();
  EXPECT_EQ(wnd->PrjName(), "chain");
  EXPECT_FALSE(prj->IsModified());
  platform::ScriptedMsgBox boxes;
  // The project is unmodified, so closing asks nothing. The frame also drops the window from its
  // list, and wnd is not used after this call.
  EXPECT_TRUE(wnd->close());
  EXPECT_EQ(manager().Project("chain"), nullptr);
  EXPECT_TRUE(frame->projectWindows().empty());
  EXPECT_TRUE(boxes.shown().empty());
  delete frame;
}

// ---- the CPT update from complete data

class ProjectWindowUpdates : public ProjectWindow {
 protected:
  // The steps depend on each other: the property file fills g_sysInfo, which convertTableFile
  // needs to turn the sampled rows into input.qdt. The rows are drawn from the cancer network, so
  // their columns carry its node names. g_rangeTable is global and is emptied here and in TearDown
  // to keep tests apart.
  void SetUp() override {
    ProjectWindow::SetUp();
    property_ = writePropertyFile();
    ASSERT_TRUE(modKBXUtil::readNodePropertyFile(property_, g_sysInfo));
    g_rangeTable.clear();
    const std::string rows = dir_ + "/rows.csv";
    auto truth = learningtest::readNetwork(std::string(KBX_TEST_DATA_DIR) + "/bn/cancer.xml");
    learningtest::sampleRows(*truth, 400, 7, rows);
    input_ = dir_ + "/input.qdt";
    modKBXUtil::convertTableFile(g_sysInfo, rows, input_);
    ASSERT_TRUE(fs::exists(input_));
    frame_ = new frmMain;
    frame_->setInputQDTFile(input_);
    frame_->setPropertyfile(property_);
  }
  void TearDown() override {
    // The windows were opened with frame_, so they are destroyed before it. The base TearDown
    // clears the list again, which then does nothing.
    windows_.clear();
    delete frame_;
    g_rangeTable.clear();
    ProjectWindow::TearDown();
  }

  std::string property_, input_;
  // Owned by the fixture. It stays null if an assertion ends SetUp early, and deleting null does
  // nothing.
  frmMain* frame_ = nullptr;
};

TEST_F(ProjectWindowUpdates, CompleteDataRelearnsEveryTable) {
  const std::string model = dir_ + "/cancer.xml";
  // A copy is used so that the shared test data is never written to.
  fs::copy_file(std::string(KBX_TEST_DATA_DIR) + "/bn/cancer.xml", model);
  const ProjectPtr prj = load(model);
  frmProjectWnd& wnd = open(prj, frame_);
  // What every node learns from the same rows.
  auto expected = cvapi::test::loadNetwork(model);
  system().UpdateCPT(dir_ + "/rows.csv", expected);

  wintest::LogLines log;
  wnd.UpdateCPT();
  EXPECT_TRUE(log.has("開始: CPT更新"));
  EXPECT_TRUE(log.has("終了: CPT更新"));
  EXPECT_TRUE(prj->IsModified());
  EXPECT_FALSE(fs::exists(dir_ + "/input.transe.qdt"));
  EXPECT_FALSE(fs::exists(dir_ + "/input.csv"));
  // The update changes the network in memory only, so the model file still gives the tables from
  // before. Comparing with them rules out a pass in which nothing was learned.
  auto original = cvapi::test::loadNetwork(model);
  for (const char* name : {"Pollution", "Smoker", "Cancer", "Xray", "Dyspnoea"}) {
    const auto learned = cvapi::test::arrayData(*cvapi::test::node(*prj->Network(), name));
    const auto wanted = cvapi::test::arrayData(*cvapi::test::node(*expected, name));
    ASSERT_EQ(learned.size(), wanted.size()) << name;
    for (size_t i = 0; i < learned.size(); ++i) EXPECT_NEAR(learned[i], wanted[i], 1e-12) << name << i;
    EXPECT_NE(learned, cvapi::test::arrayData(*cvapi::test::node(*original, name))) << name;
  }
}

// A property file that does not exist ends the update quietly after the first log line, without
// touching the network.
TEST_F(ProjectWindowUpdates, WithoutAPropertyFileOnlyTheStartIsLogged) {
  const ProjectPtr prj = load(chain());
  frmProjectWnd& wnd = open(prj, frame_);
  frame_->setPropertyfile(dir_ + "/none.txt");
  wintest::LogLines log;
  wnd.UpdateCPT();
  EXPECT_EQ(log.lines, std::vector<std::string>{"開始: CPT更新"});
  EXPECT_FALSE(prj->IsModified());
}

TEST_F(ProjectWindowUpdates, FailuresEndTheUpdateAndRemoveTheWorkFiles) {
  const std::string model = dir_ + "/cancer.xml";
  fs::copy_file(std::string(KBX_TEST_DATA_DIR) + "/bn/cancer.xml", model);
  const ProjectPtr prj = load(model);
  frmProjectWnd& wnd = open(prj, frame_);

  // The engine cannot learn (no learning library): the update's own failure.
  bn::setLearningLibraryFolder(dir_ + "/nolibrary");
  {
    // The block ends the first log and message script before the second pair is created.
    wintest::LogLines log;
    platform::ScriptedMsgBox boxes;
    try {
      wnd.UpdateCPT();
      ADD_FAILURE() << "no failure";
    } catch (const AppError& e) {
      EXPECT_EQ(e.description(), "不完全データのCPT更新に失敗しました");
      EXPECT_EQ(e.level(), 3);
    }
    EXPECT_FALSE(log.has("終了: CPT更新"));
    EXPECT_TRUE(boxes.shown().empty());
  }
  bn::setLearningLibraryFolder(KBX_BUILD_ROOT);
  EXPECT_FALSE(fs::exists(dir_ + "/input.transe.qdt"));
  EXPECT_FALSE(fs::exists(dir_ + "/input.csv"));
  EXPECT_FALSE(prj->IsModified());

  // The completed table cannot be written: its own message ends the update.
  fs::create_directory(dir_ + "/input.csv");
  testsupport::writeFile(dir_ + "/input.csv/keep", "x");
  wintest::LogLines log;
  platform::ScriptedMsgBox boxes;
  EXPECT_NO_THROW(wnd.UpdateCPT());
  EXPECT_EQ(boxes.shown().size(), 1u);
  EXPECT_FALSE(log.has("終了: CPT更新"));
  EXPECT_FALSE(fs::exists(dir_ + "/input.transe.qdt"));
  EXPECT_FALSE(prj->IsModified());
}

// ---- the EM update

class ProjectWindowEm : public ProjectWindowUpdates {
 protected:
  // The base runs first because it writes the property file edited here. Lernix.so is linked after
  // the built entries, and create_symlink throws if the name is already taken. The property text
  // must contain the built command folder, or replace throws. Its path stays the same, so frame_
  // needs no new setting.
  void SetUp() override {
    ProjectWindowUpdates::SetUp();
    // The command folder: the built one, with the EM test library as the
    // learning library.
    const std::string cmd = dir_ + "/cmd";
    fs::create_directories(cmd);
    for (const auto& entry : fs::directory_iterator(std::string(KBX_BUILD_ROOT) + "/Cmd"))
      fs::create_symlink(entry.path(), cmd + "/" + entry.path().filename().string());
    fs::create_symlink(EM_TEST_LIBRARY, cmd + "/Lernix.so");
    std::string text = testsupport::readFile(property_);
    const std::string built = std::string(KBX_BUILD_ROOT) + "/Cmd";
    text.replace(text.find(built), built.size(), cmd);
    testsupport::writeFile(property_, text);
    g_infoReader = infoReaderAutomation::newReaderObject();
  }
  void TearDown() override {
    g_infoReader = nullptr;
    ProjectWindowUpdates::TearDown();
  }
  // Work files are named after input.qdt with its extension replaced. Returning the suffixes
  // found, rather than a flag, lets a failed comparison name what was left behind.
  std::vector<std::string> workFilesLeft() const {
    std::vector<std::string> left;
    for (const char* suffix : {".transe.qdt", ".revise.csv", ".tmp.mod", ".tmp.ifo"})
      if (fs::exists(dir_ + "/input" + suffix)) left.push_back(suffix);
    return left;
  }
};

TEST_F(ProjectWindowEm, ConfirmedGivesTheProjectANewNetworkUnderItsFileName) {
  const std::string model = dir_ + "/cancer.xml";
  fs::copy_file(std::string(KBX_TEST_DATA_DIR) + "/bn/cancer.xml", model);
  const ProjectPtr prj = load(model);
  frmProjectWnd& wnd = open(prj, frame_);
  const NetworkPtr before = prj->Network();
  // Answers the update's dialog by clicking its cmdOK button and passing on the dialog's result.
  wintest::Responder ok([](QDialog& d) {
    if (auto* b = d.findChild<QPushButton*>(QStringLiteral("cmdOK"))) b->click();
    return d.result();
  });
  wintest::LogLines log;
  platform::ScriptedMsgBox boxes;
  wnd.UpdateEM();
  EXPECT_TRUE(boxes.shown().empty()) << (boxes.shown().empty() ? "" : boxes.texts().front());
  // The EM update swaps in another network object instead of editing tables in place, so the
  // pointer is compared. The new network brings its own name, but the project must keep the file
  // it was loaded from.
  EXPECT_NE(prj->Network(), before);
  std::string name;
  prj->Network()->get_Name(&name);
  EXPECT_EQ(name, "updated by em");
  EXPECT_EQ(prj->fileName(), model);
  EXPECT_TRUE(prj->IsModified());
  EXPECT_TRUE(workFilesLeft().empty());
  EXPECT_TRUE(log.has("開始: 不完全データによるCPT更新"));
  EXPECT_TRUE(log.has("終了: 不完全データによるCPT更新"));
}

// Cancelling ends without a message; the cyclic network is refused with one even though the dialog
// is confirmed. Both must leave the same network object, file name and modified flag, and no
// closing log line.
TEST_F(ProjectWindowEm, CancelledOrRefusedLeavesNoWorkFileAndTheNetwork) {
  const struct {
    const char* what;
    bool cyclic;
    bool confirm;
    std::vector<std::string> boxes;
  } cases[] = {{"cancelled", false, false, {}},
               {"cyclic", true, true, {"ネットワークに巡回があります。"}}};
  for (const auto& c : cases) {
    const std::string file = std::string(c.what) + ".xml";
    const ProjectPtr prj =
        load(c.cyclic ? saveNetwork(file, c.what, {"Smoker", "Cancer", "Xray"}, {{"Smoker", "Cancer"}, {"Cancer", "Xray"}})
                      : saveNetwork(file, c.what, {"Smoker", "Cancer"}, {{"Smoker", "Cancer"}}));
    // No file holds a cycle: the link closing it is made on the loaded network.
    if (c.cyclic) closeCycle(prj, "Xray", "Smoker");
    frmProjectWnd& wnd = open(prj, frame_);
    const NetworkPtr before = prj->Network();
    wintest::Responder answer([confirm = c.confirm](QDialog& d) {
      if (auto* b = d.findChild<QPushButton*>(QString::fromLatin1(confirm ? "cmdOK" : "cmdCancel"))) b->click();
      return d.result();
    });
    wintest::LogLines log;
    platform::ScriptedMsgBox boxes;
    wnd.UpdateEM();
    EXPECT_EQ(boxes.texts(), c.boxes) << c.what;
    EXPECT_EQ(prj->Network(), before) << c.what;
    EXPECT_EQ(prj->fileName(), dir_ + "/" + file) << c.what;
    EXPECT_FALSE(prj->IsModified()) << c.what;
    EXPECT_EQ(workFilesLeft(), std::vector<std::string>{}) << c.what;
    EXPECT_FALSE(log.has("終了: 不完全データによるCPT更新")) << c.what;
    windows_.clear();
    manager().RemoveProject(prj);
  }
}
