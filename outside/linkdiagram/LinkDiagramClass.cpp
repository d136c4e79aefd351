/*
 * Opens a window that paints a relation diagram and lets the workbench drive it through an
 * automation object. A call on the workbench's link goes by method name to the automation class,
 * which reads the file, hands the parsed diagram to a new widget and keeps only a guarded pointer
 * to it. The widget deletes itself on closing, so that pointer turning null is how the class
 * learns that the window is gone. install() has to run before the workbench asks its factory for a
 * viewer.
 */
#include "outside/linkdiagram/LinkDiagramClass.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

#include "platform/automation/Automation.h"
#include "outside/OutsideObjects.h"

namespace linkdiagram {

namespace {

constexpr double kNodeRadius = 28;

// The workbench's side: the viewer reached through the automation object.
class WebDiagramLink : public shell::WebDiagram {
 public:
  explicit WebDiagramLink(automation::ObjectPtr object) : object_(std::move(object)) {}
  bool run(bool standAlone, const std::string& userRoot, const std::string& root, const std::string& path) override {
    return automation::call(object_, "run", {standAlone, userRoot, root, path}).toBool();
  }
  bool isRunning() override { return automation::call(object_, "isRunning").toBool(); }
  void disconnect() override { automation::call(object_, "disconnect"); }

 private:
  automation::ObjectPtr object_;
};

}  // namespace

DiagramView::DiagramView(Diagram diagram, QWidget* parent) : QWidget(parent), diagram_(std::move(diagram)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("関連性ダイアグラム");
  resize(640, 560);
}

QPointF DiagramView::nodeCentre(int i) const {
  const int n = static_cast<int>(diagram_.labels.size());
  const QPointF centre(width() / 2.0, height() / 2.0);
  if (n <= 1) return centre;
  // Leaves 40 pixels beyond the node circles: at 640 x 560 the radius is 280 - 28 - 40 = 212. The
  // lower limit of 40 keeps the nodes apart in a tiny window.
  const double radius = std::max(40.0, std::min(width(), height()) / 2.0 - kNodeRadius - 40);
  // Node 0 sits at the top and the rest follow clockwise, since y grows downwards; with four
  // nodes, node 1 has angle 0.
  const double angle = -M_PI / 2 + 2 * M_PI * i / n;
  return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
}

void DiagramView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  // Arrows first, from edge to edge of the two nodes; the pair's two
  // directions are drawn slightly apart so that both stay readable.
  for (const auto& a : diagram_.arrows) {
    const QPointF from = nodeCentre(a.from), to = nodeCentre(a.to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // Coinciding centres have no direction, and the division below would be by zero.
    if (len < 1) continue;
    // The normal turns round with the direction, so i -> j and j -> i land on opposite sides, 12
    // pixels apart.
    const QPointF unit = d / len, normal(-unit.y() * 6, unit.x() * 6);
    const QPointF start = from + unit * kNodeRadius + normal, end = to - unit * kNodeRadius + normal;
    p.setPen(QPen(QColor(40, 90, 160), 1.5));
    p.drawLine(start, end);
    const QPointF back = end - unit * 10;
    QPainterPath head;
    head.moveTo(end);
    head.lineTo(back + QPointF(-unit.y() * 5, unit.x() * 5));
    head.lineTo(back - QPointF(-unit.y() * 5, unit.x() * 5));
    head.closeSubpath();
    p.fillPath(head, QColor(40, 90, 160));
    p.setPen(Qt::darkGray);
    p.drawText((start + end) / 2 + normal * 2, QString::fromStdString(a.label()));
  }
  for (int i = 0; i < static_cast<int>(diagram_.labels.size()); ++i) {
    const QPointF c = nodeCentre(i);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(255, 240, 200));
    p.drawEllipse(c, kNodeRadius, kNodeRadius);
    p.drawText(QRectF(c.x() - 80, c.y() - 10, 160, 20), Qt::AlignCenter, QString::fromStdString(diagram_.labels[i]));
  }
}

LinkDiagramClass::LinkDiagramClass() {
  method("run", [this](automation::Args& a) {
    return automation::Variant(run(a[0].toBool(), a[1].toString(), a[2].toString(), a[3].toString()));
  });
  method("isRunning", [this](automation::Args&) { return automation::Variant(isRunning()); });
  method("disconnect", [this](automation::Args&) {
    disconnect();
    return automation::Variant();
  });
}

LinkDiagramClass::~LinkDiagramClass() { disconnect(); }

bool LinkDiagramClass::run(bool, const std::string&, const std::string&, const std::string& path) {
  auto diagram = readDiagramFile(path);
  if (!diagram) return false;
  // Only after a successful read, so a bad file leaves the open window alone; and before view_ is
  // overwritten, as the old window could not be reached afterwards.
  disconnect();
  view_ = new DiagramView(std::move(*diagram));
  view_->show();
  return true;
}

bool LinkDiagramClass::isRunning() {
  if (!view_) return false;
  if (pumpMillis > 0) {
    QEventLoop loop;
    QTimer::singleShot(pumpMillis, &loop, &QEventLoop::quit);
    QObject::connect(view_.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
  } else {
    // processEvents() alone does not carry out deferred deletes, so a closed window would linger
    // without this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // A closed window may still await its deletion, hence the visibility test beside the null test.
  return view_ && view_->isVisible();
}

void LinkDiagramClass::disconnect() {
  if (view_) view_->close();
}

void install() {
  automation::registerClass(kProgId, [] { return std::make_shared<LinkDiagramClass>(); });
  shell::outsideFactories().createWebDiagram = []() -> std::shared_ptr<shell::WebDiagram> {
    auto object = automation::createObject(kProgId);
    return object ? std::make_shared<WebDiagramLink>(object) : nullptr;
  };
}

}  // namespace linkdiagram
