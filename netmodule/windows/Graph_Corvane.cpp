/*
 * Holds the diagram's nodes and links and shows them in a graphics view that has no scrolling of
 * its own. Callers name shapes by key; inserting and deleting keep the scene, the lists and the
 * indexes in Impl in step, and the mouse code works on the same state. What is seen follows from
 * the border, the logical size and the fit flags, which applyView turns into a scene rectangle and
 * a scale, so a change to them has to end there. Layouts number the nodes by their place in the
 * node list and finish in placeNodes, which also fits the border.
 */
#include "netmodule/windows/Graph_Corvane.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <limits>

#include "netmodule/windows/GraphCorvaneImpl.h"
#include "netmodule/windows/GraphLayout.h"
#include "platform/qt/Modal.h"

using cvmodule::diagram::LinkItem;
using cvmodule::diagram::NodeItem;
namespace layout = cvmodule::graphlayout;

namespace {

bool printWithDialog(QPrinter& printer) {
  QPrintDialog dialog(&printer);
  return platform::execModal(dialog) == QDialog::Accepted;
}

Graph_Corvane::PrintSetup& printSetup() {
  // One setup shared by the controls of the process, created at first use with the print dialog as
  // default.
  static Graph_Corvane::PrintSetup setup = printWithDialog;
  return setup;
}

int16_t toInt16(double v) {
  const double r = std::round(v);
  // True for NaN alone, whose conversion to an integer would be undefined. Other values are
  // clamped: 40000 gives 32767.
  if (!(r == r)) return 0;
  return static_cast<int16_t>(std::clamp(r, double(std::numeric_limits<int16_t>::min()),
                                         double(std::numeric_limits<int16_t>::max())));
}

}  // namespace

// ---- the shared state's helpers

void Graph_Corvane::Impl::addText(NodeItem* n) {
  auto& list = nodesByText[n->text()];
  // Appending would not do: SetNodeText can give an old node a text that newer nodes already
  // carry. The order by serial lets NodeKeyByText answer with the oldest.
  auto at = std::lower_bound(list.begin(), list.end(), n,
                             [](const NodeItem* a, const NodeItem* b) { return a->serial() < b->serial(); });
  list.insert(at, n);
}

void Graph_Corvane::Impl::removeText(NodeItem* n) {
  // Finds the list by the node's present text, so it has to run before that text changes.
  auto it = nodesByText.find(n->text());
  if (it == nodesByText.end()) return;
  std::erase(it.value(), n);
  if (it.value().empty()) nodesByText.erase(it);
}

void Graph_Corvane::Impl::select(std::vector<NodeItem*> chosen) {
  // The old marks go first, so a node in both selections ends up marked.
  for (NodeItem* n : selection) n->setMarked(false);
  selection = std::move(chosen);
  for (NodeItem* n : selection) n->setMarked(true);
}

void Graph_Corvane::Impl::removeLink(LinkItem* l) {
  // The nodes must drop the link, or their next move would route a deleted item. Keys and ends are
  // read from l itself, so the delete comes last.
  l->from()->links.removeOne(l);
  l->to()->links.removeOne(l);
  links.erase(l->serial());
  linkByKey.remove(l->key());
  linkByPair.remove({l->from(), l->to()});
  // removeItem hands ownership back to the caller, hence the delete.
  scene.removeItem(l);
  delete l;
}

// Gives 1 for a node, 2 for a link and 0 for neither. After a miss key is empty, and node is null
// unless a node was hit.
int Graph_Corvane::Impl::hitAt(const QPointF& at, QString& key, NodeItem** node) const {
  key.clear();
  if (node) *node = nullptr;
  LinkItem* link = nullptr;
  for (QGraphicsItem* item : scene.items(at, Qt::IntersectsItemShape, Qt::DescendingOrder)) {
    if (!item->isVisible()) continue;
    if (item->type() == NodeItem::Type) {
      auto* n = static_cast<NodeItem*>(item);
      key = n->key();
      if (node) *node = n;
      return 1;
    }
    // Remembers the topmost link but goes on searching, because a node at the same point takes
    // precedence.
    if (item->type() == LinkItem::Type && !link) link = static_cast<LinkItem*>(item);
  }
  if (!link) return 0;
  key = link->key();
  return 2;
}

