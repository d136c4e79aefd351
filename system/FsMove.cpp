/*
 * Moves entries by renaming, copying only when source and target lie on different file systems.
 */
#include "system/FsMove.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace shell {

void moveEntry(const std::string& src, const std::string& dst) {
  std::error_code ec;
  fs::rename(src, dst, ec);
  if (!ec) return;
  if (ec != std::errc::cross_device_link) throw fs::filesystem_error("move", src, dst, ec);
  fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  // Reached only when the copy did not throw, so a failed copy leaves the source whole.
  fs::remove_all(src);
}

void makeWritable(const std::string& path) {
  // The error code is dropped: failure stays silent.
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_write | fs::perms::owner_read,
                  fs::perm_options::add | fs::perm_options::nofollow, ec);
}

}  // namespace shell
