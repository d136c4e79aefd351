// Provisional settings object until the full reader is merged.
#include "shell/GUIConfig.h"

#include "platform/Paths.h"

namespace {
// A function-local static, made at first use; it holds null until setTheGUIConfig is called.
std::unique_ptr<GUIConfig>& slot() {
  static std::unique_ptr<GUIConfig> c;
  return c;
}
}  // namespace

GUIConfig::GUIConfig() { setDefaultFromFile(platform::programFolder()); }
GUIConfig::GUIConfig(const std::string& folder) { setDefaultFromFile(folder); }
void GUIConfig::resetToDefault() {
  // Goes back to the values kept by the last setDefaultFromFile, without reading anything again.
  projectBoardBackColor_ = projectBoardBackColorRead_;
  iconArrowColorNormal_ = iconArrowColorNormalRead_;
}
bool GUIConfig::setDefaultFromFile(const std::string&) {
  appTitle_ = "Kobix Studio";
  versionNumber_ = "6.6";
  numberFormatFDigit_ = 3;
  // Each colour is set together with its Read_ copy, which resetToDefault depends on.
  projectBoardBackColor_ = projectBoardBackColorRead_ = 16777215;
  iconArrowColorNormal_ = iconArrowColorNormalRead_ = 0;
  return true;
}
std::string GUIConfig::getActiveXName(const std::string&, PrjFlow*) const { return ""; }
void GUIConfig::setShinChokuShowFlag(bool flag) { shinChokuShow_ = flag; }
void GUIConfig::setExtensionChooser(ExtensionChooser) {}
GUIConfig* theGUIConfig() { return slot().get(); }
// Destroys the former object, so pointers got earlier from theGUIConfig become invalid.
void setTheGUIConfig(std::unique_ptr<GUIConfig> config) { slot() = std::move(config); }
