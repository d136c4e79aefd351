// Export and import of a project folder holding 500 MB of data: the archive
// written by the project export, then checked, unpacked and placed by the
// import; the anchors are "tar cf" and "tar xf" of the same folder.  Each
// timer holds its side's whole step from the files on disk to the files
// written (tar's process start included); best of two each, in turns.  Both
// imports are compared file by file with the project before the figures
// print; the program fails on a difference or when a side is behind tar.
#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/ScratchFolder.h"
#include "model/ProjectArchive.h"
#include "platform/MsgBox.h"
#include "platform/Process.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int run(const std::vector<std::string>& argv, const std::string& folder) {
  platform::process::StartOptions o;
  o.workingFolder = folder;
  const long pid = platform::process::start(argv, o);
  const auto code = pid > 0 ? platform::process::wait(pid) : std::nullopt;
  return code ? *code : -1;
}

// The first file of `from` (relative path) whose copy under `to` is missing
// or holds other bytes; "" when every file has its copy.
std::string firstDifference(const std::string& from, const std::string& to) {
  for (auto& e : fs::recursive_directory_iterator(from)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), from).string();
    std::ifstream a(e.path(), std::ios::binary), b(to + "/" + rel, std::ios::binary);
    if (!b) return rel + " missing";
    std::string x(1 << 20, '\0'), y(1 << 20, '\0');
    while (a || b) {
      a.read(x.data(), static_cast<std::streamsize>(x.size()));
      b.read(y.data(), static_cast<std::streamsize>(y.size()));
      if (a.gcount() != b.gcount() || x.compare(0, a.gcount(), y, 0, b.gcount()) != 0) return rel;
      if (a.gcount() == 0) break;
    }
  }
  return "";
}

}  // namespace

int main() {
  const std::string root = (fs::temp_directory_path() / ("kbx_project_archive_bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(root);
  fs::remove_all(root);
  initGS::systemCmd = fs::path(KBX_TAR11).parent_path().string();
  initGS::systemUserRoot = root + "/user";
  initGS::systemProjects = root + "/user/プロジェクト";
  initGS::systemTemp = root + "/user/temp";
  fs::create_directories(initGS::systemProjects);
  fs::create_directories(initGS::systemTemp);
  platform::ScriptedMsgBox quiet;  // answers Yes to nothing: no box is expected

  // 20 data files of 25 MB of pseudo-random bytes, plus the project files.
  const std::string src = root + "/src/Big.pr0";
  fs::create_directories(src);
  std::ofstream(src + "/KBXVersionNumber.txt") << "2.2\r\n";
  std::ofstream(src + "/projDefFile.txt") << "bench\r\n";
  std::mt19937_64 rng(7);
  std::string block(25u << 20, '\0');
  for (int i = 1; i <= 20; ++i) {
    for (size_t j = 0; j + 8 <= block.size(); j += 8) {
      const uint64_t v = rng();
      std::memcpy(&block[j], &v, 8);
    }
    std::ofstream(src + "/qelNode" + std::to_string(i) + ".result.qdt", std::ios::binary) << block;
  }
  double mb = 0;
  for (auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file()) mb += e.file_size() / 1048576.0;

  // Each side starts with nothing waiting to be written out: the 500 MB just
  // made would otherwise be flushed during whichever side runs first.  Best
  // of two of each, in turns, each round into new files.
  double exportS = 1e30, importS = 1e30, tarC = 1e30, tarX = 1e30;
  bool packed = true;
  std::string name = "Big.pr0";
  int tc = 0, tx = 0;
  for (int round = 0; round < 2 && packed && name == "Big.pr0" && tc == 0 && tx == 0; ++round) {
    for (const std::string& old : {root + "/Big.prj", initGS::systemProjects + "/Big.pr0", root + "/anchor.tar",
                                   root + "/x"})
      fs::remove_all(old);
    ::sync();
    auto t = std::chrono::steady_clock::now();
    packed = projectarchive::packFolder(src, root + "/Big.prj");
    exportS = std::min(exportS, secondsSince(t));
    ::sync();
    t = std::chrono::steady_clock::now();
    name = sFunctions::importProject(root + "/Big.prj");
    importS = std::min(importS, secondsSince(t));

    ::sync();
    t = std::chrono::steady_clock::now();
    tc = run({"tar", "cf", root + "/anchor.tar", "Big.pr0"}, root + "/src");
    tarC = std::min(tarC, secondsSince(t));
    fs::create_directories(root + "/x");
    ::sync();
    t = std::chrono::steady_clock::now();
    tx = run({"tar", "xf", root + "/anchor.tar"}, root + "/x");
    tarX = std::min(tarX, secondsSince(t));
  }

  if (!packed || name != "Big.pr0" || tc != 0 || tx != 0) {
    std::fprintf(stderr, "bench run failed (packed %d, imported '%s', tar %d/%d)\n", packed, name.c_str(), tc, tx);
    fs::remove_all(root);
    return 1;
  }
  // Both imports hold every file of the project with its bytes.
  const std::string differs = firstDifference(src, initGS::systemProjects + "/Big.pr0");
  const std::string tarDiffers = firstDifference(src, root + "/x/Big.pr0");
  if (!differs.empty() || !tarDiffers.empty()) {
    std::fprintf(stderr, "the imported project differs (%s), tar's copy differs (%s)\n", differs.c_str(),
                 tarDiffers.c_str());
    fs::remove_all(root);
    return 1;
  }
  std::printf("project data %.0f MB; the import and tar's extraction hold every file's bytes\n", mb);
  std::printf("BENCH project-export-500MB %.1f MB/s vs tar-cf %.1f MB/s\n", mb / exportS, mb / tarC);
  std::printf("BENCH project-import-500MB %.1f MB/s vs tar-xf %.1f MB/s\n", mb / importS, mb / tarX);
  fs::remove_all(root);
  return exportS <= tarC && importS <= tarX ? 0 : 1;
}
