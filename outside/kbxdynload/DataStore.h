#pragma once
// The data store of the loader: sheets named by 32-bit handles.  Each sheet is
// kept as a binary data-sheet file of its own in the store's folder (so that a
// routine's process reads its inputs and writes its results without copies
// through the loader), and is loaded into memory when it is first queried.
// Handles start far above small integers, so that the loader can tell a
// handle from a count or an index among a routine's 32-bit arguments.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "plugins/dslib/DataSheet.h"

namespace kbxdynload {

class DataStore {
 public:
  static constexpr int32_t kFirstHandle = 0x4B580001;
  // The store's folder in "<ROOTDIR>/temp/ds" is this prefix and the process id.
  static constexpr const char* kFolderPrefix = "nr";

  static DataStore& instance();
  ~DataStore();

  std::mutex& mutex() { return mutex_; }

  // The memory budget of loaded sheets (megabytes up to 999,999, else bytes).
  void setBudget(int32_t value) { budget_ = value; }
  int64_t budgetBytes() const;

  // Makes sure the user root (platform::programRoot) is a folder with
  // "temp/ds", which the data-sheet library needs for its working files;
  // sets a private one when none is known.
  static void ensureWorkRoot();
  // A new file name in the store's folder (the folder is made).
  std::string newSheetPath();

  bool contains(int32_t handle) const { return sheets_.count(handle) != 0; }
  const std::string* pathOf(int32_t handle) const;
  // The sheet of a handle, loaded on first use; null when unknown or unreadable.
  dslib::DataSheet* sheet(int32_t handle);
  // Takes the file as a new sheet; its loaded form may be given.
  int32_t adopt(const std::string& path, std::unique_ptr<dslib::DataSheet> loaded = nullptr);
  bool remove(int32_t handle);

  // A sheet read from a data-sheet file (not kept in the store).
  std::unique_ptr<dslib::DataSheet> load(const std::string& path) const;

 private:
  struct Entry {
    std::string path;
    std::unique_ptr<dslib::DataSheet> loaded;
  };
  std::mutex mutex_;
  std::map<int32_t, Entry> sheets_;
  int32_t next_ = kFirstHandle;
  int32_t budget_ = 500;
  unsigned long fileCounter_ = 0;
  std::string folder_;  // made on first use
  int folderLock_ = -1;  // held on folder_ while this process runs
};

}  // namespace kbxdynload
