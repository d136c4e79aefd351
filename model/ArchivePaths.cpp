#include "model/ArchivePaths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "model/ProjectFolder.h"
#include "platform/Encoding.h"

namespace fs = std::filesystem;

namespace projectarchive {
namespace {

// A byte that continues a file or folder name.
bool continuesName(unsigned char c) {
  return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '~' || c >= 0x80;
}

}  // namespace

std::string replaceFolders(const std::string& text, const std::vector<std::string>& from, const std::string& to) {
  std::vector<std::string> folders;
  for (std::string f : from) {
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    if (!f.empty()) folders.push_back(f);
  }
  // The longest first, so that a folder inside another is matched whole.
  std::sort(folders.begin(), folders.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (const std::string& f : folders) {
      // "<folder>/Work_*": any folder whose name begins so.
      const bool anyName = f.back() == '*';
      const size_t head = anyName ? f.size() - 1 : f.size();
      if (text.compare(i, head, f, 0, head) != 0) continue;
      size_t end = i + head;
      if (anyName) {
        const size_t nameStart = end;
        while (end < text.size() && continuesName(static_cast<unsigned char>(text[end]))) ++end;
        if (end == nameStart) continue;
      }
      if (end < text.size() && continuesName(static_cast<unsigned char>(text[end]))) continue;
      out += to;
      i = end;
      replaced = true;
      break;
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

bool rewriteFolders(const std::string& folder, const std::vector<std::string>& from, const std::string& to) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_symlink(typeError) || !it->is_regular_file(typeError)) continue;
    if (!projectfolder::isDataFileName(it->path().filename().string())) files.push_back(it->path().string());
  }
  bool ok = !ec;
  for (const std::string& path : files) {
    const auto bytes = platform::readFileBytes(path);
    if (!bytes) {
      ok = false;
      continue;
    }
    if (bytes->find('\0') != std::string::npos) continue;
    const std::string changed = replaceFolders(*bytes, from, to);
    if (changed != *bytes && !platform::replaceFileBytes(path, changed)) ok = false;
  }
  return ok;
}

}  // namespace projectarchive
