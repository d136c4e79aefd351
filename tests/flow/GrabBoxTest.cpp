// The grab box on a memo of the flow canvas, driven offscreen through the
// window's mouse events, and the mouse-wheel hook of the flow windows.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWindow>
#include <filesystem>

#include "tests/system/RecordingMenuOwner.h"
#include "FlowFixture.h"
#include "FlowWindowTest.h"
#include "execution/RunServices.h"
#include "flow/GrabBox.h"
#include "flow/PrjFlow.h"
#include "flow/WheelHook.h"
#include "model/NodeServices.h"
#include "platform/Encoding.h"
#include "commonui/MessageWindow.h"
#include "system/PopUpMenuOwner.h"

namespace fs = std::filesystem;

namespace {

const QRect kMemo(80, 24, 160, 66);

class GrabBoxTest : public FlowWindowTest {
 protected:
  void SetUp() override {
    FlowWindowTest::SetUp();
    flow = newFlow();
    flow->setGeometry(300, 200, 480, 360);
    flow->show();
    memo = flow->rtBox(1);
    memo->setGeometry(kMemo);
    memo->setPlainText("some memo text");
    memo->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    grab.stop_grab_box();
    modGrabCtrl::unhookMouseWheelHook();
    shell::setPopUpMenuOwner(nullptr);
    FlowWindowTest::TearDown();
  }
  void start() {
    modGrabCtrl::setActiveGrabCtrl(&grab, false);
    grab.start_grab_box(flow->canvas(), memo, &owner);
  }
  // Mouse input as the window system delivers it, at screen points.
  QPoint local(QPoint global) const { return flow->mapFromGlobal(global); }
  void press(QPoint global, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mousePress(flow->windowHandle(), b, {}, local(global));
  }
  void moveTo(QPoint global) { QTest::mouseMove(flow->windowHandle(), local(global)); }
  void release(QPoint global, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseRelease(flow->windowHandle(), b, {}, local(global));
  }
  QPoint memoPoint(int x, int y) const { return memo->mapToGlobal(QPoint(x, y)); }
  QPoint canvasPoint(int x, int y) const { return flow->canvas()->mapToGlobal(QPoint(x, y)); }
  // A drag from a screen point to another, one pixel at a time.
  void drag(QPoint from, int dx, int dy) {
    press(from);
    QPoint p = from;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 1; i <= steps; ++i) {
      p = from + QPoint(dx * i / steps, dy * i / steps);
      moveTo(p);
    }
    release(p);
  }
  // A click on the memo selects it and shows the handles.
  void select() {
    press(memoPoint(20, 20));
    release(memoPoint(20, 20));
  }

  PrjFlow* flow = nullptr;
  QTextEdit* memo = nullptr;
  clsGrabCtrl grab;
  RecordingMenuOwner owner;
};

