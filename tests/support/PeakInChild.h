#pragma once
// Work run in a child process, so that its peak memory is its own and what
// it leaves behind goes with the child: each run's peak in MB and what it
// found wrong ("" when nothing) come back through a file.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct ChildRun {
  double peakMb = -1;
  std::string fault;  // what the child found wrong, "" when nothing
};

// work() in a child process, its answers written to `answerFile`: the runs
// it gives, or one fault when the child did not end well.
inline std::vector<ChildRun> runInChild(const std::string& answerFile, const std::function<std::vector<ChildRun>()>& work) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* out = std::fopen(answerFile.c_str(), "w");
    if (!out) ::_exit(2);
    for (const ChildRun& run : work()) std::fprintf(out, "%.3f\n%s\n", run.peakMb, run.fault.c_str());
    ::_exit(std::fclose(out) == 0 ? 0 : 3);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {ChildRun{-1, "the child did not end well"}};
  std::vector<ChildRun> runs;
  std::ifstream in(answerFile);
  for (std::string peak, fault; std::getline(in, peak) && std::getline(in, fault);)
    runs.push_back({std::strtod(peak.c_str(), nullptr), fault});
  return runs;
}

}  // namespace testsupport
