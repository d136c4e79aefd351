#pragma once
// The shapes of the diagram control: a node is an ellipse with its text, a
// link an arrow from the edge of its source's ellipse to the edge of its
// target's.  Both draw with the control's shared look.
#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QLineF>
#include <QList>
#include <QString>

namespace cvmodule::diagram {

struct Look {
  QColor back{0x80, 0xFF, 0xFF};
  QColor nodeBack{0xFF, 0xFF, 0xC0};
  QColor nodeFore{Qt::black};
  QColor selection{0x00, 0x50, 0xD0};
  QFont font;
  int nodeWidth = 80;
  int nodeHeight = 40;
  int linkWidth = 2;
  QColor linkColor{Qt::black};
};

class LinkItem;

class NodeItem : public QGraphicsItem {
 public:
  enum { Type = UserType + 1 };
  NodeItem(const Look* look, QString key, QString text, double size, qint64 serial);

  int type() const override { return Type; }
  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  const QString& key() const { return key_; }
  const QString& text() const { return text_; }
  // A new text may widen the shape: it is as wide as its text needs.
  void setText(const QString& text);
  qint64 serial() const { return serial_; }
  // Half width and half height in diagram units.
  double rx() const;
  double ry() const;
  void lookChanged();  // after a size or font change of the shared look
  void setMarked(bool marked);
  bool marked() const { return marked_; }
  // Moves the centre and re-routes the links.
  void moveTo(const QPointF& centre);

  QList<LinkItem*> links;

 private:
  const Look* look_;
  QString key_;
  QString text_;
  double size_;  // a positive width overrides the look's
  double textWidth_ = 0;  // the text in the look's font, in diagram units
  double textHeight_ = 0;
  void measureText();
  qint64 serial_;
  bool marked_ = false;
};

class LinkItem : public QGraphicsItem {
 public:
  enum { Type = UserType + 2 };
  LinkItem(const Look* look, QString key, NodeItem* from, NodeItem* to, qint64 serial);

  int type() const override { return Type; }
  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  const QString& key() const { return key_; }
  NodeItem* from() const { return from_; }
  NodeItem* to() const { return to_; }
  qint64 serial() const { return serial_; }
  // Follows its nodes' places and sizes.
  void route();

 private:
  QPolygonF head() const;

  const Look* look_;
  QString key_;
  NodeItem* from_;
  NodeItem* to_;
  qint64 serial_;
  QLineF line_;
};

}  // namespace cvmodule::diagram
