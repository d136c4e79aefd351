/*
 * Checks names and paths for the tree commands and carries out their changes on disk. The steps
 * build on one another: moveOnDisk falls back on copyOnDisk, and both use deleteOnDisk, one for
 * the source, the other for a partial copy. None of them tests the name or the area, so callers
 * run those checks first.
 */
#include "workspace/TreeDiskSteps.h"

#include <filesystem>

#include "platform/Paths.h"
#include "system/ShellHooks.h"
#include "system/initGSUtil.h"
#include "workspace/ObjectBrowser.h"

namespace fs = std::filesystem;

namespace workspace {

namespace {

fs::path resolved(const std::string& path) {
  std::error_code ec;
  // weakly_canonical takes paths whose last parts do not exist yet, as for a folder about to be
  // made.
  fs::path p = fs::weakly_canonical(fs::path(path), ec);
  return ec ? fs::path(path).lexically_normal() : p;
}

}  // namespace

void reportUnchanged(const std::string& path) { shellHooks::prtMessage(path + " を変更できませんでした。"); }

bool diskNameIsSafe(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

bool liesInsideArea(const std::string& treePath, const std::string& realPath) {
  const fs::path area = resolved(treePathToRealPath(areaOf(treePath)));
  const fs::path target = resolved(realPath);
  const fs::path rel = target.lexically_relative(area);
  // With area /w/data, /w/data/a gives "a" and passes; /w/data itself gives "." and /w/x gives
  // "../x", which fail.
  return !rel.empty() && rel != "." && *rel.begin() != "..";
}

bool makeFolderOnDisk(const std::string& path) {
  std::error_code ec;
  fs::create_directory(path, ec);
  return platform::folderExists(path);
}

bool deleteOnDisk(const std::string& path) {
  if (!platform::entryExists(path)) return true;
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder goes to myDeleteFile instead of
  // being treated as a folder.
  if (fs::is_directory(fs::symlink_status(path, ec))) initGS::myDeleteFolder(path);
  else initGS::myDeleteFile(path);
  return !platform::entryExists(path);
}

bool copyOnDisk(const std::string& source, const std::string& destination) {
  if (!platform::entryExists(source) || platform::entryExists(destination)) return false;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(source, ec)))
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  else
    fs::copy(source, destination, fs::copy_options::copy_symlinks, ec);
  if (!ec) return true;
  // The destination did not exist on entry, so what is deleted here came from this copy.
  deleteOnDisk(destination);
  return false;
}

bool moveOnDisk(const std::string& source, const std::string& destination, bool copyFirst) {
  if (!platform::entryExists(source) || platform::entryExists(destination)) return false;
  if (!copyFirst) {
    std::error_code ec;
    fs::rename(source, destination, ec);
    if (!ec) return true;
    // Only a rename across devices goes on to the copy; other errors end the move.
    if (ec != std::errc::cross_device_link) return false;
  }
  if (!copyOnDisk(source, destination)) return false;
  // The copy is whole: a source that will not go is reported, the move stands.
  if (!deleteOnDisk(source)) reportUnchanged(source);
  return true;
}

}  // namespace workspace
