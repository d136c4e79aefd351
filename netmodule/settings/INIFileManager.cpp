/*
 * Reads and writes single ini values through the platform's profile functions. The Variant's type
 * decides about quotes: setIniValue puts them around a string, and getIniValue strips them only
 * when its default is a string, so both calls must use the same type.
 */
#include "netmodule/settings/INIFileManager.h"

#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/StringManager.h"
#include "platform/Profile.h"

namespace cvmodule::INIFileManager {

namespace {
constexpr size_t kIniBuffer = 256;
}

std::string getIniValue(const std::string& iniFile, const std::string& section,
                        const std::string& key, const automation::Variant& defaultValue) {
  std::string text = cutAtCharacter(
      platform::profile::getString(section, key, defaultValue.toString(), iniFile, 1 << 16),
      kIniBuffer - 1);
  if (const size_t nul = text.find('\0'); nul != std::string::npos) text.erase(nul);
  if (defaultValue.type() == automation::VarType::String) {
    // Only the outer quotes go: "a"b" becomes a"b" and then a"b.
    StringManager::cutAfterFirst(text, "\"");
    StringManager::cutBeforeLast(text, "\"");
  }
  return text;
}

void setIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                 const automation::Variant& value) {
  const std::string text = value.type() == automation::VarType::String
                               ? "\"" + value.toString() + "\""
                               : value.toString();
  platform::profile::writeString(section, key, text, iniFile);
}

}  // namespace cvmodule::INIFileManager
