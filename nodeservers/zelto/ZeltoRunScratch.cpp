/*
 * Notes paths during a run and deletes them in the destructor, where the error code keeps a failed
 * delete from throwing; empty paths are skipped.
 */
#include "nodeservers/zelto/ZeltoRunScratch.h"

#include <filesystem>

#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace zelto {

std::string RunScratchFiles::add(const std::string& path) {
  paths_.push_back(path);
  return path;
}

RunScratchFiles::~RunScratchFiles() {
  for (const std::string& path : paths_) {
    if (path.empty()) continue;
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) platform::logFailure(path + " could not be removed: " + ec.message());
  }
}

}  // namespace zelto
