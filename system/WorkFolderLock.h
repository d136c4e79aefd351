#pragma once
// A running workbench process locks the work folders of its flow windows, so
// that the start-up clean-up of another process of the same user (an
// automation process beside an interactive one) leaves them alone.  The lock
// is an advisory lock on the folder itself; it ends with the process.
#include <string>

namespace shell {

class WorkFolderLock {
 public:
  WorkFolderLock() = default;
  explicit WorkFolderLock(const std::string& folder);  // the folder must exist
  ~WorkFolderLock();
  WorkFolderLock(WorkFolderLock&& other) noexcept;
  WorkFolderLock& operator=(WorkFolderLock&& other) noexcept;
  WorkFolderLock(const WorkFolderLock&) = delete;
  WorkFolderLock& operator=(const WorkFolderLock&) = delete;

  bool locked() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
};

// True when a live process holds the folder's lock.
bool workFolderIsLocked(const std::string& folder);

}  // namespace shell
