/*
 * Prepares the folder for paged rows and then loads a sheet, in that order.
 */
#include "plugins/dslib/RowStoreRoot.h"

#include <cstdlib>
#include <filesystem>

#include "platform/ProgramFolders.h"
#include "plugins/dslib/DataSheet.h"

namespace dslib {

void ensureRowStoreRoot(const std::string& fallback) {
  const std::string known = platform::programRoot();
  const std::string root = known.empty() ? fallback : known;
  std::error_code ec;
  // The error goes into ec, so a folder that cannot be made neither throws nor is reported here.
  std::filesystem::create_directories(root + "/temp/ds", ec);
  if (known.empty()) ::setenv("ROOTDIR", root.c_str(), 1);
}

std::unique_ptr<DataSheet> readPagedSheet(const std::string& path, int64_t workMemory, const std::string& fallback) {
  ensureRowStoreRoot(fallback);
  // A zero or negative budget also becomes 500.
  auto sheet = std::make_unique<DataSheet>(workMemory > 0 ? workMemory : 500);
  if (!sheet->read_from_binary_file(path)) return nullptr;
  return sheet;
}

}  // namespace dslib
