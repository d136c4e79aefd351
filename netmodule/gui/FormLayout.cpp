/*
 * Carries a window's placement and stay-on-top flag to and from an ini section. The object name is
 * the section name, so it must be set before either call and stay the same between runs. Restoring
 * applies the flag last, so setTopmost captures the geometry already restored.
 */
#include "netmodule/gui/FormLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <optional>

#include "netmodule/settings/INIFileManager.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {
namespace {

std::string read(const std::string& file, const std::string& section, const char* key) {
  return INIFileManager::getIniValue(file, section, key, automation::Variant(""));
}

// Text that parseNumber refuses gives no value, which lets the caller's value_or default apply. A
// fraction is cut off: 12.9 becomes 12.
std::optional<int> readInt(const std::string& file, const std::string& section, const char* key) {
  double v = 0;
  if (!modUtility::parseNumber(read(file, section, key), v)) return std::nullopt;
  return static_cast<int>(v);
}

// Full screen is excluded as well; saving in such a state would replace the normal placement with
// that of the whole screen.
bool isNormal(const QWidget* window) {
  return !(window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

}  // namespace

void restoreFormLayout(const std::string& iniFile, QWidget* window, bool sizable) {
  if (!isNormal(window)) return;
  const std::string section = window->objectName().toStdString();
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // The screen's own origin is added, which matters with several screens: a 480 wide window on a
  // 1920 wide screen starting at x 1920 goes to 1920 + 720 = 2640.
  const int left = readInt(iniFile, section, "Left").value_or(area.x() + (area.width() - window->width()) / 2);
  const int top = readInt(iniFile, section, "Top").value_or(area.y() + (area.height() - window->height()) / 2);
  window->move(left, top);
  if (sizable) {
    const int width = readInt(iniFile, section, "Width").value_or(window->width());
    const int height = readInt(iniFile, section, "Height").value_or(window->height());
    // A zero or negative value in either dimension leaves both unchanged.
    if (width > 0 && height > 0) window->resize(width, height);
  }
  setTopmost(window, read(iniFile, section, "Topmost") == "True");
}

void saveFormLayout(const std::string& iniFile, QWidget* window, bool sizable) {
  if (!isNormal(window)) return;
  const std::string section = window->objectName().toStdString();
  // In Qt x and y include the window frame, as move expects, while width and height leave it out,
  // as resize expects, so saved values restore to the same place.
  INIFileManager::setIniValue(iniFile, section, "Left", automation::Variant(int32_t(window->x())));
  INIFileManager::setIniValue(iniFile, section, "Top", automation::Variant(int32_t(window->y())));
  if (sizable) {
    INIFileManager::setIniValue(iniFile, section, "Width", automation::Variant(int32_t(window->width())));
    INIFileManager::setIniValue(iniFile, section, "Height", automation::Variant(int32_t(window->height())));
  }
  INIFileManager::setIniValue(iniFile, section, "Topmost", automation::Variant(isTopmost(window)));
}

bool isTopmost(const QWidget* window) { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void setTopmost(QWidget* window, bool topmost) {
  // Leaving early spares a shown window the hide and show that a flag change brings.
  if (isTopmost(window) == topmost) return;
  // Changing a window's flags hides it; a shown window comes back where it was.
  const bool shown = window->isVisible();
  const QRect place = window->geometry();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  if (shown) {
    window->setGeometry(place);
    window->show();
  }
}

}  // namespace cvmodule
