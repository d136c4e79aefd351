#pragma once
// Whether a process still runs, for tests that check what a run left behind.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Alive and not a zombie (a zombie waits only for its parent to reap it).
inline bool processLives(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The living children of this process that run the program of that name
// (as the system shows it, at most 15 characters), by process id.
inline std::vector<long> childrenRunning(const std::string& program) {
  std::vector<long> pids;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long parent = 0;
    rest >> state >> parent;
    if (line.compare(open + 1, close - open - 1, program) == 0 && parent == ::getpid() && state != 'Z')
      pids.push_back(std::stol(name));
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace testsupport