QSizeF Graph_Corvane::Impl::logicalSize(const QSize& viewport) const {
  // Both sides must be positive to count; otherwise the viewport decides. That is at least 1 by 1,
  // so callers can divide by the result.
  if (graphWidth > 0 && graphHeight > 0) return {double(graphWidth), double(graphHeight)};
  return {double(std::max(1, viewport.width())), double(std::max(1, viewport.height()))};
}

// ---- the control

Graph_Corvane::Graph_Corvane(QWidget* parent) : QGraphicsView(parent), d(std::make_unique<Impl>()) {
  setScene(&d->scene);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A scene smaller than the viewport sits in its top left corner instead of its centre.
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // applyView places the view itself; with an anchor Qt would shift it on scaling and resizing.
  setTransformationAnchor(QGraphicsView::NoAnchor);
  setResizeAnchor(QGraphicsView::NoAnchor);
  setDragMode(QGraphicsView::NoDrag);
  setRenderHint(QPainter::Antialiasing);
  setFocusPolicy(Qt::StrongFocus);
  setBackgroundBrush(d->look.back);
  // A child of the viewport, so its geometry is in the same pixels as the mouse events.
  d->band = new QRubberBand(QRubberBand::Rectangle, viewport());
  d->band->hide();
}

// The scene lives in d, which is destroyed before the QGraphicsView base, so the view lets go of
// it first.
Graph_Corvane::~Graph_Corvane() { setScene(nullptr); }

QString Graph_Corvane::NodeKeyAt(int index) const {
  // Indexes run from 1; one outside the list gives an empty key.
  if (index < 1 || index > int(d->nodes.size())) return {};
  return d->nodes[size_t(index - 1)]->key();
}

QString Graph_Corvane::NodeText(const QString& key) const {
  NodeItem* n = d->nodeByKey.value(key);
  return n ? n->text() : QString();
}

QRectF Graph_Corvane::NodeRect(const QString& key) const {
  NodeItem* n = d->nodeByKey.value(key);
  if (!n) return {};
  return {n->pos().x() - n->rx(), n->pos().y() - n->ry(), 2 * n->rx(), 2 * n->ry()};
}

QString Graph_Corvane::NodeKeyByText(const QString& text) const {
  auto it = d->nodesByText.constFind(text);
  // When several nodes share the text, the one inserted first is returned.
  return it == d->nodesByText.cend() || it->empty() ? QString() : it->front()->key();
}

void Graph_Corvane::SetNodeText(const QString& key, const QString& text) {
  NodeItem* n = d->nodeByKey.value(key);
  if (!n) return;
  // The index is keyed by text, so the node leaves it under the old text and enters it under the
  // new one.
  d->removeText(n);
  n->setText(text);
  d->addText(n);
}

void Graph_Corvane::GetNodePosition(const QString& key, int16_t& x, int16_t& y) const {
  NodeItem* n = d->nodeByKey.value(key);
  // An unknown key gives (0, 0), which cannot be told from a node at the origin.
  x = n ? toInt16(n->pos().x()) : 0;
  y = n ? toInt16(n->pos().y()) : 0;
}

void Graph_Corvane::InsertNode(const QString& key, double size, bool visible, double x, double y,
                               const QString& text) {
  // An empty key or one already in use is ignored without notice, and the existing node stays as
  // it is.
  if (key.isEmpty() || d->nodeByKey.contains(key)) return;
  auto* n = new NodeItem(&d->look, key, text, size, d->nodeSerial++);
  // A plain setPos is enough, as a new node has no links to route.
  n->setPos(x, y);
  n->setVisible(visible);
  d->scene.addItem(n);
  d->nodes.push_back(n);
  d->nodeByKey.insert(key, n);
  d->addText(n);
}

void Graph_Corvane::InsertLink(const QString& fromKey, const QString& toKey, int) {
  NodeItem* from = d->nodeByKey.value(fromKey);
  NodeItem* to = d->nodeByKey.value(toKey);
  // A link to the node itself or a second one in the same direction is ignored. The pair is
  // ordered, so A to B and B to A may both exist.
  if (!from || !to || from == to || d->linkByPair.contains({from, to})) return;
  // Serials are not given out again after a deletion, so the keys made from them stay unique, and
  // the map ordered by them lists links in insertion order.
  const qint64 serial = d->linkSerial++;
  auto* l = new LinkItem(&d->look, QStringLiteral("Link%1").arg(serial), from, to, serial);
  d->scene.addItem(l);
  from->links.append(l);
  to->links.append(l);
  d->links.emplace(serial, l);
  d->linkByKey.insert(l->key(), l);
  d->linkByPair.insert({from, to}, l);
}

