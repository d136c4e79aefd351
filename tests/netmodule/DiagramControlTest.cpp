// The diagram control alone: shapes and their indexes, borders against the
// logical size, each mouse mode driven by synthetic mouse events on an
// offscreen widget, the key event, printing to a PDF file and the layouts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <set>

#include "netmodule/windows/Graph_Corvane.h"

namespace {

QApplication& app() {
  static int argc = 1;
  static char arg0[] = "netmodule_diagram_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

// A shown 400 x 300 control whose borders are its logical size, so one
// diagram unit is one pixel: A (100,100) -> B (300,100), C at (100,220).
class Diagram : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    g.resize(400, 300);
    g.SetGraphSize(400, 300);
    g.SetBorder(0, 0, 400, 300, false);
    g.SetBorder(0, 0, 400, 300, true);
    g.InsertNode("Node0", -1.0, true, 100, 100, "A");
    g.InsertNode("Node1", -1.0, true, 300, 100, "B");
    g.InsertNode("Node2", -1.0, true, 100, 220, "C");
    g.InsertLink("Node0", "Node1", 1);
    g.show();
    g.Redraw();
  }

  void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPointF at,
            Qt::KeyboardModifiers mods = {}) {
    const QPointF global = g.viewport()->mapToGlobal(at);
    QMouseEvent e(type, at, at, global, button, buttons, mods);
    QCoreApplication::sendEvent(g.viewport(), &e);
  }
  // Press, a few moves and release of one button, in pixels.
  void drag(QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
    send(QEvent::MouseButtonPress, button, button, from, mods);
    for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, Qt::NoButton, button, from + (to - from) * i / 4.0, mods);
    send(QEvent::MouseButtonRelease, button, Qt::NoButton, to, mods);
  }
  void expectBorder(bool beforeZoom, double minX, double minY, double maxX, double maxY) {
    double a, b, c, d;
    g.GetBorder(a, b, c, d, beforeZoom);
    EXPECT_NEAR(a, minX, 1.0);
    EXPECT_NEAR(b, minY, 1.0);
    EXPECT_NEAR(c, maxX, 1.0);
    EXPECT_NEAR(d, maxY, 1.0);
  }

  struct AppFirst {
    AppFirst() { app(); }
  } appFirst_;
  Graph_Corvane g;
};

TEST_F(Diagram, ShapesAreFoundByKeyIndexAndText) {
  EXPECT_EQ(g.NodeCount(), 3);
  EXPECT_EQ(g.NodeKeyAt(2), "Node1");
  EXPECT_EQ(g.NodeKeyAt(0), "");
  EXPECT_EQ(g.NodeKeyAt(4), "");
  EXPECT_EQ(g.NodeText("Node2"), "C");
  EXPECT_EQ(g.NodeKeyByText("B"), "Node1");
  g.SetNodeText("Node1", "B2");
  EXPECT_EQ(g.NodeKeyByText("B"), "");
  EXPECT_EQ(g.NodeKeyByText("B2"), "Node1");
  g.InsertNode("Node0", -1.0, true, 5, 5, "again");  // a key in use is ignored
  EXPECT_EQ(g.NodeCount(), 3);

  int16_t x = 0, y = 0;
  g.InsertNode("Node3", -1.0, true, 10.6, 99999, "D");
  g.GetNodePosition("Node3", x, y);
  EXPECT_EQ(x, 11);
  EXPECT_EQ(y, 32767);
}

TEST_F(Diagram, OneArrowPerOrderedPairAndNodesTakeTheirLinksAlong) {
  g.InsertLink("Node0", "Node1", 1);  // a second insert keeps one arrow
  g.InsertLink("Node0", "Node0", 1);  // no link to itself
  g.InsertLink("Node0", "Nowhere", 1);
  QStringList keys;
  g.GetLinkKeys(keys);
  ASSERT_EQ(keys.size(), 1);
  EXPECT_EQ(g.LinkFromKey(keys[0]), "Node0");
  EXPECT_EQ(g.LinkToKey(keys[0]), "Node1");

  g.InsertLink("Node1", "Node0", 1);  // the other direction is another pair
  g.InsertLink("Node2", "Node1", 1);
  g.GetLinkKeys(keys);
  EXPECT_EQ(keys.size(), 3);
  g.DeleteLink(keys[0]);
  g.GetLinkKeys(keys);
  EXPECT_EQ(keys.size(), 2);
  g.DeleteNode("Node1");
  g.GetLinkKeys(keys);
  EXPECT_TRUE(keys.isEmpty());
  EXPECT_EQ(g.NodeCount(), 2);
  EXPECT_EQ(g.NodeKeyAt(2), "Node2");
  g.InsertLink("Node0", "Node2", 1);  // a new pair after the deletions
  g.GetLinkKeys(keys);
  EXPECT_EQ(keys.size(), 1);
}

