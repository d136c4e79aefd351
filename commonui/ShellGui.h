#pragma once
// The shell utilities that act on windows, the clipboard and icons.
#include <QIcon>
#include <string>

class QWidget;

namespace initGS {

// Puts the window into the topmost layer or takes it out, keeping its place.
void setWindowTopmost(QWidget& window, bool onTop);
// Centres the window on its screen.
void centerOnScreen(QWidget& window);

}  // namespace initGS

namespace Module1 {

// Puts the text on the clipboard; when that fails the user may try again.
void setClipboardText(const std::string& text);
// The icon of every form: the main window's once it exists, before that the
// picture systemIcon + "/" + the settings' form icon file (made once).
QIcon getAppIcon();
// The main window, once made (nullptr before and after).
void setAppMainWindow(QWidget* mainWindow);

}  // namespace Module1

namespace shell {

// Installs the Qt forms the system layer asks for (the extension chooser).
void installShellGui();

}  // namespace shell
