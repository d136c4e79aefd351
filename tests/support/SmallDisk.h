#pragma once
// A small file system for a test's folder: the folder moved onto a tmpfs of
// this process's own mount namespace (the programs it starts after share
// it; nothing reaches the rest of the machine), and a disk filled to a few
// bytes.
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// The folder on a tmpfs of `bytes`, its content kept (copied through
// `stage`); false when this machine gives no private mount.
inline bool folderOnSmallDisk(const std::filesystem::path& folder, const std::filesystem::path& stage, uintmax_t bytes) {
  namespace fs = std::filesystem;
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  fs::remove_all(stage);
  fs::copy(folder, stage, fs::copy_options::recursive);
  const std::string size = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) return false;
  fs::copy(stage, folder, fs::copy_options::recursive);
  return true;
}

inline uintmax_t freeBytes(const std::filesystem::path& folder) {
  struct statvfs s {};
  return ::statvfs(folder.c_str(), &s) == 0 ? static_cast<uintmax_t>(s.f_bavail) * s.f_frsize : 0;
}

// The file system of `file`'s folder left with `bytes` free: the file takes
// the rest.
inline void fillDiskTo(const std::filesystem::path& file, uintmax_t bytes) {
  const uintmax_t available = freeBytes(file.parent_path());
  const uintmax_t take = available > bytes ? available - bytes : 0;
  std::ofstream out(file, std::ios::binary);
  const std::string block(64 * 1024, 'f');
  for (uintmax_t n = 0; n < take && out; n += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min<uintmax_t>(block.size(), take - n)));
}

}  // namespace testsupport
