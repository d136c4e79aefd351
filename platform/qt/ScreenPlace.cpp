#include "platform/qt/ScreenPlace.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform {
namespace {

// The room the window system's frame adds around a window's client area: the
// window's own once shown, else its owner's window's.
QMargins frameMargins(const QWidget& window, const QWidget* owner) {
  const QWidget* measured = window.isVisible() ? &window : (owner ? owner->window() : nullptr);
  if (!measured || !measured->isVisible()) return {};
  const QRect f = measured->frameGeometry(), g = measured->geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The size the window shows at: a window not shown yet and never resized
// takes the size of its content when shown.
QSize shownSize(QWidget& window) {
  if (!window.isVisible() && !window.testAttribute(Qt::WA_Resized)) window.adjustSize();
  return window.size();
}

}  // namespace

QRect fittedFrame(const QRect& frame, const QRect& area) {
  if (area.isEmpty()) return frame;
  QRect r = frame;
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

QRect usableArea(const QWidget* owner, QPoint at) {
  const QScreen* screen = nullptr;
  if (owner) screen = owner->window()->screen();
  if (!screen) screen = QGuiApplication::screenAt(at);
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

namespace {

// Moves `window` so that its frame, with its top left corner wanted at `at`,
// lies in `area`.
void placeIn(QWidget& window, QPoint at, const QRect& area, const QWidget* owner) {
  const QRect frame(at, shownSize(window).grownBy(frameMargins(window, owner)));
  // move() places the frame's corner of a window that has a frame.
  window.move(fittedFrame(frame, area).topLeft());
}

}  // namespace

void placeOnScreen(QWidget& window, QPoint at, const QWidget* owner) {
  placeIn(window, at, usableArea(owner, at), owner);
}

void centreOnScreen(QWidget& window, const QWidget* owner) {
  const QRect area = usableArea(owner ? owner : &window);
  const QSize size = shownSize(window).grownBy(frameMargins(window, owner));
  placeIn(window, area.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1), area, owner);
}

void centreOver(QWidget& window, const QWidget& owner) {
  const QSize size = shownSize(window).grownBy(frameMargins(window, &owner));
  const QPoint centre = owner.window()->frameGeometry().center();
  // QRect::center() of a frame at p is p + (size - 1) / 2.
  placeIn(window, centre - QPoint((size.width() - 1) / 2, (size.height() - 1) / 2), usableArea(&owner), &owner);
}

}  // namespace platform
