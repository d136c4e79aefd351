// Entry of the workbench program.
#include <QApplication>
#include <QMainWindow>

#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/QtMsgBox.h"
#include "shell/GUIConfig.h"
#include "shell/Module2.h"
#include "shell/gui/ShellGui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::installQtMsgBox();
  shell::installShellGui();

  // The settings of the program folder's defaults file.
  setTheGUIConfig(std::make_unique<GUIConfig>());
  if (!theGUIConfig()->readCompletely()) {
    // The workbench cannot run without the values of its defaults file.
    platform::msgBox(std::string("設定ファイル ") + GUIConfig::kFileName +
                         " を読み込めません。\n" + platform::programFolder(),
                     platform::vbCritical, "Kobix Studio");
    return 1;
  }
  const std::string title = theGUIConfig()->getAppTitle();
  Module2::setAppTitle(title);
  app.setApplicationName(QString::fromStdString(title));

  QMainWindow w;
  w.setObjectName("frmMain");
  w.setWindowTitle(QString::fromStdString(title));
  w.resize(1024, 720);
  Module1::setAppMainWindow(&w);
  w.show();
  int code = app.exec();
  Module1::setAppMainWindow(nullptr);
  return code;
}
