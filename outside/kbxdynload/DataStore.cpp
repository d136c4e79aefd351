#include "outside/kbxdynload/DataStore.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/OwnedFolder.h"
#include "platform/Paths.h"
#include "platform/ProgramFolders.h"
#include "platform/RuntimeFolder.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;

namespace kbxdynload {
namespace {

// The work root made here when none was given.
std::string& ownWorkRoot() {
  static auto* root = new std::string;  // outlives the store
  return *root;
}

}  // namespace

DataStore& DataStore::instance() {
  static DataStore store;
  return store;
}

DataStore::~DataStore() {
  sheets_.clear();
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
  if (folderLock_ >= 0) ::close(folderLock_);
  if (!ownWorkRoot().empty()) fs::remove_all(ownWorkRoot(), ec);
}

int64_t DataStore::budgetBytes() const {
  return dslib::DataSheet::budget_bytes(budget_ > 0 ? budget_ : 500);
}

void DataStore::ensureWorkRoot() {
  std::string r = platform::programRoot();
  if (r.empty()) {
    // In the private run-time folder (the workbench's, which it removes at
    // its exit), and removed again with the store.
    r = platform::runtimeFolder() + "/noderun-" + std::to_string(::getpid());
    ownWorkRoot() = r;
    ::setenv("ROOTDIR", r.c_str(), 1);
  }
  std::error_code ec;
  fs::create_directories(r + "/temp/ds", ec);
}

std::string DataStore::newSheetPath() {
  ensureWorkRoot();
  if (folder_.empty() || !fs::is_directory(folder_)) {
    // A folder of its own below "ds": the workbench empties "ds" of loose
    // files when another connection starts, which must not take our sheets.
    // Named after this process and locked while it runs, so that the
    // workbench's start-up removes it when this process was killed.
    folder_ = platform::programRoot() + "/temp/ds/" + kFolderPrefix + std::to_string(::getpid());
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (folderLock_ >= 0) ::close(folderLock_);
    folderLock_ = platform::lockOwnedFolder(folder_);
  }
  for (;;) {
    std::string p = folder_ + "/s" + std::to_string(++fileCounter_) + ".qdt";
    if (!fs::exists(p)) return p;
  }
}

const std::string* DataStore::pathOf(int32_t handle) const {
  auto it = sheets_.find(handle);
  return it == sheets_.end() ? nullptr : &it->second.path;
}

std::unique_ptr<dslib::DataSheet> DataStore::load(const std::string& path) const {
  if (path.empty() || !platform::fileExists(path)) return nullptr;
  ensureWorkRoot();
  auto sheet = std::make_unique<dslib::DataSheet>(budgetBytes());
  if (!sheet->read_from_binary_file(path)) return nullptr;
  return sheet;
}

dslib::DataSheet* DataStore::sheet(int32_t handle) {
  auto it = sheets_.find(handle);
  if (it == sheets_.end()) return nullptr;
  if (!it->second.loaded) it->second.loaded = load(it->second.path);
  return it->second.loaded.get();
}

int32_t DataStore::adopt(const std::string& path, std::unique_ptr<dslib::DataSheet> loaded) {
  int32_t h = next_;
  next_ = next_ == INT32_MAX ? kFirstHandle : next_ + 1;
  while (h == 0 || sheets_.count(h)) h = next_++;
  sheets_[h] = Entry{path, std::move(loaded)};
  return h;
}

bool DataStore::remove(int32_t handle) {
  auto it = sheets_.find(handle);
  if (it == sheets_.end()) return false;
  std::error_code ec;
  fs::remove(it->second.path, ec);
  sheets_.erase(it);
  return true;
}

}  // namespace kbxdynload