void Graph_Corvane::DeleteNode(const QString& key) {
  NodeItem* n = d->nodeByKey.value(key);
  if (!n) return;
  // The gesture holds plain node pointers, and the next mouse move would use the deleted one.
  if (d->gesture.active && (d->gesture.pressNode == n ||
                            std::any_of(d->gesture.origins.begin(), d->gesture.origins.end(),
                                        [n](const auto& o) { return o.first == n; }))) {
    // the drag loses its node: it ends here
    d->gesture.active = false;
    d->band->hide();
    delete d->rubberLink;
    d->rubberLink = nullptr;
  }
  // A copy, because removeLink takes each link out of n->links while the loop runs.
  const QList<LinkItem*> links = n->links;
  for (LinkItem* l : links) d->removeLink(l);
  std::erase(d->selection, n);
  // Needs the node's text, so it comes before the delete.
  d->removeText(n);
  std::erase(d->nodes, n);
  d->nodeByKey.remove(key);
  d->scene.removeItem(n);
  delete n;
}

void Graph_Corvane::DeleteLink(const QString& linkKey) {
  if (LinkItem* l = d->linkByKey.value(linkKey)) d->removeLink(l);
}

void Graph_Corvane::GetLinkKeys(QStringList& keys) const {
  keys.clear();
  keys.reserve(qsizetype(d->links.size()));
  for (const auto& [serial, l] : d->links) keys.append(l->key());
}

QString Graph_Corvane::LinkFromKey(const QString& linkKey) const {
  LinkItem* l = d->linkByKey.value(linkKey);
  return l ? l->from()->key() : QString();
}

QString Graph_Corvane::LinkToKey(const QString& linkKey) const {
  LinkItem* l = d->linkByKey.value(linkKey);
  return l ? l->to()->key() : QString();
}

int Graph_Corvane::NodeCount() const { return int(d->nodes.size()); }

// ---- borders, size and the view

void Graph_Corvane::GetBorder(double& minX, double& minY, double& maxX, double& maxY, bool beforeZoom) const {
  const QRectF& r = beforeZoom ? d->beforeZoom : d->border;
  minX = r.left();
  minY = r.top();
  maxX = r.right();
  maxY = r.bottom();
}

void Graph_Corvane::SetBorder(double minX, double minY, double maxX, double maxY, bool beforeZoom) {
  (beforeZoom ? d->beforeZoom : d->border) = QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
  // The saved border is not on show, so changing it leaves the view alone until ResetZoom.
  if (!beforeZoom) applyView();
}

// Fits the border round the visible nodes, or takes the logical size when there are none. The
// current and the saved border are both set, so an earlier zoom is forgotten.
void Graph_Corvane::InitBorder() {
  const QSizeF logical = d->logicalSize(viewport()->size());
  QRectF r;
  for (NodeItem* n : d->nodes) {
    if (!n->isVisible()) continue;
    const QPointF c = n->pos();
    r |= QRectF(c.x() - n->rx(), c.y() - n->ry(), 2 * n->rx(), 2 * n->ry());
  }
  // Half the larger node side: a look of 80 by 40 leaves 40 units on each side.
  const double margin = std::max(d->look.nodeWidth, d->look.nodeHeight) / 2.0;
  if (r.isNull()) {
    r = QRectF(QPointF(0, 0), logical);
  } else {
    r.adjust(-margin, -margin, margin, margin);
    // Drawn onto the widget, the borders hug the drawing, which then fills
    // the widget however large it becomes.
    if (d->fitToWindow && d->keepAspect) {
      d->border = d->beforeZoom = r;
      applyView();
      return;
    }
    // A drawing in the positive quarter keeps the origin and, when it fits,
    // the scale of one pixel per unit.
    if (r.left() >= 0 && r.top() >= 0) r |= QRectF(QPointF(0, 0), logical);
  }
  // The logical size's proportions, so that the shapes are not stretched.
  const double want = logical.width() / logical.height();
  // Grows the side that is too short. For a logical size of 800 by 600 and a rectangle of 400 by
  // 400 the width becomes 533.3. The left and top edges stay, so the extra room appears at the
  // right or the bottom.
  if (r.width() / r.height() < want)
    r.setWidth(r.height() * want);
  else
    r.setHeight(r.width() / want);
  d->border = d->beforeZoom = r;
  applyView();
}

