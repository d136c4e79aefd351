#pragma once
// Whether a process still runs, for tests that check what a run left behind.
#include <fstream>
#include <string>

namespace testsupport {

// Alive and not a zombie (a zombie waits only for its parent to reap it).
inline bool processLives(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace testsupport
