#pragma once
// The one application object of a flow test program, made on first use and
// left to the end of the process (widgets of the tests may outlive a static
// application object).
#include <QApplication>

inline QApplication& flowTestApp() {
  static int argc = 1;
  static char name[] = "flow_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}
