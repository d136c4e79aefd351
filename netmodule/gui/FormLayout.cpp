#include "netmodule/gui/FormLayout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <optional>

#include "netmodule/settings/INIFileManager.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {
namespace {

std::optional<int> readInt(const std::string& file, const std::string& section, const char* key) {
  const std::string text = INIFileManager::getIniValue(file, section, key, automation::Variant(""));
  double v = 0;
  if (!modUtility::parseNumber(text, v)) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

void restoreFormLayout(const std::string& iniFile, QWidget* window, bool sizable) {
  const std::string section = window->objectName().toStdString();
  if (sizable) {
    const auto width = readInt(iniFile, section, "Width");
    const auto height = readInt(iniFile, section, "Height");
    if (width && height && *width > 0 && *height > 0) window->resize(*width, *height);
  }
  auto left = readInt(iniFile, section, "Left");
  auto top = readInt(iniFile, section, "Top");
  if (!left || !top) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    left = area.x() + (area.width() - window->width()) / 2;
    top = area.y() + (area.height() - window->height()) / 2;
  }
  window->move(*left, *top);
  const bool topmost =
      INIFileManager::getIniValue(iniFile, section, "Topmost", automation::Variant("")) == "True";
  if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topmost)
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
}

void saveFormLayout(const std::string& iniFile, QWidget* window, bool sizable) {
  if (window->isMinimized() || window->isMaximized()) return;
  const std::string section = window->objectName().toStdString();
  INIFileManager::setIniValue(iniFile, section, "Left", automation::Variant(int32_t(window->x())));
  INIFileManager::setIniValue(iniFile, section, "Top", automation::Variant(int32_t(window->y())));
  if (sizable) {
    INIFileManager::setIniValue(iniFile, section, "Width", automation::Variant(int32_t(window->width())));
    INIFileManager::setIniValue(iniFile, section, "Height", automation::Variant(int32_t(window->height())));
  }
  const bool topmost = window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  INIFileManager::setIniValue(iniFile, section, "Topmost", automation::Variant(topmost));
}

}  // namespace cvmodule
