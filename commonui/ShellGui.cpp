/*
 * Carries the window, clipboard and icon helpers that act through Qt, and plugs Qt dialogs into
 * callbacks held by the system classes and the parameter dialog. installShellGui does the
 * plugging, so it has to run before those callbacks are wanted. From then on a click on a colour
 * box in the parameter dialog goes through colorSelection(), for which runColorDialog is
 * registered. The main window pointer and the cached icon are shared state here, and getAppIcon
 * reads both.
 */
#include "commonui/ShellGui.h"

#include <QClipboard>
#include <QColorDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "framework/gui/modOthersGui.h"
#include "platform/MsgBox.h"
#include "platform/qt/Modal.h"
#include "system/ColorSelection.h"
#include "system/GUIConfig.h"
#include "system/MainWindowHooks.h"
#include "commonui/SysParameterDialog.h"
#include "commonui/frmPopUpMenu.h"
#include "system/SystemPaths.h"
#include "commonui/frmSelExtensionName.h"

namespace initGS {

void setWindowTopmost(QWidget& window, bool onTop) { modOthers::setWindowTopmost(window, onTop); }

void centerOnScreen(QWidget& window) {
  QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // The screen's own origin is added, so a second screen works too: with left 1920, width 1920 and
  // a window 800 wide, x is 1920 + 560 = 2480.
  window.move(area.left() + (area.width() - window.width()) / 2,
              area.top() + (area.height() - window.height()) / 2);
}

}  // namespace initGS

namespace Module1 {
namespace {
// A QPointer turns null by itself when the window is destroyed, so getAppIcon then falls back to
// the picture.
QPointer<QWidget> g_mainWindow;
QIcon g_appIcon;
bool g_appIconMade = false;

bool tryPutOnClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  clipboard->clear();
  clipboard->setText(text);
  // setText reports no result, so the text is read back and compared; a mismatch counts as failure
  // and leads to the retry question.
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
  // A failed load is not remembered, so the next call tries the file again.
  if (!config || !picture.load(QString::fromStdString(file))) {
    platform::msgBox("internal error Module1_getAppIcon()");
    return {};
  }
  g_appIcon = QIcon(picture);
  g_appIconMade = true;
  return g_appIcon;
}

void setAppMainWindow(QWidget* mainWindow) { g_mainWindow = mainWindow; }

}  // namespace Module1

namespace shell {

namespace {

// The colour dialog in its short form, with no colour chosen at first and
// the table's custom colours; they come back only on OK.
bool runColorDialog(QWidget* owner, std::array<int32_t, 16>& custom, int32_t& chosen) {
  // Red sits in the lowest byte: 255 is pure red, 65280 pure green.
  auto rgb = [](int32_t v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); };
  std::array<QColor, 16> before;
  for (int i = 0; i < 16; ++i) {
    // Qt keeps one custom colour table for the whole application, so the old entries are saved
    // here and put back after OK and Cancel alike.
    before[i] = QColorDialog::customColor(i);
    QColorDialog::setCustomColor(i, rgb(custom[i]));
  }
  QColorDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("ColorDialog"));
  const bool ok = platform::execModal(dialog) == QDialog::Accepted;
  for (int i = 0; i < 16; ++i) {
    if (ok) {
      // The edited entry has to be read before the line below restores the old one.
      const QColor c = QColorDialog::customColor(i);
      custom[i] = c.red() + 256 * c.green() + 65536 * c.blue();
    }
    QColorDialog::setCustomColor(i, before[i]);
  }
  if (!ok) return false;
  const QColor c = dialog.selectedColor();
  chosen = c.red() + 256 * c.green() + 65536 * c.blue();
  return true;
}

}  // namespace

void installShellGui() {
  GUIConfig::setExtensionChooser(&frmSelExtensionName::choose);
  clsColorSelection::setColorDialog(runColorDialog);
  frmSysParameter::setColorChooser([](int32_t, int32_t& chosen) {
    // selNumberColor reports a cancel, while the chooser must return true for a choice, hence the
    // negation.
    bool cancel = false;
    colorSelection().selNumberColor(nullptr, chosen, cancel);
    return !cancel;
  });
  mainWindowHooks().createColorSelection = [] { colorSelection().initSet(); };
  mainWindowHooks().createPopUpMenuHolder = installPopUpMenuHolder;
  installPopUpMenuHolder();
}

}  // namespace shell
