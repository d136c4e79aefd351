/*
 * Prepares a folder as the common area and turns a user's choice into a folder path. Set-up adds
 * the marker file, the subfolders and their description files from a template, creating just what
 * is absent, so it can be repeated.
 */
#include "workspace/CommonFolder.h"

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "system/SystemPaths.h"
#include "system/TextCase.h"
#include "workspace/TreeBuilder.h"

namespace fs = std::filesystem;

namespace workspace {

bool setupCommonFolder(const std::string& folder) {
  return setupCommonFolder(folder, initGS::systemRoot + "/" + kCommonArea);
}

// Existing descriptions are kept. A failed copy or folder creation throws and ends as false,
// leaving what was made before it in place.
bool setupCommonFolder(const std::string& folder, const std::string& templateFolder) {
  try {
    const std::string marker = folder + "/" + kCommonMarker;
    if (!platform::fileExists(marker) && !platform::writeFileBytes(marker, "")) return false;
    for (const char* sub : kCommonSubfolders) {
      const std::string target = folder + "/" + sub;
      if (!platform::folderExists(target)) fs::create_directory(target);
      const std::string description = target + "/" + kDescriptionFile;
      if (!platform::fileExists(description))
        fs::copy_file(templateFolder + "/" + sub + "/" + kDescriptionFile, description,
                      fs::copy_options::overwrite_existing);
    }
    return true;
  } catch (...) {
    return false;
  }
}

std::string commonFolderOfChoice(const std::string& chosen) {
  std::string path = platform::toSlashPath(chosen);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const fs::path p(path);
  // Choosing the marker file inside a folder means that folder; the name is compared without
  // regard to case.
  if (shell::equalsNoCase(p.filename().string(), kCommonMarker)) return p.parent_path().string();
  return path;
}

}  // namespace workspace
