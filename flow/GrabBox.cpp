/*
 * Lets the user move and resize one child widget of a container with the mouse, by eight handles
 * and a rubber band. start_grab_box puts event filters on the container and its descendants and
 * makes the descendants transparent to the mouse, so that presses on them reach the container. A
 * left press on the target or on a handle starts tracking, moves change only the band, and the
 * release gives the widget its new geometry and shows the handles around it. stop_grab_box takes
 * filters, marks and transparency off again. A module-wide pointer names the active box; starting
 * a box does not set it, setActiveGrabCtrl does.
 */
#include "flow/GrabBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QVariant>

#include "system/PopUpMenuOwner.h"

namespace {

// Properties the box gives the widgets it works on.
constexpr const char* kWatched = "GrabPrevHwnd";          // its events are watched
// Set on the container by start_grab_box and cleared by restoreWidgets; endTracking looks for it
// when a widget is dropped outside the container.
constexpr const char* kAcceptDrop = "GrabAcceptDragDrop";  // 1: boxes may be dropped in
constexpr const char* kBoxId = "GrabBoxID";                // a handle's number

// Not owned. The destructor and stop_grab_box clear it when it points to their own box.
clsGrabCtrl* g_active = nullptr;

// A handle: a small square in the highlight colour, outlined in the
// highlight-text colour.
class GrabHandle : public QWidget {
 public:
  // The id also indexes the cursor table, so it must lie within 0 to 8. Handles run row by row: 1
  // to 3 along the top, 4 left, 5 right, 6 to 8 along the bottom.
  GrabHandle(QWidget* parent, int id) : QWidget(parent) {
    setObjectName(QStringLiteral("GrabHwnd%1").arg(id));
    setProperty(kBoxId, id);
    static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,    Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                             Qt::SizeBDiagCursor, Qt::SizeHorCursor,   Qt::SizeHorCursor,
                                             Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeFDiagCursor};
    setCursor(shapes[id]);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::HighlightedText));
    // drawRect paints one pixel beyond the given width and height, so the rectangle is made
    // smaller to keep the outline inside the handle.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

// The mode is the number of the dragged handle, or 0 for moving the whole widget; the shapes match
// those of GrabHandle.
Qt::CursorShape cursorOfMode(int mode) {
  switch (mode) {
    case 1:
    case 8:
      return Qt::SizeFDiagCursor;
    case 2:
    case 7:
      return Qt::SizeVerCursor;
    case 3:
    case 6:
      return Qt::SizeBDiagCursor;
    case 4:
    case 5:
      return Qt::SizeHorCursor;
    default:
      return Qt::ArrowCursor;
  }
}

// The cast holds for mouse events only, so callers check the event type first.
QPoint globalPosOf(const QEvent* e) { return static_cast<const QMouseEvent*>(e)->globalPosition().toPoint(); }
Qt::MouseButton buttonOf(const QEvent* e) { return static_cast<const QMouseEvent*>(e)->button(); }

}  // namespace

clsGrabCtrl::clsGrabCtrl() = default;

// The handles are children of their container, which deletes them; only the band is deleted here.
clsGrabCtrl::~clsGrabCtrl() {
  if (m_active) stop_grab_box();
  if (g_active == this) g_active = nullptr;
  delete m_band;
}

QWidget* clsGrabCtrl::handle(int n) const { return n >= 1 && n <= 8 ? m_handles[n].data() : nullptr; }

std::vector<QWidget*> clsGrabCtrl::watchedWidgets() const {
  std::vector<QWidget*> out;
  for (const auto& w : m_watched)
    if (w) out.push_back(w);
  return out;
}

// ---------------------------------------------------------------- start and stop