TEST_F(Diagram, BordersAreDrawnOntoTheLogicalSize) {
  EXPECT_EQ(g.mapFromDiagram(100, 50), QPointF(100, 50));
  g.SetBorder(0, 0, 800, 600, false);
  EXPECT_EQ(g.mapFromDiagram(100, 50), QPointF(50, 25));
  expectBorder(true, 0, 0, 400, 300);  // the before-zoom borders stay
  g.SetGraphSize(200, 150);  // the logical size, not the widget's, holds the borders
  EXPECT_EQ(g.mapFromDiagram(800, 600), QPointF(200, 150));
  int16_t w = 0, h = 0;
  g.GetGraphSize(w, h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 150);
  g.setFitToWindow(true);  // now the widget
  EXPECT_EQ(g.mapFromDiagram(800, 600), QPointF(400, 300));

  // InitBorder takes in every shape at the logical size's proportions.
  g.InsertNode("Node3", -1.0, true, 1000, 300, "far");
  g.InitBorder();
  double minX, minY, maxX, maxY;
  g.GetBorder(minX, minY, maxX, maxY, false);
  EXPECT_LE(minX, 60);
  EXPECT_GE(maxX, 1040);
  EXPECT_NEAR((maxX - minX) / (maxY - minY), 400.0 / 300.0, 1e-9);
  expectBorder(true, minX, minY, maxX, maxY);
}

TEST_F(Diagram, MouseEventsReportHitKindsAndKeys) {
  QSignalSpy down(&g, &Graph_Corvane::GraphMouseDown), up(&g, &Graph_Corvane::GraphMouseUp);
  struct Case {
    QPointF at;
    int hit;
    const char* key;
  } cases[] = {{{100, 100}, 1, "Node0"}, {{200, 101}, 2, "Link0"}, {{350, 250}, 0, ""}, {{100, 235}, 1, "Node2"}};
  for (const Case& c : cases) {
    down.clear();
    up.clear();
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, c.at, Qt::ShiftModifier);
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, c.at, Qt::ShiftModifier);
    ASSERT_EQ(down.size(), 1);
    ASSERT_EQ(up.size(), 1);
    const auto args = down.takeFirst();
    EXPECT_EQ(args[0].toInt(), 2);  // right button
    EXPECT_EQ(args[1].toInt(), 1);  // Shift
    EXPECT_NEAR(args[2].toDouble(), c.at.x(), 0.5);
    EXPECT_NEAR(args[3].toDouble(), c.at.y(), 0.5);
    EXPECT_EQ(args[4].toInt(), c.hit) << c.key;
    EXPECT_EQ(args[5].toString(), c.key);
    EXPECT_EQ(up.takeFirst()[4].toInt(), c.hit);
  }
}

TEST_F(Diagram, BandZoomAndResetZoom) {
  g.SetMouseMode(2);
  drag({0, 0}, {200, 150});
  expectBorder(false, 0, 0, 200, 150);
  expectBorder(true, 0, 0, 400, 300);
  EXPECT_NEAR(g.mapFromDiagram(100, 100).x(), 200, 1.0);
  EXPECT_TRUE(g.IsChanged());
  EXPECT_EQ(g.MouseMode(), 1);  // one drag only

  g.SetMouseMode(2);
  drag({50, 50}, {51, 51});  // a click zooms nothing
  expectBorder(false, 0, 0, 200, 150);

  g.ResetZoom();
  expectBorder(false, 0, 0, 400, 300);
  EXPECT_NEAR(g.mapFromDiagram(100, 100).x(), 100, 1e-9);
}

TEST_F(Diagram, PanMovesTheBordersWithTheMouse) {
  g.SetMouseMode(3);
  drag({200, 150}, {240, 170}, Qt::MiddleButton);
  expectBorder(false, -40, -20, 360, 280);
  expectBorder(true, 0, 0, 400, 300);
  EXPECT_TRUE(g.IsChanged());
  int16_t x = 0, y = 0;
  g.GetNodePosition("Node0", x, y);  // the shapes stay where they are
  EXPECT_EQ(x, 100);
}

