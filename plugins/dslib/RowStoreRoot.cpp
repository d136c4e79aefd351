#include "plugins/dslib/RowStoreRoot.h"

#include <cstdlib>
#include <filesystem>

namespace dslib {

void ensureRowStoreRoot(const std::string& fallback) {
  const char* set = std::getenv("ROOTDIR");
  const std::string root = set && *set ? set : fallback;
  std::error_code ec;
  std::filesystem::create_directories(root + "/temp/ds", ec);
  if (!set || !*set) setenv("ROOTDIR", root.c_str(), 1);
}

}  // namespace dslib
