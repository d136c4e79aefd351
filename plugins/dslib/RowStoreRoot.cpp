#include "plugins/dslib/RowStoreRoot.h"

#include <cstdlib>
#include <filesystem>

#include "platform/ProgramFolders.h"

namespace dslib {

void ensureRowStoreRoot(const std::string& fallback) {
  const std::string known = platform::programRoot();
  const std::string root = known.empty() ? fallback : known;
  std::error_code ec;
  std::filesystem::create_directories(root + "/temp/ds", ec);
  if (known.empty()) ::setenv("ROOTDIR", root.c_str(), 1);
}

}  // namespace dslib
