#include "nodeservers/zelto/gui/ServerProgram.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <memory>

#include "framework/ServerObjects.h"
#include "nodeservers/zelto/gui/ZeltoWindowsGui.h"
#include "platform/MsgBox.h"
#include "platform/qt/QtMsgBox.h"
#include "platform/automation/gui/UiDriver.h"
#include "system/GUIConfig.h"
#include "commonui/MessageWindow.h"

namespace zelto {

namespace {
// Set when the program was asked to end (SIGTERM: the workbench that started
// it ended, or asked it to end): its windows then go with it.
bool g_endAsked = false;
bool g_staying = false;  // in the event loop of stayWhileWindowsOpen
}  // namespace

int stayWhileWindowsOpen(int rc) {
  if (g_endAsked) return rc;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) {
      QApplication::setQuitOnLastWindowClosed(true);
      g_staying = true;
      QApplication::exec();
      g_staying = false;
      break;
    }
  return rc;
}

int startByHand(const SelfTest& selfTest) {
  // The message window takes the workbench's icon: the defaults file of the
  // program folder names it, in the program folder's icon folder.
  useProgramFolderLook();
  // The user may close the window while the test runs (its boxes run event
  // loops): the window is then gone, and the pointer says so.
  QPointer<msgWndFrm> window = new msgWndFrm;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  bool passed = false;
  try {
    passed = selfTest.test && selfTest.test();
  } catch (const std::exception& e) {
    // An error of the file system or of the node object ends the test and
    // the program with its own message.
    platform::msgBox(e.what(), platform::vbOKOnly);
    delete window.data();
    return 1;
  }
  if (passed && !selfTest.keepWindowOnPass) {
    if (window) window->hide();
    delete window.data();
    return 0;
  }
  if (!passed) platform::msgBox(selfTest.failMessage, platform::vbOKOnly);
  return stayWhileWindowsOpen(0);
}

int serveNodeProgram(int argc, char** argv, const automation::ClassEntry& entry, const SelfTest& selfTest) {
  QApplication app(argc, argv);
  // The windows a node server shows are driven as the workbench's are.
  automation::registerUiDriverWhenAsked(false);
  platform::installQtMsgBox();
  installWindows();
  return startProgram(argc, argv, entry, selfTest);
}

int startProgram(int argc, char** argv, const automation::ClassEntry& entry, const SelfTest& selfTest) {
  // The flag is false until a class or the workbench sets it.
  serverGlobals::isStandAlone = false;
  if (!automation::isAutomationStart(argc, argv) && selfTest.test) {
    // The test creates the class by its ProgID: a server process of this program.
    automation::registerClass(entry.progId, entry.factory);
    return startByHand(selfTest);
  }
  // A window left on screen keeps the program after its client let it go,
  // but not after the workbench ended: nothing it started outlives it.
  automation::setTerminateHook([] {
    g_endAsked = true;
    if (g_staying) QApplication::quit();
  });
  const int rc = automation::serveMain(argc, argv, {entry}, [] { return 0; });
  return stayWhileWindowsOpen(rc);
}

}  // namespace zelto
