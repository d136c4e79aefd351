#pragma once
// A small file system (tmpfs) mounted over a folder in a mount namespace of
// this process's own, so that nothing mounted here reaches the rest of the
// machine; programs the process starts afterwards write onto it too.  It
// is unmounted when the object goes.
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace testsupport {

class SmallDisk {
 public:
  // size as tmpfs reads it ("256k"); mounted() is false where the machine
  // gives no private mount.
  SmallDisk(std::string folder, const std::string& size) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    mounted_ = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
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

}  // namespace testsupport