void clsGrabCtrl::start_grab_box(QWidget* container, QWidget* textBox, shell::PopUpMenuOwner* form) {
  // Started again on another memo: the widgets of the last start come back
  // first, so that the new start watches them anew.
  if (m_active) restoreWidgets();
  m_active = true;
  m_watched.clear();
  m_madeTransparent.clear();
  m_tracking = false;
  m_trackTarget = nullptr;
  m_mode = 0;
  m_handlesShown = false;
  m_selected = nullptr;
  // Handles are children of one container, so another container needs its own set, while a restart
  // on the same one uses the existing eight again.
  if (m_container != container)
    for (auto& h : m_handles) h = nullptr;
  m_container = container;
  // The mark keeps a widget from being watched twice. restoreWidgets has already taken off this
  // box's own marks, so a restart on the same container passes the test.
  if (container && !container->property(kWatched).isValid()) {
    watch(container);
    container->setProperty(kAcceptDrop, 1);
    for (int n = 1; n <= 8; ++n) {
      if (!m_handles[n]) {
        auto* h = new GrabHandle(container, n);
        h->setGeometry(0, 0, kHandleSize, kHandleSize);
        h->hide();
        m_handles[n] = h;
      }
      // Handles get the filter without going through watch, so they are not in m_watched: they
      // stay open to the mouse, and restoreWidgets has to remove their filters separately.
      m_handles[n]->installEventFilter(this);
    }
    for (QWidget* w : container->findChildren<QWidget*>())
      if (handleNumber(w) == 0 && !w->property(kWatched).isValid()) watch(w);
  }
  m_form = form;
  m_textBox = textBox;
  // This must follow the watching, since the transparency is set on the widgets in m_watched. No
  // handles show yet; they first appear when a press on the target is released.
  grab_box_EnableContainerDrag(container, true, textBox);
}

// Filter, mark and list entry belong together: restoreWidgets walks m_watched to undo the other
// two.
void clsGrabCtrl::watch(QWidget* w) {
  w->installEventFilter(this);
  w->setProperty(kWatched, true);
  m_watched.emplace_back(w);
  // The selected child going away takes the handles with it.
  m_connections.push_back(connect(w, &QObject::destroyed, this, [this] {
    if (!m_selected) hideHandles();
  }));
}

void clsGrabCtrl::stop_grab_box() {
  restoreWidgets();
  // keepOthers has to be true: with false, setActiveGrabCtrl would find this box still active and
  // call stop_grab_box again, without end.
  if (g_active == this) modGrabCtrl::setActiveGrabCtrl(nullptr, true);
  m_active = false;
}

void clsGrabCtrl::restoreWidgets() {
  // A widget that is already gone does not keep the others from being
  // restored.
  if (m_tracking) {
    // A drag cut short gives back the mouse and the cursor. The widget keeps its old geometry,
    // because only endTracking applies the band's rectangle.
    drawBand(false);
    if (m_container) {
      m_container->releaseMouse();
      if (m_containerHadCursor)
        m_container->setCursor(m_containerCursor);
      else
        m_container->unsetCursor();
    }
    m_tracking = false;
    m_trackTarget = nullptr;
    m_mode = 0;
  }
  grab_box_EnableContainerDrag(m_container, false, nullptr);
  for (const auto& w : m_watched) {
    if (!w) continue;
    w->removeEventFilter(this);
    // An invalid QVariant removes the dynamic property, so the isValid test in start_grab_box lets
    // the widget be watched again.
    w->setProperty(kWatched, QVariant());
  }
  m_watched.clear();
  for (const auto& c : m_connections) disconnect(c);
  m_connections.clear();
  for (const auto& h : m_handles)
    if (h) h->removeEventFilter(this);
  if (m_container) m_container->setProperty(kAcceptDrop, QVariant());
}

// Works on the members alone. With drag mode off, placeHandles shows nothing.
void clsGrabCtrl::grab_box_EnableContainerDrag(QWidget* container, bool enabled, QWidget* target) {
  (void)container;
  m_dragMode = enabled;
  m_target = target;
  setChildrenTransparent(enabled);
  if (!enabled) hideHandles();
}

