#include "platform/FileNames.h"

#include <filesystem>

#include "platform/TextCase.h"

namespace fs = std::filesystem;

namespace platform {

std::string lowerExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return lowerAscii(ext);
}

std::string lowerExtensionAfterLastDot(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : lowerAscii(name.substr(dot + 1));
}

bool isDirectlyIn(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  return lowerAscii(fs::path(path).parent_path().lexically_normal().string()) ==
         lowerAscii(fs::path(folder).lexically_normal().string());
}

}  // namespace platform
