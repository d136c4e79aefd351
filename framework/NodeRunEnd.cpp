#include "framework/NodeRunEnd.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include <sys/stat.h>

#include "platform/FailureLog.h"
#include "platform/Process.h"

namespace nodeRunEnd {
namespace {

// What the program knows of the ends of its node runs, in one place.  The
// end by a signal is written by the signal's handler: an atomic that needs
// no lock; the rest is the main thread's.
struct RunEndState {
  std::atomic<int> endingSignal{0};  // the signal ending the program, 0 when none
  int depth = 0;                     // node runs nested now
  bool serverStarted = false;
  bool serverEnded = false;
  std::vector<std::string> cut;  // captions of the runs the end cut
  std::vector<long> programs;    // started for the run under way
  // The test hook: whether the step has held already, and the loop holding it.
  bool held = false;
  QEventLoop* holding = nullptr;

  bool ending() const { return endingSignal.load() != 0; }
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler writes the end without a lock");

RunEndState g_state;

// The step the test hook holds.
const char* heldStep() {
  static const char* name = std::getenv("KBX_HOLD_RUN_AT");
  return name && *name ? name : nullptr;
}

// What tells that a file was replaced or written over: its device and inode,
// size and time of its last change; empty when it is not there.
std::string stampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

std::map<std::string, std::string> stampsOf(const std::vector<std::string>& outputs) {
  std::map<std::string, std::string> stamps;
  for (const std::string& path : outputs)
    if (std::string stamp = stampOf(path); !stamp.empty()) stamps[path] = std::move(stamp);
  return stamps;
}

}  // namespace

NodeRun::NodeRun(std::string caption, const std::vector<std::string>& outputs)
    : caption_(std::move(caption)), outputs_(outputs), before_(stampsOf(outputs)) {
  if (g_state.depth++ == 0) {
    g_state.serverStarted = g_state.serverEnded = false;
    g_state.programs.clear();
  }
}

NodeRun::~NodeRun() {
  if (!succeeded_) drop();
  if (g_state.ending() && !succeeded_ && g_state.serverStarted) g_state.cut.push_back(caption_);
  if (--g_state.depth == 0) {
    g_state.serverStarted = g_state.serverEnded = false;
    g_state.programs.clear();
  }
}

std::vector<std::string> NodeRun::drop() {
  std::vector<std::string> removed;
  if (dropped_) return removed;
  dropped_ = true;
  // A program still at work could write a file after the files went.
  if (g_state.ending()) endProgramsAtWork();
  // An earlier run's output the run wrote over or removed: what is left of
  // the earlier run is not whole either.
  bool changed = false;
  for (const auto& [file, stamp] : before_) changed = changed || stampOf(file) != stamp;
  for (const std::string& file : outputFiles(outputs_)) {
    if (!changed && before_.count(file)) continue;
    std::error_code ec;
    if (std::filesystem::remove(file, ec) || !ec)
      removed.push_back(file);
    else
      platform::logFailure("an output file of the dropped run of " + caption_ + " stays: " + file + ": " + ec.message());
  }
  return removed;
}

std::set<std::string> outputFiles(const std::vector<std::string>& outputs) {
  std::set<std::string> files;
  for (const std::string& path : outputs) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) files.insert(path);
  }
  return files;
}

void programAtWork(long pid) {
  if (g_state.depth > 0 && pid > 0) g_state.programs.push_back(pid);
}

void endProgramsAtWork() {
  for (long pid : g_state.programs) {
    platform::process::stop(pid, std::chrono::milliseconds(1000));
    // stop() waits for a child of this program only; another ends soon after its kill.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (platform::process::isAlive(pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (platform::process::isAlive(pid)) platform::logFailure("a program at work for a run does not end: " + std::to_string(pid));
  }
  g_state.programs.clear();
}

void serverRunStarted() {
  if (g_state.depth > 0) g_state.serverStarted = true;
}

void serverRunEnded() {
  if (g_state.depth > 0) g_state.serverEnded = true;
}

bool underWay() { return g_state.depth > 0 && g_state.serverEnded; }

bool nodeRunAtWork() { return g_state.depth > 0 && g_state.serverStarted; }

void endBegins(int signal) { g_state.endingSignal.store(signal); }

int endingSignal() { return g_state.endingSignal.load(); }

const std::vector<std::string>& runsCut() { return g_state.cut; }

void step(const char* name) {
  const char* held = heldStep();
  if (!held || g_state.held || g_state.depth == 0 || std::strcmp(held, name) != 0 || !QCoreApplication::instance()) return;
  g_state.held = true;
  std::fprintf(stderr, "run held at %s\n", name);
  std::fflush(stderr);
  QEventLoop loop;
  g_state.holding = &loop;
  loop.exec();
  g_state.holding = nullptr;
}

void releaseHeld() {
  if (g_state.holding) g_state.holding->quit();
}

}  // namespace nodeRunEnd
