// Entry of the workbench program.
#include <QApplication>

#include "outside/kbxreport/KBXWriterOfFiles.h"
#include "platform/qt/QtMsgBox.h"
#include "shell/Module1StartUp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::installQtMsgBox();
  kbxreport::registerKBXWriterOfFiles();
  int status = Module1::Main();
  if (status >= 0) return status;
  return app.exec();
}
