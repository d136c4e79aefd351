#pragma once
// Temporary names, path separators and comma lists of the framework.
#include <string>
#include <vector>

namespace modInfo {

// A new unique file "0<hex>.tmp" in serverGlobals::systemTemp, created
// empty; "" when none can be made.
std::string getTempFileName();
// The form of a path handed to another program ("/" stays on this
// platform); the empty path gives "0".
std::string toBackslashPath(const std::string& path);
// Every character equal to the first character of ch becomes "\".
std::string replaceCharByBackslash(const std::string& text, const std::string& ch);
// The texts between commas, empty ones included; first index 0.
std::vector<std::string> splitCommaList(const std::string& text);

}  // namespace modInfo