TEST_F(Diagram, BandSelectionAndTheDeleteKeyHandTheNamesAsAList) {
  g.SetNodeText("Node0", "x,y");  // a name holding a comma stays whole
  QSignalSpy keys(&g, &Graph_Corvane::GraphKeyDown);
  g.SetMouseMode(4);
  drag({20, 60}, {180, 260});
  EXPECT_EQ(g.selectedNodeTexts(), (QStringList{"x,y", "C"}));
  QTest::keyClick(&g, Qt::Key_Delete);
  ASSERT_EQ(keys.size(), 1);
  EXPECT_EQ(keys[0][0].toStringList(), (QStringList{"x,y", "C"}));
  EXPECT_EQ(keys[0][1].toInt(), 46);
  EXPECT_FALSE(g.IsChanged());  // selecting is no edit

  g.SetMouseMode(4);
  drag({250, 250}, {260, 260});  // an empty band clears the selection
  EXPECT_TRUE(g.selectedNodeTexts().isEmpty());
}

TEST_F(Diagram, AHandlerSwitchingModesOnThePressServesThatDrag) {
  // As the network window does: a press on the background starts a band.
  QObject::connect(&g, &Graph_Corvane::GraphMouseDown, &g,
                   [this](int, int, double, double, int hit, const QString&) { if (hit == 0) g.SetMouseMode(4); });
  drag({250, 50}, {350, 150});
  EXPECT_EQ(g.selectedNodeTexts(), QStringList{"B"});
  EXPECT_EQ(g.MouseMode(), 1);
  drag({100, 100}, {130, 110});  // mode 1 on a node selects and moves it
  EXPECT_EQ(g.selectedNodeTexts(), QStringList{"A"});
  int16_t x = 0, y = 0;
  g.GetNodePosition("Node0", x, y);
  EXPECT_EQ(x, 130);
  EXPECT_EQ(y, 110);
  EXPECT_TRUE(g.IsChanged());
}

TEST_F(Diagram, DrawnLinkRaisesLinkRequestWithBothKeys) {
  QSignalSpy req(&g, &Graph_Corvane::LinkRequest);
  g.SetMouseMode(5);
  drag({100, 220}, {300, 100}, Qt::MiddleButton);
  ASSERT_EQ(req.size(), 1);
  EXPECT_EQ(req[0][0].toString(), "Node2");
  EXPECT_EQ(req[0][1].toString(), "Node1");
  QStringList links;
  g.GetLinkKeys(links);
  EXPECT_EQ(links.size(), 1);  // the control adds none itself
  EXPECT_EQ(g.MouseMode(), 1);

  struct Case {
    QPointF from, to;
  } none[] = {{{100, 220}, {105, 222}},   // released on its own node without leaving it
              {{350, 250}, {300, 100}},   // started on the background
              {{100, 220}, {350, 250}}};  // released on the background
  for (const Case& c : none) {
    req.clear();
    g.SetMouseMode(5);
    drag(c.from, c.to, Qt::MiddleButton);
    EXPECT_EQ(req.size(), 0);
  }
  req.clear();
  g.SetMouseMode(5);
  drag({100, 220}, {350, 250}, Qt::MiddleButton);
  g.SetMouseMode(5);
  send(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, {100, 220});
  send(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, {200, 260});
  send(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, {100, 220});
  ASSERT_EQ(req.size(), 1);  // out and back onto its own node asks for a loop
  EXPECT_EQ(req[0][1].toString(), "Node2");
}

TEST_F(Diagram, BothButtonsDraggedFromANodeTurnIntoALink) {
  // As the network window does: a move with left and right held, after a
  // press on a node, switches to link drawing in the middle of the drag.
  QObject::connect(&g, &Graph_Corvane::GraphMouseMove, &g,
                   [this](int button, int, double, double) { if (button == 3) g.SetMouseMode(5); });
  QSignalSpy req(&g, &Graph_Corvane::LinkRequest);
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {100, 220});
  send(QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, {100, 220});
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, {200, 160});
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, {300, 100});
  send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, {300, 100});
  EXPECT_EQ(req.size(), 0);  // the drag belongs to the first button
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {300, 100});
  ASSERT_EQ(req.size(), 1);
  EXPECT_EQ(req[0][0].toString(), "Node2");
  EXPECT_EQ(req[0][1].toString(), "Node1");
  int16_t x = 0, y = 0;
  g.GetNodePosition("Node2", x, y);  // the node was not dragged along
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 220);
}

