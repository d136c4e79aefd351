#include "nodeservers/zelto/gui/ServerProgram.h"

#include <QApplication>

#include "nodeservers/framework/ServerObjects.h"
#include "nodeservers/zelto/gui/ZeltoWindowsGui.h"
#include "platform/qt/QtMsgBox.h"

namespace zelto {

int serveNodeProgram(int argc, char** argv, const automation::ClassEntry& entry) {
  QApplication app(argc, argv);
  platform::installQtMsgBox();
  installWindows();
  // The flag is false until a class or the workbench sets it.
  serverGlobals::isStandAlone = false;
  const int rc = automation::serveMain(argc, argv, {entry}, [] { return 0; });
  if (openPropertyWindow()) return QApplication::exec();
  return rc;
}

}  // namespace zelto
