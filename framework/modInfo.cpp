/*
 * Small text helpers that pass the framework's temporary folder and separators to the platform
 * functions.
 */
#include "framework/modInfo.h"

#include "framework/ServerGlobals.h"
#include "platform/TextConvert.h"
#include "platform/Paths.h"
#include "platform/TempName.h"

namespace modInfo {

std::string getTempFileName() {
  return platform::getTempFileName(serverGlobals::systemTemp, "0");
}

std::string toBackslashPath(const std::string& path) {
  if (path.empty()) return "0";
  return platform::toNativePath(path);
}

std::string replaceCharByBackslash(const std::string& text, const std::string& ch) {
  if (ch.empty()) return text;
  std::string out = text;
  // Only the first character of ch counts: with ch "/x", the text "a/x" becomes "a\x" and its x
  // stays.
  for (char& c : out)
    if (c == ch.front()) c = '\\';
  return out;
}

std::vector<std::string> splitCommaList(const std::string& text) {
  return platform::splitAt(text, ',');
}

}  // namespace modInfo