void clsGrabCtrl::setChildrenTransparent(bool on) {
  if (on) {
    for (const auto& w : m_watched) {
      // Widgets that were transparent before are passed over and not recorded, so switching off
      // leaves them as they were.
      if (!w || w == m_container || w->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
      w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
      m_madeTransparent.emplace_back(w);
    }
  } else {
    for (const auto& w : m_madeTransparent)
      if (w) w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_madeTransparent.clear();
  }
}

// ---------------------------------------------------------------- events

bool clsGrabCtrl::eventFilter(QObject* watched, QEvent* event) {
  // True keeps the event from its widget, false lets it through. The container is tested first,
  // then the handles, and what remains is a watched descendant.
  if (!m_active || !watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (w == m_container) return containerEvent(event);
  if (handleNumber(w)) return handleEvent(w, event);
  return childEvent(w, event);
}

bool clsGrabCtrl::containerEvent(QEvent* event) {
  if (m_textBox && m_textBox->isHidden()) {
    // The memo went away: nothing more to grab.
    m_textBox = nullptr;
    grab_box_EnableContainerDrag(m_container, false, nullptr);
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseMove:
      if (!m_tracking) return false;
      trackStep(globalPosOf(event));
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const QPoint global = globalPosOf(event);
      const Qt::MouseButton button = buttonOf(event);
      // A second button pressed during a drag is swallowed, so it neither ends the box nor opens
      // the menu.
      if (m_tracking) return true;
      QWidget* child = childAt(m_container->mapFromGlobal(global));
      // handleEvent does not take a double click, so one on a handle climbs to the container.
      // Without this test it would count as a click elsewhere and end the box.
      if (child && handleNumber(child)) return false;
      if (button == Qt::LeftButton) {
        if (child && child == m_target) {
          m_selected = child;
          hideHandles();
          beginTracking(child, 0, global);
          return true;
        }
        // A click anywhere else ends the grab box; the canvas takes it as
        // its own.  The box's place is its widget's own, so the memo needs
        // no move afterwards.
        stop_grab_box();
        return false;
      }
      if (button == Qt::RightButton) {
        if (!child || child != m_target) {
          stop_grab_box();
          return false;
        }
        hideHandles();
        if (m_form) {
          shell::setPopUpMenuOwner(m_form);
          m_form->callMenuMember("mnuRtTextMenu");
        }
        return true;
      }
      return false;
    }
    case QEvent::MouseButtonRelease:
      // During a drag the release of another button is swallowed; without a drag the release
      // passes on to the container.
      if (!m_tracking || buttonOf(event) != Qt::LeftButton) return m_tracking;
      endTracking(globalPosOf(event));
      return true;
    default:
      return false;
  }
}

// Keeps the handles on the selected widget when other code moves, resizes or hides it. During a
// drag they are hidden, so the setGeometry in endTracking does nothing here and the handles are
// placed once afterwards.
bool clsGrabCtrl::childEvent(QWidget* child, QEvent* event) {
  if (child != m_selected) return false;
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
      if (m_handlesShown) placeHandles(child);
      return false;
    case QEvent::Hide:
      if (m_handlesShown) hideHandles();
      return false;
    default:
      return false;
  }
}

// Left presses start a resize with the handle's number as the mode. Presses, moves and releases
// are all consumed, so they do not climb to the container and get handled a second time.
bool clsGrabCtrl::handleEvent(QWidget* handle, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      if (buttonOf(event) != Qt::LeftButton) return true;
      if (m_selected && !m_tracking) {
        hideHandles();
        beginTracking(m_selected, handleNumber(handle), globalPosOf(event));
      }
      return true;
    case QEvent::MouseMove:
      // The press on a handle may keep the mouse with the handle.
      if (m_tracking) trackStep(globalPosOf(event));
      return true;
    case QEvent::MouseButtonRelease:
      if (m_tracking && buttonOf(event) == Qt::LeftButton) endTracking(globalPosOf(event));
      return true;
    default:
      return false;
  }
}

// QWidget::childAt passes over widgets transparent to the mouse, so the list is walked by hand. It
// looks at direct children only, so a target nested deeper is not found.
QWidget* clsGrabCtrl::childAt(const QPoint& pos) const {
  if (!m_container) return nullptr;
  // Children of the container, the topmost first, transparent ones
  // included (they are transparent only for the box's sake).
  const QObjectList& kids = m_container->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (!(*it)->isWidgetType()) continue;
    auto* w = static_cast<QWidget*>(*it);
    if (!w->isHidden() && w->geometry().contains(pos)) return w;
  }
  return nullptr;
}

