// Object-browser items dropped onto a large flow window (offscreen, on a
// 1600 x 1000 desktop screen) the way the window system hands a drag to the
// window, which finds the widget under the point: a drop anywhere on the
// visible canvas makes a node there, beside earlier icons and over the empty
// parts of their controls too, and so on a scrolled canvas.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "FlowWindowTest.h"
#include "flow/FlowCommands.h"
#include "flow/IconCreation.h"
#include "flow/UsrIcon.h"
#include "model/qelNode.h"
#include "platform/qt/Twips.h"

namespace {

class CanvasDropTest : public FlowWindowTest {
 protected:
  // An object-browser item dragged over the top-level window `top` and
  // dropped at `at` (in the window), as the window system hands a drag to a
  // window: enter, move and, when the move was accepted, the drop.  The
  // window finds the widget under the point itself.
  static bool dropOn(QWidget* top, QPoint at) {
    QMimeData data;
    data.setData(QStringLiteral("application/x-kbx-tree-item"), "データ操作\\フィルタリング");
    QWindow* window = top->windowHandle();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    if (!move.isAccepted()) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(window, &leave);
      return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
  }
};

TEST_F(CanvasDropTest, ADropAnywhereOnTheVisibleCanvasMakesTheNodeThere) {
  PrjFlow* f = newFlow();
  std::vector<QPointF> made;
  flowCommands().createIconFromPalette = [&](PrjFlow& flow, double x, double y) {
    made.emplace_back(x, y);
    qelNode* node = nullptr;
    iconcreate::makeNewIconOfKind(flow, x, y, "N" + std::to_string(made.size()), nodekind::Filtering, node);
  };
  // The flow window fills the rest of the screen, as in a maximised main
  // window; its canvas is far larger than what shows of it.
  f->setGeometry(160, 40, 1420, 940);
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  auto* area = f->findChild<QScrollArea*>(QStringLiteral("Picture1"));
  ASSERT_TRUE(area);
  QWidget* viewport = area->viewport();
  QWidget* canvas = f->canvas();

  // Places across the whole visible canvas, its edges included; then the
  // same on a canvas scrolled right and down.
  auto dropGrid = [&](const std::string& label) {
    const QRect seen = viewport->rect().adjusted(4, 4, -4, -4);
    for (int y = seen.top(); y <= seen.bottom(); y += seen.height() / 5)
      for (int x = seen.left(); x <= seen.right(); x += seen.width() / 7) {
        SCOPED_TRACE(label + " at " + std::to_string(x) + "," + std::to_string(y));
        const size_t before = made.size();
        const int nodes = f->getProject()->nNode();
        const QPoint at = canvas->mapFrom(viewport, QPoint(x, y));
        EXPECT_TRUE(dropOn(f, viewport->mapTo(f, QPoint(x, y)))) << "the drop was refused";
        ASSERT_EQ(made.size(), before + 1) << "no node made; messages: " << ::testing::PrintToString(messages);
        EXPECT_NEAR(made.back().x(), at.x() * platform::kTwipsPerPixelReal, platform::kTwipsPerPixelReal);
        EXPECT_NEAR(made.back().y(), at.y() * platform::kTwipsPerPixelReal, platform::kTwipsPerPixelReal);
        ASSERT_EQ(f->getProject()->nNode(), nodes + 1);
        // The new icon lies at the drop point (Left = x - cx / 2, Top = y -
        // cy / 2: the point on its picture's left edge).
        UsrIcon* icon = f->icon(f->getProject()->getNode(nodes + 1)->key());
        ASSERT_TRUE(icon);
        EXPECT_NEAR(icon->Left(), made.back().x() - icon->cx() / 2, platform::kTwipsPerPixelReal);
        EXPECT_NEAR(icon->Top(), made.back().y() - icon->cy() / 2, platform::kTwipsPerPixelReal);
      }
  };
  dropGrid("unscrolled");
  f->HScroll1()->setValue(300);
  f->VScroll1()->setValue(200);
  QApplication::processEvents();
  dropGrid("scrolled");

  // The dropped item itself makes the node; an item that makes none is
  // named in the message window.
  std::vector<std::string> asked;
  bool makes = true;
  iconcreate::hooks().selectTreeItem = [&](const std::string& path) {
    asked.push_back(path);
    return makes;
  };
  const size_t before = made.size();
  EXPECT_TRUE(dropOn(f, viewport->mapTo(f, QPoint(300, 300))));
  EXPECT_EQ(made.size(), before + 1);
  makes = false;
  messages.clear();
  EXPECT_TRUE(dropOn(f, viewport->mapTo(f, QPoint(500, 300))));
  EXPECT_EQ(made.size(), before + 1);
  EXPECT_EQ(asked, (std::vector<std::string>(2, "データ操作\\フィルタリング")));
  EXPECT_EQ(messages, std::vector<std::string>{"「データ操作\\フィルタリング」からはアイコンを作れません。"});
  iconcreate::hooks() = iconcreate::Hooks{};
  flowCommands() = FlowCommands{};
}

// A shown icon takes the pointer only on its picture and caption: beside
// them, within the icon control's square, the canvas lies open.
TEST_F(CanvasDropTest, AnIconTakesThePointerOnlyOnItsParts) {
  PrjFlow* f = newFlow();
  f->resize(1000, 800);
  f->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  qelNode* node = nullptr;
  ASSERT_TRUE(iconcreate::makeNewIconOfKind(*f, 3000, 3000, "N1", nodekind::Filtering, node));
  UsrIcon* icon = f->icon(node->key());
  ASSERT_TRUE(icon);
  QApplication::processEvents();
  QWidget* canvas = f->canvas();
  const QRect picture(icon->pos() + (icon->imageRect().topLeft() / platform::kTwipsPerPixelReal).toPoint(),
                      (icon->imageRect().size() / platform::kTwipsPerPixelReal).toSize());
  QWidget* hit = canvas->childAt(picture.center());
  EXPECT_TRUE(hit == icon || icon->isAncestorOf(hit)) << "the picture does not take the pointer";
  for (const QPoint beside : {picture.center() + QPoint(150, 0), picture.center() + QPoint(0, 150),
                              picture.center() + QPoint(300, 300)}) {
    QWidget* there = canvas->childAt(beside);
    EXPECT_FALSE(there == icon || icon->isAncestorOf(there))
        << "the icon's empty square takes the pointer at " << beside.x() << "," << beside.y();
  }
}

}  // namespace
