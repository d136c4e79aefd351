/*
 * Turns a path into an ordered list of member model files. A folder is used in place, while an
 * archive is first unpacked into a private temporary folder; both then go through the same reading
 * of describe.txt and lookup of numbered members. That private folder lives only as long as the
 * object, so the member paths of an archive must not be used after it is destroyed.
 */
#include "outside/predictkit/ModelList.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "outside/learnkit/ModelText.h"
#include "outside/tar11/TarArchive.h"
#include "platform/FailureFrames.h"
#include "platform/ProgramFolders.h"
#include "platform/TextCase.h"

namespace fs = std::filesystem;

namespace predictkit {

namespace {

constexpr const char* kTop = "ModelListDirTemp";

// The only top folder of the archive's members, or "".
std::string topFolder(const std::string& archive) {
  std::vector<tar11::Member> members;
  std::string error, top;
  if (!tar11::list(archive, members, error)) return "";
  for (const auto& m : members) {
    std::string name = m.name;
    while (name.rfind("./", 0) == 0) name.erase(0, 2);
    // With a leading "./" gone, "./ModelListDirTemp/model1.mod" gives "ModelListDirTemp"; an entry
    // that was only "./" gives nothing and is skipped.
    const std::string first = name.substr(0, name.find('/'));
    if (first.empty()) continue;
    if (!top.empty() && first != top) return "";
    top = first;
  }
  return top;
}

std::string tempRoot() {
  const std::string root = platform::programRoot();
  std::error_code ec;
  return !root.empty() ? root + "/temp" : fs::temp_directory_path(ec).string();
}

}  // namespace

bool isModelList(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec) || platform::lowerAscii(fs::path(path).extension().string()) == ".modlist";
}

ModelList::~ModelList() {
  std::error_code ec;
  if (!private_.empty()) fs::remove_all(private_, ec);
}

std::string ModelList::open(const std::string& path) {
  const std::string bad = platform::frameText<platform::Frame::ModelListNotRead>(path);
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    folder_ = path;
  } else {
    // Tested before a temp folder is made, so an archive with another or a second top folder
    // leaves nothing on disk.
    if (topFolder(path) != kTop) return bad;
    std::string pattern = tempRoot() + "/modlistXXXXXX";
    fs::create_directories(fs::path(pattern).parent_path(), ec);
    if (!::mkdtemp(pattern.data())) return bad;
    // Set before extracting, so the destructor also removes what a failed extraction left behind.
    private_ = pattern;
    if (!tar11::extract(path, private_).ok) return bad;
    folder_ = private_ + "/" + kTop;
  }
  std::ifstream describe(folder_ + "/describe.txt", std::ios::binary);
  std::string line;
  // Each pass overwrites the line, so the fourth one remains; a shorter file is refused.
  for (int i = 0; i < 4; ++i)
    if (!learnkit::readLine(describe, line)) return bad;
  char* end = nullptr;
  const long n = std::strtol(line.c_str(), &end, 10);
  if (line.empty() || *end || n < 1) return bad;
  members_.clear();
  for (long i = 1; i <= n; ++i) {
    const std::string stem = folder_ + "/model" + std::to_string(i);
    // A ".mod" wins over a ".modlist" of the same number, and a gap in 1 to n fails the whole
    // list.
    if (fs::exists(stem + ".mod", ec)) members_.push_back(stem + ".mod");
    else if (fs::exists(stem + ".modlist", ec)) members_.push_back(stem + ".modlist");
    else return bad + " (model" + std::to_string(i) + ")";
  }
  return "";
}

}  // namespace predictkit
