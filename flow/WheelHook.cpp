/*
 * Watches the wheel events of the whole application through one filter object held in g_hook and
 * passes the vertical angle to the active flow window. Setting the hook first clears an earlier
 * one, so at most one filter is installed. The filter returns false on each path, so the event
 * goes on to its receiver as usual.
 */
#include "flow/WheelHook.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include "execution/RunServices.h"
#include "flow/PrjFlow.h"
#include "model/NodeServices.h"

namespace modGrabCtrl {
namespace {

class WheelHook : public QObject {
 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    // An application filter also sees events for objects that are not widgets, so this test must
    // come before the cast.
    if (event->type() != QEvent::Wheel || !receiver->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(receiver);
    auto* wheel = static_cast<QWheelEvent*>(event);
    // A turn that a widget left goes on to its parents; the hook takes it
    // once, at the widget under the mouse.
    QWidget* top = w->window();
    // childAt gives null where no child lies under the mouse; the window itself then counts as the
    // target.
    QWidget* under = top->childAt(top->mapFromGlobal(wheel->globalPosition().toPoint()));
    if ((under ? under : top) != w) return false;
    auto& active = nodeServices().activeEditProjectFlow;
    if (auto* flow = active ? dynamic_cast<PrjFlow*>(active()) : nullptr)
      flow->moveScrollFromWheel(wheel->angleDelta().y(), w);
    return false;
  }
};

WheelHook* g_hook = nullptr;

}  // namespace

void setMouseWheelHook() {
  unhookMouseWheelHook();
  if (!qApp) return;
  g_hook = new WheelHook;
  qApp->installEventFilter(g_hook);
}

void unhookMouseWheelHook() {
  if (!g_hook) return;
  if (qApp) qApp->removeEventFilter(g_hook);
  delete g_hook;
  g_hook = nullptr;
}

bool mouseWheelHookSet() { return g_hook != nullptr; }

void installWheelHookServices() {
  auto& rs = execution::runServices();
  rs.wheelHookInstalled = [] { return mouseWheelHookSet(); };
  rs.removeWheelHook = [] { unhookMouseWheelHook(); };
  rs.installWheelHook = [] { setMouseWheelHook(); };
}

}  // namespace modGrabCtrl
