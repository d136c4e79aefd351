// AddinSetup <ExcelAddinPathName>: see MainModule.h.
#include <clocale>
#include <string>
#include <vector>

#include <QApplication>

#include "nodeservers/addinsetup/MainModule.h"
#include "platform/qt/QtMsgBox.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  // Needs the QApplication above, and must come before Main, which tells its outcomes through
  // platform::msgBox.
  platform::installQtMsgBox();
  MainModule::Main(std::vector<std::string>(argv + 1, argv + argc));
  return 0;
}