void Graph_Corvane::GetGraphSize(int16_t& width, int16_t& height) const {
  const QSizeF s = d->logicalSize(viewport()->size());
  width = toInt16(s.width());
  height = toInt16(s.height());
}

void Graph_Corvane::SetGraphSize(int16_t width, int16_t height) {
  d->graphWidth = width;
  d->graphHeight = height;
  applyView();
}

// Computes scene rectangle and scale afresh from the stored state, so it may be called at any time
// and repeatedly.
void Graph_Corvane::applyView() {
  const QSizeF logical = d->logicalSize(viewport()->size());
  // A border without area cannot be scaled; the logical size from the origin replaces it for
  // display, and the stored border is left as it is.
  const QRectF b = d->border.width() > 0 && d->border.height() > 0 ? d->border : QRectF(QPointF(0, 0), logical);
  // With fitToWindow the border fills the widget; otherwise it fills the logical size, which may
  // be larger or smaller than the widget.
  const QSizeF target = d->fitToWindow ? QSizeF(viewport()->size()).expandedTo({1, 1}) : logical;
  double sx = target.width() / b.width(), sy = target.height() / b.height();
  // The smaller scale lets the whole border fit: 400 by 300 units on 800 by 900 pixels give 2 and
  // 3, so 2 is used for both.
  if (d->keepAspect) sx = sy = std::min(sx, sy);
  setSceneRect(b);
  setTransform(QTransform::fromScale(sx, sy));
  // Hidden scroll bars still hold an offset; at their minimum the top left of the border is in the
  // corner.
  horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
  verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void Graph_Corvane::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  applyView();
}

QPointF Graph_Corvane::mapFromDiagram(double x, double y) const {
  // The viewport's own place is added, so the result is in the control's coordinates and not in
  // the viewport's.
  return viewportTransform().map(QPointF(x, y)) + QPointF(viewport()->pos());
}

void Graph_Corvane::Redraw() {
  applyView();
  d->scene.update();
  viewport()->update();
}

void Graph_Corvane::ResetZoom() {
  d->border = d->beforeZoom;
  applyView();
}

// Returns the former setup so that the caller can put it back; an empty one restores the print
// dialog.
Graph_Corvane::PrintSetup Graph_Corvane::setPrintSetup(PrintSetup setup) {
  PrintSetup old = printSetup();
  printSetup() = setup ? std::move(setup) : PrintSetup(printWithDialog);
  return old;
}

bool Graph_Corvane::PrintOut() {
  QPrinter printer(QPrinter::HighResolution);
  // A cancelled dialog gives false, just as a painter that fails to start or finish does.
  if (!printSetup()(printer)) return false;
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // Painting starts at the corner of the printable area, so its size alone is taken and placed at
  // the origin.
  const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
  // The rectangle on show is printed, so a zoomed view prints zoomed.
  const QRectF b = sceneRect();
  d->scene.render(&painter, page, b, Qt::KeepAspectRatio);
  return painter.end();
}

// ---- layouts

layout::LayoutGraph Graph_Corvane::Impl::layoutGraph() const {
  layout::LayoutGraph g;
  g.nodeCount = int(nodes.size());
  g.nodeWidth = look.nodeWidth;
  g.nodeHeight = look.nodeHeight;
  QHash<NodeItem*, int> index;
  index.reserve(g.nodeCount);
  // A node's number is its place in nodes; placeNodes relies on the same order to give each centre
  // to its node.
  for (int i = 0; i < g.nodeCount; ++i) index.insert(nodes[size_t(i)], i);
  g.nodeWidths.reserve(nodes.size());
  // The full width including what the text needs, so layouts can allow for long names.
  for (const NodeItem* n : nodes) g.nodeWidths.push_back(2 * n->rx());
  g.links.reserve(links.size());
  for (const auto& [serial, l] : links) g.links.emplace_back(index.value(l->from()), index.value(l->to()));
  return g;
}

void Graph_Corvane::placeNodes(const std::vector<cvmodule::graphlayout::Point>& at) {
  // Stops at the shorter of the two lists; an empty one moves nothing, but the border is still
  // fitted.
  for (size_t i = 0; i < at.size() && i < d->nodes.size(); ++i) d->nodes[i]->moveTo({at[i].x, at[i].y});
  InitBorder();
}

