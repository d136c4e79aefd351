/*
 * Measures, draws and hit-tests the ellipses and arrows of the diagram. A node works out its half
 * axes on request from the shared look and its measured text, and a link cuts its line at those
 * ellipses. The resulting line is stored in the link and serves its painting, bounds and shape, so
 * a change of place, text or size must reach route through the node's links list. The items keep a
 * plain pointer to the Look, which has to outlive them.
 */
#include "netmodule/windows/GraphItems.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

namespace cvmodule::diagram {

namespace {

// Where the ray from the centre of an ellipse towards (dx, dy) leaves it.
QPointF ellipseEdge(const QPointF& c, double rx, double ry, double dx, double dy) {
  // q is the length of the offset measured in ellipse radii. With rx 40, ry 20 and an offset of
  // (80, 0), q is 2 and the point lies 40 to the right of the centre. A zero offset has no
  // direction and gives the centre.
  const double q = std::sqrt((dx * dx) / (rx * rx) + (dy * dy) / (ry * ry));
  if (q <= 0) return c;
  return {c.x() + dx / q, c.y() + dy / q};
}

constexpr double kHitWidth = 6;  // links are easier to hit than to draw

}  // namespace

NodeItem::NodeItem(const Look* look, QString key, QString text, double size, qint64 serial)
    : look_(look), key_(std::move(key)), text_(std::move(text)), size_(size), serial_(serial) {
  // Above the links, which lie at 0, so an ellipse covers lines that pass behind it.
  setZValue(1);
  measureText();
}

void NodeItem::measureText() {
  const QFontMetricsF metrics(look_->font);
  textWidth_ = metrics.horizontalAdvance(text_);
  textHeight_ = metrics.height();
}

double NodeItem::rx() const {
  // The ellipse's chord through the text's height holds the whole text, with
  // a little room on either side.
  const double given = (size_ > 0 ? size_ : look_->nodeWidth) / 2.0;
  const double half = ry(), textHalf = textHeight_ / 2.0;
  // With a half height of 20 and a text 24 high, chord is sqrt(1 - 144/400) = 0.8, so a text 80
  // wide needs (40 + 4) / 0.8 = 55 as half width. A text as high as the ellipse would make the
  // root zero or undefined; 0.5 stands in for it.
  const double chord = textHalf < half ? std::sqrt(1.0 - (textHalf * textHalf) / (half * half)) : 0.5;
  return std::max(given, (textWidth_ / 2.0 + 4.0) / chord);
}

double NodeItem::ry() const {
  // A node with its own width keeps the look's proportions: 120 in a look of 80 by 40 gives a
  // height of 60. Widening for the text does not raise the height.
  const double h = size_ > 0 && look_->nodeWidth > 0 ? size_ * look_->nodeHeight / look_->nodeWidth
                                                     : look_->nodeHeight;
  return h / 2.0;
}

QRectF NodeItem::boundingRect() const {
  // Leaves room for the outline, which reaches 1.5 units outside the ellipse when the node is
  // marked.
  const double pad = 3;
  return {-rx() - pad, -ry() - pad, 2 * (rx() + pad), 2 * (ry() + pad)};
}

QPainterPath NodeItem::shape() const {
  QPainterPath p;
  p.addEllipse(QPointF(0, 0), rx(), ry());
  return p;
}

void NodeItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setBrush(look_->nodeBack);
  painter->setPen(marked_ ? QPen(look_->selection, 3) : QPen(look_->nodeFore, 1));
  const QRectF r(-rx(), -ry(), 2 * rx(), 2 * ry());
  painter->drawEllipse(r);
  painter->setPen(look_->nodeFore);
  painter->setFont(look_->font);
  painter->drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text_);
}

void NodeItem::setText(const QString& text) {
  // The bounds depend on the measured sizes and not on text_, so they change inside lookChanged,
  // after the scene has been told.
  text_ = text;
  lookChanged();
}

void NodeItem::lookChanged() {
  prepareGeometryChange();
  measureText();
  for (LinkItem* l : links) l->route();
}

void NodeItem::setMarked(bool marked) {
  if (marked_ == marked) return;
  marked_ = marked;
  update();
}

void NodeItem::moveTo(const QPointF& centre) {
  setPos(centre);
  for (LinkItem* l : links) l->route();
}

LinkItem::LinkItem(const Look* look, QString key, NodeItem* from, NodeItem* to, qint64 serial)
    : look_(look), key_(std::move(key)), from_(from), to_(to), serial_(serial) {
  setZValue(0);
  route();
}

void LinkItem::route() {
  // The link item itself stays at the origin and line_ holds diagram coordinates, so a new line
  // changes the bounds and must be announced first.
  prepareGeometryChange();
  const QPointF a = from_->pos(), b = to_->pos();
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  // For centres 200 apart with rx 40 the line runs from 40 to 160. At a distance of 60 the ends
  // would be 40 and 20, the end before the start, which the test below catches.
  line_ = QLineF(ellipseEdge(a, from_->rx(), from_->ry(), dx, dy), ellipseEdge(b, to_->rx(), to_->ry(), -dx, -dy));
  // Overlapping ellipses leave no room between them: draw centre to centre.
  if (std::hypot(dx, dy) < 1e-9 || QLineF(a, line_.p2()).length() < QLineF(a, line_.p1()).length())
    line_ = QLineF(a, b);
}

QPolygonF LinkItem::head() const {
  const double len = line_.length();
  // A line without length has no direction and would divide by zero below.
  if (len <= 0) return {};
  // The head grows with the line: a link width of 2 gives a length of 12 and 4.8 to either side of
  // the line.
  const double size = 8 + 2.0 * look_->linkWidth;
  const QPointF tip = line_.p2();
  const QPointF u = (line_.p2() - line_.p1()) / len;
  const QPointF n(-u.y(), u.x());
  return QPolygonF({tip, tip - u * size + n * (size / 2.5), tip - u * size - n * (size / 2.5)});
}

QRectF LinkItem::boundingRect() const {
  const double pad = std::max<double>(kHitWidth, look_->linkWidth) + 8 + 2.0 * look_->linkWidth;
  return QRectF(line_.p1(), line_.p2()).normalized().adjusted(-pad, -pad, pad, pad);
}

QPainterPath LinkItem::shape() const {
  QPainterPath p;
  p.moveTo(line_.p1());
  p.lineTo(line_.p2());
  QPainterPathStroker stroker;
  stroker.setWidth(std::max<double>(kHitWidth, look_->linkWidth));
  QPainterPath s = stroker.createStroke(p);
  s.addPolygon(head());
  return s;
}

void LinkItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  painter->setPen(QPen(look_->linkColor, look_->linkWidth, Qt::SolidLine, Qt::FlatCap));
  painter->drawLine(line_);
  painter->setPen(Qt::NoPen);
  painter->setBrush(look_->linkColor);
  painter->drawPolygon(head());
}

}  // namespace cvmodule::diagram
