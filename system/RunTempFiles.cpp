#include "system/RunTempFiles.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/OwnedFolder.h"
#include "platform/TextCase.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace initGS {
namespace {

void removeFile(const fs::path& p) {
  std::error_code ec;
  if (!fs::remove(p, ec) && ec)
    std::fprintf(stderr, "RunTempFiles: %s could not be removed: %s\n", p.string().c_str(), ec.message().c_str());
}

void removeTree(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  if (ec) std::fprintf(stderr, "RunTempFiles: %s could not be removed: %s\n", p.string().c_str(), ec.message().c_str());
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

void clearSessionTemp() {
  if (systemTemp.empty()) return;
  std::error_code ec;
  std::vector<fs::path> runFolders;
  for (const auto& e : fs::directory_iterator(systemTemp, ec)) {
    // The pattern "*.LV1" matches in any case, as the file system did.
    std::error_code kind;
    if (platform::equalsNoCase(e.path().extension().string(), ".LV1") && e.is_directory(kind))
      runFolders.push_back(e.path());
  }
  for (const auto& p : runFolders) removeTree(p);
  // Every file the session's runs shared or left goes with it, as the next
  // start would clear it.
  removeFilesIn(systemTemp);
  removeFilesIn(systemDataSheetView);
  // The data sheets' paged rows of programs ended before they removed their
  // own (an import the end stopped).
  removeFilesIn(systemTemp + "/ds");
  // The canvas's copy buffer: a copy is pasted within its session only.
  if (!systemIconCopy.empty()) {
    for (const auto& e : fs::directory_iterator(systemIconCopy, ec)) removeTree(e.path());
    ec.clear();
  }
  // The data stores of node-run servers that were ended before they could
  // remove their own (a run stopped at the end).
  platform::removeOrphanFolders(systemTemp + "/ds", "nr");
  // The optimisation servers' work folder: what their runs left in it.
  if (systemTempZelto.empty()) return;
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(systemTempZelto, ec)) left.push_back(e.path());
  for (const auto& p : left) removeTree(p);
}

RunTempFiles::RunTempFiles(std::string folder, std::set<std::string> kept)
    : folder_(std::move(folder)), before_(fileNamesIn(folder_)), kept_(std::move(kept)) {}

RunTempFiles::~RunTempFiles() {
  for (const std::string& name : fileNamesIn(folder_))
    if (!before_.count(name) && !kept_.count(name)) removeFile(fs::path(folder_) / name);
}

}  // namespace initGS
