#pragma once
// A small file system (tmpfs) for a test's folder, in a mount namespace of
// this process's own, so that nothing mounted here reaches the rest of the
// machine; programs the process starts afterwards write onto it too.
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// A tmpfs of `size` (as tmpfs reads it: "256k", or a count of bytes) over
// the folder, in a mount namespace of this process's own; false where the
// machine gives no private mount.  A child process that ends leaves its
// mounts with its namespace; every other caller holds a SmallDisk, which
// releases the mount whatever way the test leaves.
inline bool mountSmallDisk(const std::string& folder, const std::string& size) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Nothing mounted here reaches the rest of the machine.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  std::filesystem::create_directories(folder);
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

// A tmpfs mounted over a folder, unmounted when the object goes (also when
// an assertion leaves the test early).
class SmallDisk {
 public:
  // An empty disk of `size`; mounted() is false where the machine gives no
  // private mount.
  SmallDisk(std::string folder, const std::string& size) : folder_(std::move(folder)) {
    mounted_ = mountSmallDisk(folder_, size);
  }
  // A disk of `bytes` holding what the folder held (copied through `stage`).
  SmallDisk(const std::filesystem::path& folder, uintmax_t bytes, const std::filesystem::path& stage)
      : folder_(folder.string()) {
    namespace fs = std::filesystem;
    fs::remove_all(stage);
    fs::copy(folder, stage, fs::copy_options::recursive);
    mounted_ = mountSmallDisk(folder_, std::to_string(bytes));
    if (mounted_) fs::copy(stage, folder, fs::copy_options::recursive);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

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
