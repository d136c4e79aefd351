#pragma once
// What the plug-in benchmarks share: a scratch ROOTDIR, an export of a
// library in the command folder called with a run-status object, and timing.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bench/ScratchFolder.h"
#include "outside/kbxdynload/HostMemory.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace benchrun {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A fresh "<tmp>/<name>.<pid>" with temp/ds, made the ROOTDIR (the pid keeps
// two runs of the same benchmark out of each other's files), removed when
// the program ends.
inline std::string scratchRoot(const std::string& name) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/temp/ds");
  ::setenv("ROOTDIR", dir.c_str(), 1);
  return dir;
}

// The tunables given without the host's; empty when none are left.
inline std::string withoutHostTunables(const char* given) {
  std::string rest;
  for (const char* p = given ? given : ""; *p;) {
    const char* end = std::strchr(p, ':');
    const std::string item = end ? std::string(p, end) : std::string(p);
    if (!item.empty() && item != kbxdynload::kHostMallocTunable) rest += (rest.empty() ? "" : ":") + item;
    if (!end) break;
    p = end + 1;
  }
  return rest;
}

// A routine runs for a user in the loader's host process, which takes its
// memory as HostMemory.h says; a benchmark calling routines in its own
// process sets itself up alike: started again with the host's tunables when
// it was started without them (they are read at a process's start), then the
// host's heap settings.  Once they are in effect the environment goes back
// to the tunables the program was given, so that the anchors it starts
// (system, popen, fork and exec) run as their users start them; a child
// that is ours again takes the host's through hostChildEnvironment.
inline void likeTheLoaderHost(char** argv) {
  const char* given = std::getenv("GLIBC_TUNABLES");
  if (!given || !std::strstr(given, kbxdynload::kHostMallocTunable)) {
    ::setenv("GLIBC_TUNABLES", kbxdynload::hostTunables(given).c_str(), 1);
    ::execv("/proc/self/exe", argv);
    std::perror("the benchmark could not start again with the host's memory settings");
  }
  if (const std::string rest = withoutHostTunables(std::getenv("GLIBC_TUNABLES")); rest.empty())
    ::unsetenv("GLIBC_TUNABLES");
  else
    ::setenv("GLIBC_TUNABLES", rest.c_str(), 1);
  kbxdynload::useHostHeap();
}

// In a child about to run this program again (after fork, before exec): the
// host's tunables, as the loader gives its host.
inline void hostChildEnvironment() {
  ::setenv("GLIBC_TUNABLES", kbxdynload::hostTunables(std::getenv("GLIBC_TUNABLES")).c_str(), 1);
}

inline PluginEntryFn* loadExport(const std::string& cmdDir, const std::string& library, const std::string& name) {
  void* lib = ::dlopen((cmdDir + "/" + library + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
  auto* fn = lib ? reinterpret_cast<PluginEntryFn*>(::dlsym(lib, name.c_str())) : nullptr;
  if (!fn) std::printf("cannot load %s of %s: %s\n", name.c_str(), library.c_str(), ::dlerror());
  return fn;
}

// A field of /proc/self/status in MB (VmRSS, VmHWM); 0 when it is missing.
inline double statusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  const std::string key = std::string(field) + ":";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr) / 1024;
  return 0;
}

// The resident memory the process held when its peak was last set back.
inline double heldAtReset = 0;

// The process's peak resident memory set back to what it holds now.
inline void resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  if (!clear) std::printf("the peak memory cannot be set back: the peaks printed are the program's\n");
  heldAtReset = statusMb("VmRSS");
}

// The peak resident memory in MB since the last reset, less what the process
// held then: what the work in between took at most.
inline double peakMemoryMb() { return std::max(0.0, statusMb("VmHWM") - heldAtReset); }

// The peak memory of the last call, in MB.
inline double lastCallPeakMb = 0;

// An export's call as the loader makes it: a run-status object on the
// root's temp files (the stop file saying go on) at the memory budget in MB,
// the integer and real arguments, and the handles in lngArgs, at least four
// (the result sheet comes back in the first).
class ExportCall {
 public:
  ExportCall(const std::string& root, int32_t budgetMb, std::vector<intptr_t> handles = {})
      : resultFile_(root + "/temp/runDllResult.txt"),
        stopFile_(root + "/temp/stop.txt"),
        statusFile_(root + "/temp/status.txt"),
        status_("bench", statusFile_.c_str(), resultFile_.c_str(), stopFile_.c_str(), nullptr, 0, 0, budgetMb),
        handles_(std::move(handles)) {
    std::ofstream(stopFile_) << "0";
    handles_.resize(std::max<size_t>(handles_.size() + 3, 4), 0);
  }
  ExportCall(const ExportCall&) = delete;
  ExportCall& operator=(const ExportCall&) = delete;

  // The export called on the parameter file and its second text (a
  // connection, for the exports that take one).
  void operator()(PluginEntryFn* fn, const std::string& params, const char* text = "") {
    fn(intArgs_, dblArgs_, handles_.data(), params.c_str(), text, &status_);
  }
  int32_t result() const { return status_.result; }
  // The result sheet of a call that succeeded; null otherwise.
  dslib::DataSheet* sheet() const {
    return status_.result == 0 ? reinterpret_cast<dslib::DataSheet*>(handles_[0]) : nullptr;
  }

 private:
  const std::string resultFile_, stopFile_, statusFile_;
  dslib::KbxRunStatus status_;
  int16_t intArgs_[4] = {-1, 0, 0, 0};
  double dblArgs_[4] = {};
  std::vector<intptr_t> handles_;
};

// Calls the export on the parameter file with the handles in lngArgs; the
// result sheet (null on failure) and the seconds taken; the process's peak
// memory during the call in lastCallPeakMb.
inline dslib::DataSheet* call(PluginEntryFn* fn, const std::string& root, const std::string& params,
                              std::vector<intptr_t> handles, int32_t budgetMb, double& secondsTaken) {
  ExportCall run(root, budgetMb, std::move(handles));
  resetPeakMemory();
  const auto t = Clock::now();
  run(fn, params);
  secondsTaken = seconds(t);
  lastCallPeakMb = peakMemoryMb();
  dslib::DataSheet* sheet = run.sheet();
  if (!sheet) std::printf("the run failed (result %d)\n", run.result());
  return sheet;
}

inline int64_t lineCount(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int64_t n = 0;
  while (std::getline(in, line)) ++n;
  return n;
}

}  // namespace benchrun
