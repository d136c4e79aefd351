#pragma once
// The diagram control's state, shared by its files: the shapes with their
// indexes by key, by text and by linked pair, the borders, the look and the
// drag under way.
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QRubberBand>
#include <map>
#include <vector>

#include "netmodule/windows/GraphItems.h"
#include "netmodule/windows/GraphLayout.h"
#include "netmodule/windows/Graph_Corvane.h"

struct Graph_Corvane::Impl {
  using NodeItem = cvmodule::diagram::NodeItem;
  using LinkItem = cvmodule::diagram::LinkItem;

  QGraphicsScene scene;
  cvmodule::diagram::Look look;

  std::vector<NodeItem*> nodes;  // insertion order
  QHash<QString, NodeItem*> nodeByKey;
  QHash<QString, std::vector<NodeItem*>> nodesByText;  // each in insertion order
  std::map<qint64, LinkItem*> links;                   // by serial: insertion order
  QHash<QString, LinkItem*> linkByKey;
  QHash<QPair<NodeItem*, NodeItem*>, LinkItem*> linkByPair;
  qint64 nodeSerial = 0;
  qint64 linkSerial = 0;

  QRectF border;
  QRectF beforeZoom;
  int16_t graphWidth = 0;
  int16_t graphHeight = 0;
  bool changed = false;
  int mouseMode = 1;
  bool fitToWindow = false;
  bool keepAspect = false;
  bool drawEnabled = true;
  std::vector<NodeItem*> selection;

  // The drag under way.
  struct Gesture {
    bool active = false;
    int mode = 0;  // the mode the drag is serving
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    QPoint pressPixel;
    QPointF pressAt;  // diagram units
    NodeItem* pressNode = nullptr;
    bool leftPressNode = false;
    bool moved = false;
    QRectF pressBorder;
    double scaleX = 1, scaleY = 1;
    std::vector<std::pair<NodeItem*, QPointF>> origins;  // of the nodes being moved
  } gesture;
  QRubberBand* band = nullptr;
  QGraphicsLineItem* rubberLink = nullptr;

  void removeText(NodeItem* n);
  void addText(NodeItem* n);
  void select(std::vector<NodeItem*> nodes);
  void removeLink(LinkItem* l);
  // The shape under a diagram point: hit kind 0, 1 or 2 and its key.
  int hitAt(const QPointF& at, QString& key, NodeItem** node = nullptr) const;
  QSizeF logicalSize(const QSize& viewport) const;
  // The nodes by insertion index with the links, for the layouts.
  cvmodule::graphlayout::LayoutGraph layoutGraph() const;
};
