/*
 * Takes extensions and compares folders from the text of a path alone; the disk is not asked, so
 * links are not resolved.
 */
#include "platform/FileNames.h"

#include <filesystem>

#include "platform/Paths.h"
#include "platform/TextCase.h"

namespace fs = std::filesystem;

namespace platform {

std::string filesystemExtension(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // std::filesystem returns the dot with the extension; "a." gives "." and so "" here.
  if (!ext.empty()) ext.erase(0, 1);
  return ext;
}

std::string lowerExtension(const std::string& path) { return lowerAscii(filesystemExtension(path)); }

std::string extensionOf(const std::string& path) {
  const std::string name = fileNameOf(path);
  const auto dot = name.find_last_of('.');
  // For a name ending in a dot, substr starts at the end and gives "".
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string lowerExtensionAfterLastDot(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : lowerAscii(name.substr(dot + 1));
}

namespace {

// Lexically normal, without a final separator ("a/b/../" is "a").
std::string folderForm(const fs::path& folder) {
  // Normalising keeps a final "/", which the loop removes; the size test keeps the root "/".
  std::string text = folder.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return lowerAscii(text);
}

}  // namespace

bool isDirectlyIn(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  // "A/b/c.txt" is in "a/B/": both sides become "a/b".
  return folderForm(fs::path(path).parent_path()) == folderForm(folder);
}

}  // namespace platform
