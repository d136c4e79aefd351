#pragma once
// One QApplication for the GUI tests of this program (offscreen).
#include <QApplication>

namespace testtree {
inline QApplication& app() {
  static int argc = 1;
  static char arg0[] = "startup_gui_tests";
  static char* argv[] = {arg0, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}
}  // namespace testtree
