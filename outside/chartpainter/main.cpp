// ChartPainter: the server program of the chart object ChartPainter.clsStartApp.
#include <QApplication>
#include <QWidget>

#include "outside/chartpainter/clsStartApp.h"
#include "platform/automation/Server.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int rc = automation::serveMain(
      argc, argv, {{chartpainter::kProgId, [] { return std::make_shared<chartpainter::clsStartApp>(); }}});
  // A chart still on the screen when its client lets go stays until it is closed.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) return QApplication::exec();
  return rc;
}
