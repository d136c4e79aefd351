#pragma once
// Reading and writing one value of any ini file, as the window layouts do.
#include <string>

#include "platform/automation/Variant.h"

namespace cvmodule::INIFileManager {

// The value (at most 255 bytes, cut between characters), or the default's
// text.  With a string default the result is then narrowed to the text
// between its first and its last double quote, where it holds them.
std::string getIniValue(const std::string& iniFile, const std::string& section,
                        const std::string& key, const automation::Variant& defaultValue);
// A string is written between double quotes; any other value as its text.
void setIniValue(const std::string& iniFile, const std::string& section, const std::string& key,
                 const automation::Variant& value);

}  // namespace cvmodule::INIFileManager
