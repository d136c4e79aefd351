/*
 * Works out the name to show and the real path for a workspace item from its iconPath, caption and
 * kind, looking at the disk on each call.
 */
#include "flow/IconInfo.h"

#include <filesystem>

#include "model/CapType.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

// File name of the caption without its extension.
std::string baseName(const std::string& caption) { return fs::path(caption).stem().string(); }

}  // namespace

void IconInfo::makeClone(const IconInfo& source) { *this = source; }

std::string IconInfo::getDisplayCapName() const {
  if (platform::fileExists(iconPath)) return baseName(captionN);
  if (platform::folderExists(iconPath)) {
    if (capType == nodekind::DataFolder) return captionN;
    if (capType == nodekind::Module) return baseName(captionN);
  }
  // Reached by palette kinds, for example, where the part after the last dot is the name:
  // "Model.Tree" gives "Tree", and a caption without a dot gives "".
  const auto dot = captionN.rfind('.');
  return dot == std::string::npos ? std::string() : captionN.substr(dot + 1);
}

std::string IconInfo::getRealPath() const {
  if (!platform::fileExists(iconPath) && !platform::folderExists(iconPath)) return "";
  if (fs::path(iconPath).extension() == ".rf1") {
    const auto lines = platform::readTextLines(iconPath);
    // The target read from the link is not checked for existence.
    return lines && !lines->empty() ? lines->front() : std::string();
  }
  return iconPath;
}
