// The data-sheet viewer program: serves both viewer ProgIDs.
#include <QApplication>

#include "outside/datasheetviewer/kbxDataSheetViewer.h"
#include "platform/automation/Server.h"
#include "platform/automation/gui/UiDriver.h"

int main(int argc, char** argv) {
  // Must exist before any widget, and so before a viewer loads its window.
  QApplication app(argc, argv);
  automation::registerUiDriverWhenAsked(false);
  // Both ProgIDs share this factory; each call makes a separate viewer with its own settings and
  // window.
  const auto make = [] { return std::make_shared<datasheetviewer::kbxDataSheetViewer>(); };
  return automation::serveMain(argc, argv,
                               {{datasheetviewer::kViewerProgId, make}, {datasheetviewer::kZeltoViewerProgId, make}});
}