void Graph_Corvane::Arrange() {
  std::vector<layout::Point> at;
  if (ArrangeType == 1) {
    // When Graphviz fails, nodes and border stay as they were.
    if (!layout::dotLayout(d->layoutGraph(), at)) return;
  } else if (ArrangeType == 2) {
    const QSizeF logical = d->logicalSize(viewport()->size());
    // Leaves room for a node on either side: a logical size of 800 by 600 with nodes of 80 by 40
    // gives 600 - 160 = 440. In a small window this can turn negative, and 0 is passed instead.
    const double minDiameter =
        std::min(logical.width(), logical.height()) - 2.0 * std::max(d->look.nodeWidth, d->look.nodeHeight);
    at = layout::circleLayout(int(d->nodes.size()), d->look.nodeWidth, d->look.nodeHeight, std::max(0.0, minDiameter));
  } else {
    return;
  }
  placeNodes(at);
}

void Graph_Corvane::AutoArrange(int iterations) {
  placeNodes(layout::springLayout(d->layoutGraph(), iterations));
}

// ---- flags and look

bool Graph_Corvane::IsChanged() const { return d->changed; }
// Inserting, deleting and arranging here do not touch the flag; mouse drags set it, and callers
// record other changes through this.
void Graph_Corvane::SetChanged(bool changed) { d->changed = changed; }
void Graph_Corvane::SetMouseMode(int mode) {
  // Other numbers are ignored and the mode stays. A change during a drag takes effect at the next
  // mouse move.
  if (mode >= 1 && mode <= 5) d->mouseMode = mode;
}
int Graph_Corvane::MouseMode() const { return d->mouseMode; }

void Graph_Corvane::setBackColor(const QColor& c) {
  d->look.back = c;
  // The view paints the background from its own brush, so storing the colour in the look would not
  // show it.
  setBackgroundBrush(c);
}

void Graph_Corvane::setNodeBackColor(const QColor& c) {
  // The items read the look when they paint, so for a colour a repaint is enough.
  d->look.nodeBack = c;
  d->scene.update();
}

void Graph_Corvane::setNodeForeColor(const QColor& c) {
  d->look.nodeFore = c;
  d->scene.update();
}

void Graph_Corvane::setNodeFont(const QFont& f) {
  d->look.font = f;
  // The font decides how wide a text is, and so the ellipse and the places where links meet it.
  for (NodeItem* n : d->nodes) n->lookChanged();
  d->scene.update();
}

QFont Graph_Corvane::nodeFont() const { return d->look.font; }

void Graph_Corvane::setNodeWidth(int w) {
  // Sizes must be positive, as the ellipse formulas divide by them.
  if (w <= 0 || w == d->look.nodeWidth) return;
  d->look.nodeWidth = w;
  for (NodeItem* n : d->nodes) n->lookChanged();
}

void Graph_Corvane::setNodeHeight(int h) {
  if (h <= 0 || h == d->look.nodeHeight) return;
  d->look.nodeHeight = h;
  for (NodeItem* n : d->nodes) n->lookChanged();
}

void Graph_Corvane::setLinkWidth(int w) {
  // Zero is allowed, unlike for node sizes: Qt draws a pen of width 0 as a line one pixel wide.
  if (w < 0 || w == d->look.linkWidth) return;
  d->look.linkWidth = w;
  for (const auto& [serial, l] : d->links) l->route();
}

void Graph_Corvane::setLinkColor(const QColor& c) {
  d->look.linkColor = c;
  d->scene.update();
}

void Graph_Corvane::setFitToWindow(bool on) {
  d->fitToWindow = on;
  applyView();
}

void Graph_Corvane::setKeepAspect(bool on) {
  d->keepAspect = on;
  applyView();
}

void Graph_Corvane::setDrawEnabled(bool on) {
  d->drawEnabled = on;
  // Shapes can still be changed while painting is off; the Redraw on switching back shows the
  // result at once.
  viewport()->setUpdatesEnabled(on);
  if (on) Redraw();
}

QStringList Graph_Corvane::selectedNodeTexts() const {
  // The order is that of the selection: by insertion after a frame, by click after Ctrl presses.
  QStringList names;
  for (NodeItem* n : d->selection) names.append(n->text());
  return names;
}
