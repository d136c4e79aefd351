#pragma once
// Stand-in of the diagram viewer "LinkDiagram.LinkDiagramClass", an
// in-process automation class: run(standAlone, userRoot, root, path) opens a
// window drawing the diagram file's item sets as labelled nodes on a circle
// and an arrow for every rule between two of them, labelled with its four
// measures; isRunning is true until the window is closed.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "outside/linkdiagram/DiagramFile.h"
#include "platform/automation/Dispatch.h"

namespace linkdiagram {

inline constexpr const char* kProgId = "LinkDiagram.LinkDiagramClass";

class DiagramView : public QWidget {
 public:
  explicit DiagramView(Diagram diagram, QWidget* parent = nullptr);
  const Diagram& diagram() const { return diagram_; }
  // Centre of node i in the widget.
  QPointF nodeCentre(int i) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Diagram diagram_;
};

class LinkDiagramClass : public automation::Dispatch {
 public:
  LinkDiagramClass();
  ~LinkDiagramClass() override;

  // False when the file cannot be read (no window).
  bool run(bool standAlone, const std::string& userRoot, const std::string& root, const std::string& path);
  // Lets the window work for up to pumpMillis, then answers whether it is
  // still open.
  bool isRunning();
  void disconnect();

  DiagramView* view() const { return view_; }
  int pumpMillis = 900;

 private:
  QPointer<DiagramView> view_;
};

// Registers the class under its ProgID and lets the workbench create the
// viewer through it.
void install();

}  // namespace linkdiagram
