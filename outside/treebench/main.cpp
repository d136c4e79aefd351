// The decision-tree workbench program: serves treeBench.TreeDesk.
#include <QApplication>

#include "outside/treebench/TreeDesk.h"
#include "platform/automation/Server.h"
#include "platform/automation/gui/UiDriver.h"

// Starts Qt, then hands the process to serveMain, which can make a new TreeDesk through the
// factory given for treeBench.TreeDesk.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  automation::registerUiDriverWhenAsked(false);
  return automation::serveMain(argc, argv,
                               {{"treeBench.TreeDesk", [] { return std::make_shared<treebench::TreeDesk>(); }}});
}
