// The diagram control's mouse and keyboard: events raised with buttons,
// Shift/Ctrl/Alt bits and key codes as the network window reads them, and
// the drag of each mouse mode.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPen>
#include <algorithm>

#include "netmodule/windows/GraphCorvaneImpl.h"
#include "netmodule/windows/Graph_Corvane.h"

using cvmodule::diagram::LinkItem;
using cvmodule::diagram::NodeItem;

namespace {

// Left 1, right 2, middle 4.
int buttonBits(Qt::MouseButtons b) {
  // The bits add up, so left and right held together give 3.
  return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// Shift 1, Ctrl 2, Alt 4.
int shiftBits(Qt::KeyboardModifiers m) {
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// The virtual-key code of a key (Delete is 46); 0 for keys without one.
int keyCode(const QKeyEvent& e) {
  // Letters and digits give their ASCII codes, whatever the Shift state; F1 to F24 give 112 to
  // 135.
  const int k = e.key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 112 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

constexpr double kLinkSlackPixels = 3;

}  // namespace

void Graph_Corvane::mousePressEvent(QMouseEvent* event) {
  const QPointF at = mapToScene(event->position().toPoint());
  QString key;
  int hit = d->hitAt(at, key);
  setFocus(Qt::MouseFocusReason);
  if (hit == 0) {
    // a link is hit a few pixels either side, whatever the zoom
    const QTransform t = viewportTransform();
    // m11 and m22 are pixels per diagram unit, so at a scale of 0.5 the 3 pixels become 6 units.
    // The floor keeps a zero scale from dividing by zero.
    const double sx = kLinkSlackPixels / std::max(1e-9, std::abs(t.m11()));
    const double sy = kLinkSlackPixels / std::max(1e-9, std::abs(t.m22()));
    // Reached when the exact point hit neither node nor link, so the slack cannot take a press
    // away from a node.
    for (QGraphicsItem* item : d->scene.items(QRectF(at.x() - sx, at.y() - sy, 2 * sx, 2 * sy),
                                             Qt::IntersectsItemShape, Qt::DescendingOrder))
      if (item->type() == LinkItem::Type && item->isVisible()) {
        hit = 2;
        key = static_cast<LinkItem*>(item)->key();
        break;
      }
  }
  // Raised before the drag is set up, so a handler can still choose the mouse mode for this very
  // press: startGesture reads it afterwards. hit and key describe the shapes as they were before
  // the handler ran.
  emit GraphMouseDown(buttonBits(event->button()), shiftBits(event->modifiers()), at.x(), at.y(), hit, key);
  if (d->gesture.active) return;  // a second button joins the drag under way

  // The handler may have changed the shapes: look again.
  NodeItem* node = nullptr;
  QString again;
  d->hitAt(at, again, &node);
  auto& g = d->gesture;
  // Clears what the last drag left behind, such as origins and leftPressNode.
  g = {};
  g.active = true;
  g.button = event->button();
  g.modifiers = event->modifiers();
  g.pressPixel = event->position().toPoint();
  g.pressAt = at;
  g.pressNode = node;
  // The rectangle really shown, which is usable even while the stored border is empty. Border and
  // scale are frozen here because panning changes the view during the drag.
  g.pressBorder = sceneRect();
  g.scaleX = transform().m11();
  g.scaleY = transform().m22();
  startGesture();
}

// Sets up the drag for the current mouse mode from the press data in gesture. It runs at the press
// and again when the mode changes in mid-drag, so it must not rely on being called at the press.
void Graph_Corvane::startGesture() {
  auto& g = d->gesture;
  g.mode = d->mouseMode;
  switch (g.mode) {
    case 1:
      if (g.button != Qt::LeftButton) break;
      if (!g.pressNode) {
        if (!(g.modifiers & Qt::ControlModifier)) d->select({});
        break;
      }
      if (g.modifiers & Qt::ControlModifier) {
        auto sel = d->selection;
        // Ctrl toggles: a node that was not in the selection is added, one that was is taken out.
        if (std::erase(sel, g.pressNode) == 0) sel.push_back(g.pressNode);
        d->select(sel);
      } else if (!g.pressNode->marked()) {
        // A node that is already selected keeps the whole selection, so that a group can be
        // dragged by one of its members.
        d->select({g.pressNode});
      }
      // A Ctrl press that has just deselected the node records no origins, and the moves that
      // follow shift nothing.
      if (g.pressNode->marked())
        for (NodeItem* n : d->selection) g.origins.emplace_back(n, n->pos());
      break;
    case 2:
    case 4:
      d->band->setGeometry(QRect(g.pressPixel, QSize(1, 1)));
      d->band->show();
      break;
    case 5:
      // A press outside a node leaves rubberLink null, and the move and release steps of this mode
      // then do nothing.
      if (g.pressNode) {
        d->rubberLink = d->scene.addLine(QLineF(g.pressNode->pos(), g.pressAt),
                                         QPen(d->look.linkColor, d->look.linkWidth, Qt::DashLine));
        // Above nodes and links, so the line stays visible where it crosses them.
        d->rubberLink->setZValue(2);
      }
      break;
    default:
      break;
  }
}

void Graph_Corvane::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pixel = event->position().toPoint();
  const QPointF at = mapToScene(pixel);
  emit GraphMouseMove(buttonBits(event->buttons()), shiftBits(event->modifiers()), at.x(), at.y());
  auto& g = d->gesture;
  if (!g.active) return;
  if (d->mouseMode != g.mode) {
    // the handler switched modes in the middle of the drag
    d->band->hide();
    delete d->rubberLink;
    d->rubberLink = nullptr;
    // startGesture fills the origins again if the new mode moves nodes.
    g.origins.clear();
    startGesture();
  }
  switch (g.mode) {
    case 1:
      if (g.origins.empty() || at == g.pressAt) break;
      // Each place is the origin plus the whole offset since the press, not a sum of small steps,
      // so the nodes keep their distances from each other.
      for (const auto& [n, origin] : g.origins) n->moveTo(origin + (at - g.pressAt));
      g.moved = true;
      d->changed = true;
      break;
    case 2:
    case 4:
      d->band->setGeometry(QRect(g.pressPixel, pixel).normalized());
      break;
    case 3: {
      // Measured in pixels, because the diagram point under the mouse shifts as the border moves.
      const QPoint step = pixel - g.pressPixel;
      if (step.isNull()) break;
      // The border moves against the mouse so that the drawing follows it: 40 pixels to the right
      // at a scale of 2 move the border 20 units to the left.
      d->border = g.pressBorder.translated(-step.x() / g.scaleX, -step.y() / g.scaleY);
      applyView();
      d->changed = true;
      break;
    }
    case 5:
      if (!d->rubberLink) break;
      d->rubberLink->setLine(QLineF(g.pressNode->pos(), at));
      // Stays set once the mouse has been outside the node, so that coming back to it counts as a
      // link to itself and a mere click does not.
      if (!g.pressNode->shape().contains(g.pressNode->mapFromScene(at))) g.leftPressNode = true;
      break;
    default:
      break;
  }
}

void Graph_Corvane::finishGesture(const QPoint& pixel) {
  auto& g = d->gesture;
  // Cleared first, so a LinkRequest handler that deletes a node finds no drag under way.
  g.active = false;
  switch (g.mode) {
    case 2: {
      d->band->hide();
      const QRect r = QRect(g.pressPixel, pixel).normalized();
      if (r.width() < 3 || r.height() < 3) break;  // a click is no zoom
      // Both corners are mapped while the old view still holds; applyView changes the mapping.
      // beforeZoom keeps its value, so ResetZoom can go back.
      d->border = QRectF(mapToScene(r.topLeft()), mapToScene(r.bottomRight())).normalized();
      applyView();
      d->changed = true;
      break;
    }
    case 4: {
      d->band->hide();
      const QRectF r = QRectF(g.pressAt, mapToScene(pixel)).normalized();
      std::vector<NodeItem*> chosen;
      for (QGraphicsItem* item : d->scene.items(r, Qt::IntersectsItemShape))
        if (item->type() == NodeItem::Type && item->isVisible()) chosen.push_back(static_cast<NodeItem*>(item));
      // The scene returns items by stacking order; sorting by serial gives the selection in
      // insertion order.
      std::sort(chosen.begin(), chosen.end(),
                [](const NodeItem* a, const NodeItem* b) { return a->serial() < b->serial(); });
      d->select(std::move(chosen));
      break;
    }
    case 5: {
      if (!d->rubberLink) break;
      delete d->rubberLink;
      d->rubberLink = nullptr;
      NodeItem* target = nullptr;
      QString key;
      d->hitAt(mapToScene(pixel), key, &target);
      // A drag that ends on its own start node asks for a link only if it left that node on the
      // way.
      if (target && (target != g.pressNode || g.leftPressNode)) emit LinkRequest(g.pressNode->key(), target->key());
      break;
    }
    default:
      break;
  }
  g.origins.clear();
  // Modes 2 to 5 serve a single drag; after it the mouse is back in mode 1, even if a LinkRequest
  // handler set another.
  if (g.mode >= 2) d->mouseMode = 1;
}

void Graph_Corvane::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pixel = event->position().toPoint();
  // The drag ends before GraphMouseUp is raised, so its handler sees the new selection and border.
  // The point is mapped afterwards and so belongs to the view after a zoom. Releasing another
  // button does not end the drag.
  if (d->gesture.active && event->button() == d->gesture.button) finishGesture(pixel);
  const QPointF at = mapToScene(pixel);
  QString key;
  const int hit = d->hitAt(at, key);
  emit GraphMouseUp(buttonBits(event->button()), shiftBits(event->modifiers()), at.x(), at.y(), hit, key);
}

// Qt sends this in place of the second press, so no drag starts and the release that follows just
// raises GraphMouseUp.
void Graph_Corvane::mouseDoubleClickEvent(QMouseEvent*) { emit GraphDblClick(); }

// The base class is not called, so arrow and page keys do not scroll the view.
void Graph_Corvane::keyPressEvent(QKeyEvent* event) {
  emit GraphKeyDown(selectedNodeTexts(), keyCode(*event), shiftBits(event->modifiers()));
}

void Graph_Corvane::wheelEvent(QWheelEvent*) {}  // the view never scrolls on its own
