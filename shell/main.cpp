// Entry of the workbench program.
#include <QApplication>
#include <QMainWindow>

#include "platform/qt/QtMsgBox.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::installQtMsgBox();
  QMainWindow w;
  w.setObjectName("frmMain");
  w.setWindowTitle(QStringLiteral("Kobix Studio"));
  w.resize(1024, 720);
  w.show();
  return app.exec();
}
