/*
 * Places windows, writes text to the clipboard and supplies the application icon through Qt. The
 * icon comes from the registered main window while one lives, otherwise from a picture file that
 * is kept after its first successful load.
 */
#include "shell/gui/ShellGui.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "nodeservers/framework/gui/modOthersGui.h"
#include "platform/MsgBox.h"
#include "shell/GUIConfig.h"
#include "shell/SystemPaths.h"
#include "shell/gui/frmSelExtensionName.h"

namespace initGS {

void setWindowTopmost(QWidget& window, bool onTop) { modOthers::setWindowTopmost(window, onTop); }

void centerOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // Adding the screen's origin keeps the window on its own monitor: 800 wide on a 1920 screen
  // starting at 1920 gives 1920 + 560 = 2480.
  window.move(area.left() + (area.width() - window.width()) / 2,
              area.top() + (area.height() - window.height()) / 2);
}

}  // namespace initGS

namespace Module1 {
namespace {
// Turns null by itself when the window is destroyed, so getAppIcon then falls back to the file.
QPointer<QWidget> g_mainWindow;
QIcon g_appIcon;
bool g_appIconMade = false;

bool tryPutOnClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->clear();
  clipboard->setText(text);
  // setText reports no result, so reading the text back decides success.
  return clipboard->text() == text;
}
}  // namespace

void setClipboardText(const std::string& text) {
  const QString q = QString::fromStdString(text);
  while (!tryPutOnClipboard(q)) {
    int answer = platform::msgBox("クリップボードが開けません. もう一度実行しますか",
                                  platform::vbYesNo, "Kobix Studio");
    if (answer != platform::vbYes) return;
  }
}

QIcon getAppIcon() {
  if (g_mainWindow) return g_mainWindow->windowIcon();
  if (g_appIconMade) return g_appIcon;
  GUIConfig* config = theGUIConfig();
  std::string file = initGS::systemIcon + "/" + (config ? config->getFormIconFileName() : "");
  QPixmap picture;
  if (!config || !picture.load(QString::fromStdString(file))) {
    platform::msgBox("internal error Module1_getAppIcon()");
    // A failure is not remembered: the next call tries the file again.
    return {};
  }
  g_appIcon = QIcon(picture);
  g_appIconMade = true;
  return g_appIcon;
}

void setAppMainWindow(QWidget* mainWindow) { g_mainWindow = mainWindow; }

}  // namespace Module1

namespace shell {

void installShellGui() { GUIConfig::setExtensionChooser(&frmSelExtensionName::choose); }

}  // namespace shell