TEST_F(GrabBoxTest, AResizeThroughAnyHandleStopsAtTheSmallestBox) {
  struct Case {
    int handle, dx, dy;  // a drag far inwards
    QRect expected;
  };
  const Case cases[] = {
      {1, 200, 200, {80 + 139, 24 + 35, 21, 31}}, {2, 0, 200, {80, 24 + 35, 160, 31}},
      {3, -200, 200, {80, 24 + 35, 21, 31}},      {4, 200, 0, {80 + 139, 24, 21, 66}},
      {5, -200, 0, {80, 24, 21, 66}},             {6, 200, -200, {80 + 139, 24, 21, 31}},
      {7, 0, -200, {80, 24, 160, 31}},            {8, -200, -200, {80, 24, 21, 31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    memo->setGeometry(kMemo);
    start();
    select();
    ASSERT_TRUE(grab.handlesShown());
    QWidget* h = grab.handle(c.handle);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->size(), QSize(7, 7));
    drag(h->mapToGlobal(QPoint(3, 3)), c.dx, c.dy);
    EXPECT_FALSE(grab.tracking());
    EXPECT_EQ(memo->geometry(), c.expected);
    EXPECT_TRUE(grab.handlesShown()) << "the handles come back around the box";
    grab.stop_grab_box();
  }
  // The handles sit around the box: 1 top left, 8 bottom right.
  memo->setGeometry(kMemo);
  start();
  select();
  EXPECT_EQ(grab.handle(1)->geometry().topLeft(), QPoint(80 - 7, 24 - 7));
  EXPECT_EQ(grab.handle(2)->geometry().topLeft(), QPoint(80 + 80 - 3, 24 - 7));
  EXPECT_EQ(grab.handle(8)->geometry().topLeft(), QPoint(80 + 160, 24 + 66));
}

TEST_F(GrabBoxTest, AMoveKeepsTheSizeAndADropOutsideGoesOnlyWhereDropsAreAccepted) {
  start();
  drag(memoPoint(50, 30), 37, 15);
  EXPECT_EQ(memo->geometry(), QRect(117, 39, 160, 66));
  EXPECT_EQ(grab.selectedChild(), memo);

  // another window, beside the flow window
  QWidget other;
  other.setGeometry(20, 20, 200, 150);
  other.show();
  QApplication::processEvents();
  const QPoint from = memoPoint(50, 30);
  const QPoint onOther = other.mapToGlobal(QPoint(100, 75));
  drag(from, onOther.x() - from.x(), onOther.y() - from.y());
  EXPECT_EQ(memo->parentWidget(), flow->canvas());
  EXPECT_EQ(memo->geometry(), QRect(117, 39, 160, 66)) << "no window there takes it";

  other.setProperty("GrabAcceptDragDrop", 1);
  drag(from, onOther.x() - from.x(), onOther.y() - from.y());
  EXPECT_EQ(memo->parentWidget(), &other);
  EXPECT_EQ(memo->geometry(), QRect(100 - 50, 75 - 30, 160, 66));
  memo->setParent(flow->canvas());
}

TEST_F(GrabBoxTest, AClickOutsideEndsTheBoxAndTakesEveryFilterAndAttributeAway) {
  start();
  ASSERT_TRUE(grab.grab_is_active());
  EXPECT_FALSE(grab.watchedWidgets().empty());
  EXPECT_TRUE(memo->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(flow->canvas()->property("GrabAcceptDragDrop").toInt(), 1);

  // while it is on, a click on the memo's text reaches the canvas: no caret
  QTextCursor c = memo->textCursor();
  c.setPosition(0);
  memo->setTextCursor(c);
  press(memoPoint(100, 10));
  EXPECT_TRUE(grab.tracking());
  moveTo(memoPoint(110, 14));
  release(memoPoint(110, 14));
  EXPECT_EQ(memo->textCursor().position(), 0);
  EXPECT_EQ(memo->geometry(), QRect(90, 28, 160, 66));

  press(canvasPoint(400, 300));
  release(canvasPoint(400, 300));
  EXPECT_FALSE(grab.grab_is_active());
  EXPECT_EQ(modGrabCtrl::getActiveGrabCtrl(), nullptr);
  EXPECT_TRUE(grab.watchedWidgets().empty());
  EXPECT_FALSE(flow->canvas()->property("GrabAcceptDragDrop").isValid());
  for (QWidget* w : flow->canvas()->findChildren<QWidget*>()) {
    EXPECT_FALSE(w->testAttribute(Qt::WA_TransparentForMouseEvents)) << w->objectName().toStdString();
    EXPECT_FALSE(w->property("GrabPrevHwnd").isValid()) << w->objectName().toStdString();
  }
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(grab.handle(n)->isHidden());

  // the memo takes its clicks again, and the next save writes where it is
  press(memoPoint(60, 10));
  release(memoPoint(60, 10));
  EXPECT_GT(memo->textCursor().position(), 0);
  flow->doExportMemoInfo();
  const auto lines = platform::readTextLines(flow->getWorkPath() + "/memoInfomation.txt");
  ASSERT_TRUE(lines && lines->size() == 1);
  EXPECT_EQ((*lines)[0], "True, 1350 , 420 , 2400 , 990 , 16777215 , 0 ,True");
}

TEST_F(GrabBoxTest, ARightClickOnTheBoxOpensTheOwnersMemoMenu) {
  start();
  select();
  press(memoPoint(30, 30), Qt::RightButton);
  release(memoPoint(30, 30), Qt::RightButton);
  EXPECT_EQ(owner.calls, std::vector<std::string>{"mnuRtTextMenu"});
  EXPECT_EQ(shell::popUpMenuOwner(), &owner);
  EXPECT_FALSE(grab.handlesShown());
  EXPECT_TRUE(grab.grab_is_active());

  // elsewhere on the canvas it ends the box and opens nothing
  press(canvasPoint(400, 300), Qt::RightButton);
  release(canvasPoint(400, 300), Qt::RightButton);
  EXPECT_EQ(owner.calls.size(), 1u);
  EXPECT_FALSE(grab.grab_is_active());

  // started again on another memo, it stays the active box and moves that
  // memo only
  QTextEdit* other = flow->rtBox(2);
  other->setGeometry(300, 150, 100, 50);
  other->show();
  start();
  grab.start_grab_box(flow->canvas(), other, &owner);
  EXPECT_EQ(modGrabCtrl::getActiveGrabCtrl(), &grab);
  drag(other->mapToGlobal(QPoint(10, 10)), 5, 5);
  EXPECT_EQ(other->geometry(), QRect(305, 155, 100, 50));
  EXPECT_EQ(memo->geometry(), kMemo);
  grab.stop_grab_box();

  // a box made active stops the one that was
  clsGrabCtrl second;
  start();
  modGrabCtrl::setActiveGrabCtrl(&second, false);
  EXPECT_FALSE(grab.grab_is_active());
  EXPECT_EQ(modGrabCtrl::getActiveGrabCtrl(), &second);
  modGrabCtrl::setActiveGrabCtrl(nullptr, true);
}

// ---------------------------------------------------------------- wheel

class WheelHookTest : public GrabBoxTest {
 protected:
  // One notch down over a widget at its point, as the window system sends
  // it to the widget under the mouse.
  static void notch(QWidget* w, QPoint at) {
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  }
};

TEST_F(WheelHookTest, ANotchOverAMemoScrollsTheCanvasOneStepAndOverAnotherWindowOnlyThatWindow) {
  nodeServices().activeEditProjectFlow = [this]() -> NodeFlowWindow* { return flow; };
  modGrabCtrl::installWheelHookServices();
  // the canvas sets the hook when it gets the focus
  ASSERT_FALSE(modGrabCtrl::mouseWheelHookSet());
  flow->activateWindow();
  flow->canvas()->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(modGrabCtrl::mouseWheelHookSet());
  QScrollBar* v = flow->VScroll1();
  const int step = v->singleStep();
  ASSERT_GT(step, 0);

  // over the memo, and the same turn handed on to its parents as Qt does
  // with a turn a widget leaves: one step
  notch(memo->viewport(), QPoint(10, 10));
  notch(memo, QPoint(11, 11));
  notch(flow->canvas(), QPoint(91, 35));
  EXPECT_EQ(v->value(), step);

  // over the message window: that window scrolls, the canvas does not
  msgWndFrm messageWindow;
  messageWindow.setGeometry(20, 20, 250, 150);
  messageWindow.show();
  for (int i = 0; i < 200; ++i) messageWindow.prtMessage("line " + std::to_string(i));
  QApplication::processEvents();
  QScrollBar* mv = messageWindow.textBox()->verticalScrollBar();
  mv->setValue(0);
  notch(messageWindow.textBox()->viewport(), QPoint(20, 20));
  EXPECT_GT(mv->value(), 0);
  EXPECT_EQ(v->value(), step);

  // a node run takes the hook away; the canvas then scrolls by itself
  auto& rs = execution::runServices();
  ASSERT_TRUE(rs.wheelHookInstalled());
  rs.removeWheelHook();
  EXPECT_FALSE(modGrabCtrl::mouseWheelHookSet());
  notch(memo->viewport(), QPoint(10, 10));
  EXPECT_EQ(v->value(), step);
  notch(flow->canvas(), QPoint(91, 35));
  EXPECT_EQ(v->value(), 2 * step);
  rs.installWheelHook();
  EXPECT_TRUE(modGrabCtrl::mouseWheelHookSet());

  // the window's unload takes it away too
  flow->closeWithOutSave = true;
  Module1::closePrjFlow(flow);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(modGrabCtrl::mouseWheelHookSet());
}

}  // namespace
