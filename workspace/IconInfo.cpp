/*
 * Derives the shown text and the real path of a browser item from its record, looking at the disk
 * on each call. A link file leads to the path in its first line.
 */
#include "workspace/IconInfo.h"

#include <filesystem>

#include "model/CapType.h"
#include "platform/Paths.h"
#include "workspace/FileRoutines.h"

namespace {

// Looks at the file name only, so a dot in a folder name does not count.
std::string extensionOf(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string baseNameOf(const std::string& caption) {
  const auto dot = caption.rfind('.');
  return dot == std::string::npos ? caption : caption.substr(0, dot);
}

}  // namespace

void IconInfo::makeClone(const IconInfo& source) { *this = source; }

// An existing file "in.csv" shows "in"; a palette caption "データ操作.ソート" falls through to the end and
// shows "ソート".
std::string IconInfo::getDisplayCapName() const {
  if (platform::fileExists(iconPath)) return baseNameOf(captionN);
  if (platform::folderExists(iconPath)) {
    if (capType == nodekind::DataFolder) return captionN;
    if (capType == nodekind::Module) return baseNameOf(captionN);
  }
  const auto dot = captionN.rfind('.');
  return dot == std::string::npos ? std::string() : captionN.substr(dot + 1);
}

std::string IconInfo::getRealPath() const {
  if (!platform::pathExists(iconPath)) return {};
  if (extensionOf(iconPath) == "rf1") return platform::toSlashPath(workspace::readFirstLine(iconPath));
  return iconPath;
}
