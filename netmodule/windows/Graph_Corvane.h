#pragma once
// The diagram control of the network window: node shapes (keys chosen by the
// caller) and link arrows (keys chosen by the control) on a QGraphicsView,
// with borders in diagram units, zoom, pan, band selection, link drawing,
// layouts (Graphviz) and printing.
//
// Mouse modes: 1 selects and moves, 2 zooms to a rubber band, 3 pans,
// 4 selects by band, 5 draws a link ending in LinkRequest.
// Hit kinds in the mouse events: 0 background, 1 node, 2 link.
#include <QColor>
#include <QFont>
#include <QGraphicsView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class Graph_Corvane : public QGraphicsView {
  Q_OBJECT

 public:
  explicit Graph_Corvane(QWidget* parent = nullptr);
  ~Graph_Corvane() override;

  // Nodes, 1-based index over the nodes in insertion order.
  QString NodeKeyAt(int index) const;
  QString NodeText(const QString& key) const;
  void SetNodeText(const QString& key, const QString& text);
  void GetNodePosition(const QString& key, int16_t& x, int16_t& y) const;
  void InsertNode(const QString& key, double size, bool visible, double x, double y,
                  const QString& text);
  // At most one link per ordered pair: a repeated insert keeps one arrow.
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
  bool PrintOut();    // through Qt's print support
  void ResetZoom();   // back to the before-zoom borders

  int ArrangeType = 1;      // 1 hierarchical (dot), 2 circular
  int AutoArrangeType = 1;  // spring layout (neato)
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
  void setNodeWidth(int w);
  void setNodeHeight(int h);
  void setLinkWidth(int w);
  void setLinkColor(const QColor& c);
  void setFitToWindow(bool on);
  void setKeepAspect(bool on);
  void setDrawEnabled(bool on);

  // Names of the selected nodes' texts, in selection order.
  QStringList selectedNodeTexts() const;

 signals:
  void GraphMouseDown(int button, int shift, double x, double y, int hitKind, const QString& key);
  void GraphMouseUp(int button, int shift, double x, double y, int hitKind, const QString& key);
  void GraphMouseMove(int button, int shift, double x, double y);
  // The user drew a link; the control adds none itself.
  void LinkRequest(const QString& fromKey, const QString& toKey);
  // The selected nodes' names as a list, so a name holding "," stays whole.
  void GraphKeyDown(const QStringList& selectedNames, int keyCode, int shift);
  void GraphDblClick();

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
