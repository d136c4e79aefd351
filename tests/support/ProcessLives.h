#pragma once
// Whether a process still runs, and which children a process has, for tests
// that check what a run left behind.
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

// The processes whose parent is `parent` and whose program name is `name`,
// not counting those that have ended.
inline std::vector<long> childrenNamed(long parent, const std::string& name) {
  std::vector<long> found;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(e.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= line.size()) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z' && line.substr(open + 1, close - open - 1) == name)
      found.push_back(std::stol(pid));
  }
  return found;
}

// The living children of this process that run the program of that name
// (as the system shows it, at most 15 characters), by process id.
inline std::vector<long> childrenRunning(const std::string& program) {
  std::vector<long> pids = childrenNamed(::getpid(), program);
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace testsupport
