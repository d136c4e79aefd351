/*
 * Locates the running program's folder, prepares the files of a run and echoes the answer file of
 * a failed script.
 */
#include "plugins/runners/RunnerCommon.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace runners {

std::string ownFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the current folder stands in for the program's own.
  std::string folder = ec ? std::filesystem::current_path().string() : exe.parent_path().string();
  return folder + "/";
}

RunFiles prepareRunFiles(const std::string& root) {
  const std::string temp = root + "/temp";
  std::error_code ec;
  std::filesystem::create_directories(temp + "/ds", ec);
  RunFiles f{temp + "/statusFileName.txt", temp + "/resultFileName.txt", temp + "/stopFile.txt",
             temp + "/pubArea.txt"};
  std::ofstream(f.stop, std::ios::binary | std::ios::trunc) << " ";
  return f;
}

void printAnswer(const std::string& script) {
  std::ifstream in(script + ".ans", std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // The binary stream keeps carriage returns, so CR LF endings are cut to plain lines here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace runners
