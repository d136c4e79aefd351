/*
 * Turns a failed read into an empty string, so a caller cannot tell an unreadable file from an
 * empty one.
 */
#include "netmodule/settings/FSOHelper.h"

#include "platform/Encoding.h"
#include "platform/Paths.h"

namespace cvmodule::FSOHelper {

std::string readTextFile(const std::string& path, bool create) {
  if (create && !platform::pathExists(path)) platform::writeFileBytes(path, "");
  return platform::readTextFile(path).value_or(std::string());
}

}  // namespace cvmodule::FSOHelper
