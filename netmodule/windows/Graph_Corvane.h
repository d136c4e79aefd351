#pragma once
// The diagram control of the network window: node shapes (keys chosen by the
// caller) and link arrows (keys chosen by the control) on a QGraphicsView,
// with borders in diagram units, zoom, pan, band selection, link drawing,
// layouts and printing.
//
// Mouse modes: 1 selects and moves, 2 zooms to a rubber band, 3 pans,
// 4 selects by band, 5 draws a link ending in LinkRequest.  Modes 2 to 5
// last one drag: at its release the control is back in mode 1.  The mouse
// events are raised before the control acts on the press, so a handler may
// still change the mode for the drag that follows.
// Hit kinds in the mouse events: 0 background, 1 node, 2 link.
//
// Positions, borders and mouse coordinates are in diagram units (a node
// centre at its position).  The current borders are drawn onto the logical
// size (or, with FitToWindow, onto the widget), stretched unless KeepAspect.
#include <QColor>
#include <QFont>
#include <QGraphicsView>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;
namespace cvmodule::graphlayout {
struct Point;
}

class Graph_Corvane : public QGraphicsView {
  Q_OBJECT

 public:
  explicit Graph_Corvane(QWidget* parent = nullptr);
  ~Graph_Corvane() override;

  // Nodes, 1-based index over the nodes in insertion order.
  QString NodeKeyAt(int index) const;
  QString NodeText(const QString& key) const;
  // The node's ellipse in diagram units around its centre; empty when none.
  QRectF NodeRect(const QString& key) const;
  // The first node (in insertion order) with this text, through an index;
  // "" when none.
  QString NodeKeyByText(const QString& text) const;
  void SetNodeText(const QString& key, const QString& text);
  void GetNodePosition(const QString& key, int16_t& x, int16_t& y) const;
  // A size of zero or less gives the NodeWidth x NodeHeight shape, a positive
  // one that width at the same proportions.  A key in use is ignored.
  void InsertNode(const QString& key, double size, bool visible, double x, double y,
                  const QString& text);
  // At most one link per ordered pair: a repeated insert keeps one arrow.
  // Unknown keys and a node linked to itself add nothing; every kind (the
  // network window passes 1) is drawn as the same arrow.
  void InsertLink(const QString& fromKey, const QString& toKey, int kind);
  void DeleteNode(const QString& key);  // with its links
  void DeleteLink(const QString& linkKey);
  void GetLinkKeys(QStringList& keys) const;
  QString LinkFromKey(const QString& linkKey) const;
  QString LinkToKey(const QString& linkKey) const;
  int NodeCount() const;

  void GetBorder(double& minX, double& minY, double& maxX, double& maxY, bool beforeZoom) const;
  void SetBorder(double minX, double minY, double maxX, double maxY, bool beforeZoom);
  void InitBorder();  // borders from the shapes' extent
  void GetGraphSize(int16_t& width, int16_t& height) const;
  void SetGraphSize(int16_t width, int16_t height);

  void Redraw();
  // Prints the current borders on one page, through the print setup (by
  // default the print dialog); false when it is cancelled or fails.
  bool PrintOut();
  void ResetZoom();   // back to the before-zoom borders
  // Prepares the printer and answers whether to print; tests hand one that
  // sets PDF output.  Returns the previous one; an empty one restores the
  // dialog.
  using PrintSetup = std::function<bool(QPrinter&)>;
  static PrintSetup setPrintSetup(PrintSetup setup);

  int ArrangeType = 1;      // 1 hierarchical (dot), 2 circular
  int AutoArrangeType = 1;  // spring layout
  // Both move the nodes and set both borders around them; a hierarchy that
  // Graphviz cannot make moves nothing.  AutoArrange's iterations bound the
  // spring layout's passes (at most 30 are used).
  void Arrange();
  void AutoArrange(int iterations);

  bool IsChanged() const;
  void SetChanged(bool changed);
  void SetMouseMode(int mode);
  int MouseMode() const;

  // Look properties.
  void setBackColor(const QColor& c);
  void setNodeBackColor(const QColor& c);
  void setNodeForeColor(const QColor& c);
  void setNodeFont(const QFont& f);
  QFont nodeFont() const;
  void setNodeWidth(int w);
  void setNodeHeight(int h);
  void setLinkWidth(int w);
  void setLinkColor(const QColor& c);
  void setFitToWindow(bool on);
  void setKeepAspect(bool on);
  void setDrawEnabled(bool on);

  // Names of the selected nodes' texts, in selection order.
  QStringList selectedNodeTexts() const;
  // Where a diagram point lies in the widget, in pixels.
  QPointF mapFromDiagram(double x, double y) const;

 signals:
  void GraphMouseDown(int button, int shift, double x, double y, int hitKind, const QString& key);
  void GraphMouseUp(int button, int shift, double x, double y, int hitKind, const QString& key);
  void GraphMouseMove(int button, int shift, double x, double y);
  // The user drew a link; the control adds none itself.
  void LinkRequest(const QString& fromKey, const QString& toKey);
  // The selected nodes' names as a list, so a name holding "," stays whole.
  void GraphKeyDown(const QStringList& selectedNames, int keyCode, int shift);
  void GraphDblClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void applyView();
  void finishGesture(const QPoint& pixel);
  void startGesture();
  void placeNodes(const std::vector<cvmodule::graphlayout::Point>& at);

  struct Impl;
  std::unique_ptr<Impl> d;
};