// Compares pointers, not the number property; 0 means no handle, which is why slot 0 of m_handles
// stays unused.
int clsGrabCtrl::handleNumber(const QWidget* w) const {
  if (!w) return 0;
  for (int n = 1; n <= 8; ++n)
    if (m_handles[n] == w) return n;
  return 0;
}

// ---------------------------------------------------------------- handles

void clsGrabCtrl::hideHandles() {
  for (const auto& h : m_handles)
    if (h) h->hide();
  m_handlesShown = false;
}

void clsGrabCtrl::placeHandles(QWidget* child) {
  // Hiding first means that an early return leaves no handle standing at an old place.
  hideHandles();
  if (!m_dragMode || !child || !m_container) return;
  const QRect r = modGrabCtrl::getWindowRectIn(m_container, child);
  // Right and bottom are one past the last pixel, so the handles sit just outside the widget. For
  // one at (100, 50) of 200 x 80, handle 2 has x = 100 + 100 - 3 = 197 and handle 5 stands at
  // (300, 87).
  const int left = r.x(), top = r.y(), right = r.x() + r.width(), bottom = r.y() + r.height();
  const int hw = r.width() / 2, hh = r.height() / 2, s = kHandleSize;
  const QPoint at[9] = {{},
                        {left - s, top - s},
                        {left + hw - 3, top - s},
                        {right, top - s},
                        {left - s, top + hh - 3},
                        {right, top + hh - 3},
                        {left - s, bottom},
                        {left + hw - 3, bottom},
                        {right, bottom}};
  for (int n = 1; n <= 8; ++n) {
    if (!m_handles[n]) continue;
    m_handles[n]->move(at[n]);
    m_handles[n]->show();
    m_handles[n]->raise();
  }
  m_handlesShown = true;
}

// ---------------------------------------------------------------- tracking

clsGrabCtrl::Rect clsGrabCtrl::globalRect(const QWidget* w) {
  // Screen coordinates let the rectangle be compared and moved across different parents. As in
  // placeHandles, right and bottom are one past the last pixel.
  const QPoint tl = w->mapToGlobal(QPoint(0, 0));
  return {tl.x(), tl.y(), tl.x() + w->width(), tl.y() + w->height()};
}

void clsGrabCtrl::beginTracking(QWidget* target, int mode, const QPoint& globalPos) {
  if (m_tracking || !m_container) return;
  m_tracking = true;
  m_trackTarget = target;
  // cursor() also returns an inherited cursor, so this flag tells whether to set the old one again
  // or to unset it and inherit as before.
  m_containerHadCursor = m_container->testAttribute(Qt::WA_SetCursor);
  m_containerCursor = m_container->cursor();
  // With the mouse grabbed, moves and the release reach the container's filter even when the
  // pointer is outside it.
  m_container->grabMouse();
  m_rect = m_drawn = globalRect(target);
  m_lastCursor = globalPos;
  m_mode = mode;
  setModeCursor();
  // drawBand returns when the state is unchanged, so the flag must be false for the next call to
  // show the band.
  m_bandDrawn = false;
  drawBand(true);
}

void clsGrabCtrl::setModeCursor() {
  if (m_container && m_mode != 0) m_container->setCursor(cursorOfMode(m_mode));
}

void clsGrabCtrl::drawBand(bool show) {
  if (m_bandDrawn == show) return;
  if (show && m_container) {
    // drawn over the window that holds the container
    QWidget* window = m_container->window();
    // The band is a child of the top-level window; when the container has come into another
    // window, a new band is made there.
    if (!m_band || m_band->parentWidget() != window) {
      delete m_band;
      m_band = new QRubberBand(QRubberBand::Rectangle, window);
    }
    m_band->setGeometry(QRect(window->mapFromGlobal(QPoint(m_drawn.left, m_drawn.top)), QSize(m_drawn.width(), m_drawn.height())));
    m_band->show();
    m_band->raise();
  } else if (m_band) {
    m_band->hide();
  }
  m_bandDrawn = show;
}

