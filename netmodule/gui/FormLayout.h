#pragma once
// Window positions kept in the settings file, one section per window named by
// its form name (the Qt object name): Left, Top, Width, Height (pixels; the
// size only for a sizable window) and Topmost.
#include <string>

class QWidget;

namespace cvmodule {

// Places the window from its section; a missing position centres it on the
// screen.
void restoreFormLayout(const std::string& iniFile, QWidget* window, bool sizable = true);
// Writes the window's section when it is neither minimized nor maximized.
void saveFormLayout(const std::string& iniFile, QWidget* window, bool sizable = true);

}  // namespace cvmodule
