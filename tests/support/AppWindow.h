#pragma once
// A QApplication and a main window for GUI tests, so that forms take the
// main window's icon instead of looking for the install tree's icon file.
#include <QApplication>
#include <QWidget>

#include "commonui/ShellGui.h"

namespace testsupport {

inline void ensureAppWithMainWindow() {
  if (!QApplication::instance()) {
    static int argc = 1;
    static char arg0[] = "gui_tests";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
  static QWidget* mainWindow = nullptr;
  if (!mainWindow) {
    mainWindow = new QWidget;
    Module1::setAppMainWindow(mainWindow);
  }
}

}  // namespace testsupport