void clsGrabCtrl::trackStep(const QPoint& p) {
  if (!m_tracking) return;
  const int dx = p.x() - m_lastCursor.x(), dy = p.y() - m_lastCursor.y();
  m_lastCursor = p;
  Rect& r = m_rect;
  const int w = r.width(), h = r.height();
  // A corner handle sets two of these flags, an edge handle one, and mode 0 none. Handle 1 dragged
  // by (10, 5) moves left by 10 and top by 5, so the width shrinks by 10 and the height by 5.
  const bool left = m_mode == 1 || m_mode == 4 || m_mode == 6;
  const bool right = m_mode == 3 || m_mode == 5 || m_mode == 8;
  const bool top = m_mode >= 1 && m_mode <= 3;
  const bool bottom = m_mode >= 6 && m_mode <= 8;
  if (m_mode == 0) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
  // A step that would bring the size down to the minimum or below is dropped whole, not cut to
  // fit. The two directions are tested separately, so one can still change when the other is at
  // its limit.
  if (left && w - dx > kMinWidth) r.left += dx;
  if (right && w + dx > kMinWidth) r.right += dx;
  if (top && h - dy > kMinHeight) r.top += dy;
  if (bottom && h + dy > kMinHeight) r.bottom += dy;
  setModeCursor();
  if (!(r == m_drawn)) {
    // Hidden first, because drawBand ignores a call to show a band that is already shown and would
    // leave it at the old place.
    drawBand(false);
    m_drawn = r;
    drawBand(true);
  }
}

// The widget gets the last rectangle drawn; the release point p only helps to choose the parent.
void clsGrabCtrl::endTracking(const QPoint& p) {
  if (!m_tracking) return;
  drawBand(false);
  if (m_container) {
    if (m_containerHadCursor)
      m_container->setCursor(m_containerCursor);
    else
      m_container->unsetCursor();
    m_container->releaseMouse();
  }
  m_tracking = false;
  Rect r = m_drawn;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  QWidget* child = m_selected;
  if (child && m_container) {
    const Rect c = globalRect(m_container);
    const bool inside = p.x() >= c.left && p.x() <= c.right && p.y() >= c.top && p.y() <= c.bottom;
    QWidget* parent = nullptr;
    // A resize keeps the container as parent wherever the mouse is released. A move released
    // outside goes to the nearest widget under the pointer, or ancestor of it, that carries the
    // drop mark; with none, the widget keeps its parent and geometry.
    if (inside || m_mode != 0) {
      parent = m_container;
    } else {
      for (QWidget* w = QApplication::widgetAt(p); w; w = w->parentWidget())
        if (w->property(kAcceptDrop).toInt() == 1) {
          parent = w;
          break;
        }
    }
    if (parent) {
      parent->setUpdatesEnabled(false);
      if (parent != child->parentWidget()) {
        child->setParent(parent);
        // setParent hides a widget, so it has to be shown again.
        child->show();
      }
      // The rectangle is in screen coordinates and is mapped to the new parent, so the widget
      // lands where the band was.
      child->setGeometry(QRect(parent->mapFromGlobal(QPoint(r.left, r.top)), QSize(r.width(), r.height())));
      parent->setUpdatesEnabled(true);
    }
    m_selected = child;
    placeHandles(child);
  }
  m_trackTarget = nullptr;
  m_mode = 0;
}

// ---------------------------------------------------------------- module

namespace modGrabCtrl {

// Stops the former active box unless keepOthers is set or it is the same box. That stop clears
// g_active, so the new value is stored last.
void setActiveGrabCtrl(clsGrabCtrl* grab, bool keepOthers) {
  if (!keepOthers && g_active && g_active != grab) g_active->stop_grab_box();
  g_active = grab;
}

clsGrabCtrl* getActiveGrabCtrl() { return g_active; }

// Mapping through the screen also works for a window that is not a child of the container, such as
// one dropped into another parent. A null argument gives an empty rectangle.
QRect getWindowRectIn(const QWidget* container, const QWidget* window) {
  if (!container || !window) return {};
  return {container->mapFromGlobal(window->mapToGlobal(QPoint(0, 0))), window->size()};
}

}  // namespace modGrabCtrl