TEST_F(Diagram, LookPropertiesPaintTheDrawing) {
  g.setBackColor(QColor(0x80, 0xFF, 0xFF));
  g.setNodeBackColor(QColor(0xFF, 0xFF, 0xC0));
  g.setLinkColor(QColor(0xFF, 0, 0));
  g.setLinkWidth(4);
  g.Redraw();
  const QImage shot = g.viewport()->grab().toImage();
  if (qEnvironmentVariableIsSet("DIAGRAM_SHOT")) shot.save(qEnvironmentVariable("DIAGRAM_SHOT"));
  EXPECT_EQ(shot.pixelColor(380, 280), QColor(0x80, 0xFF, 0xFF));
  EXPECT_EQ(shot.pixelColor(100, 220 - 15), QColor(0xFF, 0xFF, 0xC0));  // inside C, above its text
  EXPECT_EQ(shot.pixelColor(200, 100), QColor(0xFF, 0, 0));            // on the arrow from A to B

  g.setDrawEnabled(false);  // the widget is left as it was until drawing is enabled again
  g.setBackColor(QColor(0, 0, 0xFF));
  g.setDrawEnabled(true);
  EXPECT_EQ(g.viewport()->grab().toImage().pixelColor(380, 280), QColor(0, 0, 0xFF));
}

TEST_F(Diagram, PrintOutWritesAPdfPage) {
  const QString pdf = QString::fromStdString((std::filesystem::current_path() / "diagram.pdf").string());
  QFile::remove(pdf);
  auto previous = Graph_Corvane::setPrintSetup([](QPrinter&) { return false; });
  EXPECT_FALSE(g.PrintOut());  // cancelled
  EXPECT_FALSE(QFile::exists(pdf));
  Graph_Corvane::setPrintSetup([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  });
  EXPECT_TRUE(g.PrintOut());
  Graph_Corvane::setPrintSetup(previous);
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
}

// A six-node graph in a chain with a side branch.
void addChain(Graph_Corvane& g) {
  for (int i = 0; i < 6; ++i) g.InsertNode(QStringLiteral("K%1").arg(i), -1.0, true, 10, 10, QString::number(i));
  for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {1, 4}, {4, 5}, {0, 5}})
    g.InsertLink(QStringLiteral("K%1").arg(a), QStringLiteral("K%1").arg(b), 1);
}

QPointF position(const Graph_Corvane& g, const QString& key) {
  int16_t x = 0, y = 0;
  g.GetNodePosition(key, x, y);
  return {double(x), double(y)};
}

TEST(DiagramLayout, CircleInNodeOrderHierarchyDownwardsSpringMovesEveryNode) {
  app();
  Graph_Corvane g;
  g.SetGraphSize(600, 400);
  addChain(g);

  g.ArrangeType = 2;
  g.Arrange();
  QPointF centre;
  for (int i = 0; i < 6; ++i) centre += position(g, QStringLiteral("K%1").arg(i)) / 6.0;
  const double r = QLineF(centre, position(g, "K0")).length();
  EXPECT_GT(r, 50);
  for (int i = 0; i < 6; ++i) {
    const QPointF p = position(g, QStringLiteral("K%1").arg(i));
    EXPECT_NEAR(QLineF(centre, p).length(), r, 1.5) << i;
    // clockwise from the top, in insertion order
    const double angle = std::atan2(p.y() - centre.y(), p.x() - centre.x());
    EXPECT_NEAR(std::remainder(angle - (-M_PI / 2 + i * M_PI / 3), 2 * M_PI), 0, 0.02) << i;
  }

  g.ArrangeType = 1;
  g.Arrange();
  QStringList keys;
  g.GetLinkKeys(keys);
  for (const QString& k : keys)
    EXPECT_LT(position(g, g.LinkFromKey(k)).y(), position(g, g.LinkToKey(k)).y()) << k.toStdString();
  double minX, minY, maxX, maxY;
  g.GetBorder(minX, minY, maxX, maxY, true);
  for (int i = 0; i < 6; ++i) {
    const QPointF p = position(g, QStringLiteral("K%1").arg(i));
    EXPECT_TRUE(QRectF(QPointF(minX, minY), QPointF(maxX, maxY)).contains(p)) << i;
  }

  for (int i = 0; i < 6; ++i) g.InsertNode(QStringLiteral("S%1").arg(i), -1.0, true, 200, 200, "s");
  g.AutoArrange(200);
  std::set<std::pair<int, int>> places;
  for (int i = 0; i < 6; ++i) {
    const QPointF p = position(g, QStringLiteral("S%1").arg(i));
    places.insert({int(p.x()), int(p.y())});
  }
  EXPECT_EQ(places.size(), 6u);  // the nodes piled on one point are spread
}

}  // namespace
