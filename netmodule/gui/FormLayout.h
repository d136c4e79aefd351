#pragma once
// The form layout store: the position, size and topmost state of the
// module's tool windows kept from one run to the next in the settings file,
// one section per window named by its form name (the Qt object name).  Keys,
// all in pixels: "Left", "Top", "Width", "Height" (the size only for a
// sizable window) and "Topmost" ("True" or "False").  Topmost is Qt's
// stay-on-top hint, read back from the window's flags.
//
// Both calls act only on a window in the normal state: a minimised or
// maximised window is neither placed nor written.  Stored positions are used
// as they are (not clipped to the screen); a value that is not a number, or
// a "Topmost" that is neither "True" nor "False", counts as missing.
#include <string>

class QWidget;

namespace cvmodule {

// Places the window from its section.  A missing "Left" or "Top" centres it
// across or down the screen; a missing size keeps the current one; a missing
// "Topmost" is False.
void restoreFormLayout(const std::string& iniFile, QWidget* window, bool sizable = true);
// Writes the window's section.
void saveFormLayout(const std::string& iniFile, QWidget* window, bool sizable = true);

bool isTopmost(const QWidget* window);
// Puts the window on or off the topmost band without moving or sizing it.
void setTopmost(QWidget* window, bool topmost);

}  // namespace cvmodule
