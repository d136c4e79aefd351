#include "system/RunTempFiles.h"

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace initGS {
namespace {

void removeFile(const fs::path& p) {
  std::error_code ec;
  if (!fs::remove(p, ec) && ec)
    std::fprintf(stderr, "RunTempFiles: %s could not be removed: %s\n", p.string().c_str(), ec.message().c_str());
}

}  // namespace

std::set<std::string> fileNamesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  if (folder.empty()) return names;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::error_code ec2;
    if (e.is_regular_file(ec2) || e.is_symlink(ec2)) names.insert(e.path().filename().string());
  }
  return names;
}

void removeFilesIn(const std::string& folder) {
  for (const std::string& name : fileNamesIn(folder)) removeFile(fs::path(folder) / name);
}

RunTempFiles::RunTempFiles(std::string folder, std::set<std::string> kept)
    : folder_(std::move(folder)), before_(fileNamesIn(folder_)), kept_(std::move(kept)) {}

RunTempFiles::~RunTempFiles() {
  for (const std::string& name : fileNamesIn(folder_))
    if (!before_.count(name) && !kept_.count(name)) removeFile(fs::path(folder_) / name);
}

}  // namespace initGS
