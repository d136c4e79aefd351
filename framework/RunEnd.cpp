#include "framework/RunEnd.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include <sys/stat.h>

#include "platform/FailureLog.h"
#include "platform/Process.h"

namespace runend {
namespace {

int g_depth = 0;
bool g_serverStarted = false;
bool g_serverEnded = false;
bool g_ending = false;
std::vector<std::string> g_cut;
std::vector<long> g_programs;

// The step the test hook holds, and whether it has held there already.
const char* heldStep() {
  static const char* name = std::getenv("KBX_HOLD_RUN_AT");
  return name && *name ? name : nullptr;
}
bool g_held = false;
QEventLoop* g_holding = nullptr;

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
  if (g_depth++ == 0) {
    g_serverStarted = g_serverEnded = false;
    g_programs.clear();
  }
}

NodeRun::~NodeRun() {
  if (!succeeded_) drop();
  if (g_ending && !succeeded_ && g_serverStarted) g_cut.push_back(caption_);
  if (--g_depth == 0) {
    g_serverStarted = g_serverEnded = false;
    g_programs.clear();
  }
}

std::vector<std::string> NodeRun::drop() {
  std::vector<std::string> removed;
  if (dropped_) return removed;
  dropped_ = true;
  // A program still at work could write a file after the files went.
  if (g_ending) endProgramsAtWork();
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
  if (g_depth > 0 && pid > 0) g_programs.push_back(pid);
}

void endProgramsAtWork() {
  for (long pid : g_programs) {
    platform::process::stop(pid, std::chrono::milliseconds(1000));
    // stop() waits for a child of this program only; another ends soon after its kill.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (platform::process::isAlive(pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (platform::process::isAlive(pid)) platform::logFailure("a program at work for a run does not end: " + std::to_string(pid));
  }
  g_programs.clear();
}

void serverRunStarted() {
  if (g_depth > 0) g_serverStarted = true;
}

void serverRunEnded() {
  if (g_depth > 0) g_serverEnded = true;
}

bool underWay() { return g_depth > 0 && g_serverEnded; }

bool nodeRunAtWork() { return g_depth > 0 && g_serverStarted; }

void endBegins() { g_ending = true; }

const std::vector<std::string>& runsCut() { return g_cut; }

void step(const char* name) {
  const char* held = heldStep();
  if (!held || g_held || g_depth == 0 || std::strcmp(held, name) != 0 || !QCoreApplication::instance()) return;
  g_held = true;
  std::fprintf(stderr, "run held at %s\n", name);
  std::fflush(stderr);
  QEventLoop loop;
  g_holding = &loop;
  loop.exec();
  g_holding = nullptr;
}

void releaseHeld() {
  if (g_holding) g_holding->quit();
}

}  // namespace runend
