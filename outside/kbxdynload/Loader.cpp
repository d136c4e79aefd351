// kbxDynLoadDll: runs one routine of a plug-in library in a host process of
// its own, so that a routine that crashes or ends its process (the data-sheet
// library does so on a stop) leaves the caller and its data store intact.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "outside/kbxdynload/DataStore.h"
#include "outside/kbxdynload/HostCall.h"
#include "outside/kbxdynload/HostMemory.h"
#include "outside/kbxdynload/HostWire.h"
#include "outside/kbxdynload/KbxDynLoadApi.h"
#include "platform/FailureFrames.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/DynamicLibrary.h"
#include "platform/FileWrite.h"

#define KBX_EXPORT extern "C" __attribute__((visibility("default")))

extern char** environ;

namespace fs = std::filesystem;
using namespace kbxdynload;

namespace {

// After the stop file has gone, a routine that does not end by itself within
// this time is ended by the loader; the stop file is looked for at every
// poll, so the run has ended before the progress window looks again, a
// second after the stop.
constexpr auto kStopGrace = std::chrono::milliseconds(800);
constexpr int kPollMillis = 100;

// Set when the process that runs the loader is ending: a run under way ends
// as a stopped one.
std::atomic<bool> g_abandon{false};

std::string text(const char* s) { return s ? s : ""; }

// Why the last run of this thread failed where its result file cannot say
// it: a result sheet or the result file itself that could not be written.
thread_local std::string g_failureText;

// The messages of this thread's run that reached the user while it ran.
thread_local std::string g_toldText;

// The errno of the first write of this thread's run that the disk refused.
thread_local int32_t g_refusal = 0;

void noteRefusal(int error) {
  if (g_refusal == 0) g_refusal = error;
}

void addFailure(const std::string& text) {
  if (text.empty()) return;
  if (!g_failureText.empty()) g_failureText += "\n";
  g_failureText += text;
}

// A write that fails (a full disk) is kept in the run's failure text, once a
// run: the run's result and status files refused for a reason the run has
// told already, in its failure text or in a message of the routine (its
// result sheet's full disk), add nothing for the user.
void replaceFile(const std::string& path, const std::string& content) {
  if (path.empty()) return;
  if (const int error = platform::writeWholeFile(path, content)) {
    noteRefusal(error);
    const std::string reason = platform::writeFailureReason(error);
    if (g_failureText.find(reason) == std::string::npos && g_toldText.find(reason) == std::string::npos)
      addFailure(platform::frameText<platform::Frame::WriteRefusedSentence>(path, reason));
  }
}

// What every failed run leaves: the result line and the finished status.
int32_t failRun(const std::string& name, const std::string& statusFile,
                const std::string& answerFile, int32_t code) {
  replaceFile(answerFile, name + "," + std::to_string(code) + "\n");
  replaceFile(statusFile, "101.000000\n");
  return code;
}

// The code of a result line the routine wrote itself ("name,code"); none
// when there is no such line (no file, or one a full disk left empty).
std::optional<int32_t> writtenCode(const std::string& answerFile) {
  std::ifstream f(answerFile);
  std::string line;
  if (!std::getline(f, line)) return std::nullopt;
  auto comma = line.rfind(',');
  if (comma == std::string::npos) return std::nullopt;
  try {
    return static_cast<int32_t>(std::stol(line.substr(comma + 1)));
  } catch (...) {
    return std::nullopt;
  }
}

// True when the status file's last number is above 100.
bool finishedStatus(const std::string& path) {
  std::ifstream f(path);
  double v = 0, last = 0;
  while (f >> v) last = v;
  return last > 100;
}

// "X.dll" (any case, either separator) names the plug-in X.so; a relative path
// is taken from the current folder.
std::string libraryFile(const std::string& dllPath, const std::string& folder) {
  std::string p = platform::sharedLibraryFile(dllPath);
  if (!p.empty() && p[0] != '/') p = folder + "/" + p;
  return p;
}

// The host program beside this library.
std::string hostProgram() {
  Dl_info info{};
  if (!::dladdr(reinterpret_cast<void*>(&libraryFile), &info) || !info.dli_fname) return {};
  return (fs::path(info.dli_fname).parent_path() / "kbxDllHost").string();
}

std::string currentFolder() {
  std::error_code ec;
  auto p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

// One run: the host process and its link.
class HostRun {
 public:
  ~HostRun() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) reap(true);
  }

  // The host ends with the process that runs this loader, even when that
  // one is killed.
  bool start(const std::string& program) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    platform::process::StartOptions options;
    options.passDescriptors = {{sv[1], kHostLinkFd}};
    // Huge pages for the host's memory (HostMemory.h).
    options.addEnv = {{"GLIBC_TUNABLES", kbxdynload::hostTunables(std::getenv("GLIBC_TUNABLES"))}};
    const long pid = platform::process::start({program}, options);
    ::close(sv[1]);
    fd_ = sv[0];
    pid_ = pid > 0 ? static_cast<pid_t>(pid) : 0;
    return pid_ > 0;
  }

  int fd() const { return fd_; }
  void kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  // Asks the host to end, and kills it when it has not ended after `grace`.
  void terminate(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < until) {
      if (reap(false) || pid_ <= 0) return;
      ::usleep(10000);
    }
    kill();
  }
  // Waits for the process; true when it ended normally with status 0.
  bool reap(bool block) {
    if (pid_ <= 0) return exitedCleanly_;
    int status = 0;
    pid_t r;
    do r = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r == pid_) {
      exitedCleanly_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      endSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      pid_ = 0;
    }
    return exitedCleanly_;
  }
  // The signal that ended the host (0 when it exited, or has not ended).
  int endSignal() const { return endSignal_; }

 private:
  pid_t pid_ = 0;
  int fd_ = -1;
  bool exitedCleanly_ = false;
  int endSignal_ = 0;
};

// A host that a signal ended (a routine that crashed) is logged with the
// routine and its library, on standard error and in the file that
// KBX_HOST_CRASH_LOG names when it is set: its run has failed with a code,
// and the crash itself is a fault to mend, never to pass unseen.
void logHostCrash(const std::string& function, const std::string& library, int signal) {
  const std::string line = "kbxDllHost: " + function + " (" + library + ") ended by signal " +
                           std::to_string(signal) + "\n";
  std::fputs(line.c_str(), stderr);
  if (const char* log = std::getenv("KBX_HOST_CRASH_LOG"); log && *log) {
    std::ofstream out(log, std::ios::app | std::ios::binary);
    out << line;
  }
}

}  // namespace

KBX_EXPORT void kbxDynLoadAbandon() { g_abandon = true; }

KBX_EXPORT int32_t kbxDynLoadFailureText(char* buffer, int32_t size) {
  const auto n = static_cast<int32_t>(std::min<size_t>(g_failureText.size(), INT32_MAX));
  if (buffer && size > 0) {
    const int32_t copied = std::min(n, size - 1);
    std::memcpy(buffer, g_failureText.data(), static_cast<size_t>(copied));
    buffer[copied] = '\0';
  }
  return n;
}

KBX_EXPORT int32_t kbxDynLoadRefusal() { return g_refusal; }

KBX_EXPORT int32_t kbxDynLoadDll(LoaderCallRecord* record, int16_t* intArgs, double* dblArgs,
                                 int32_t* lngArgs, const char* strArg1, const char* strArg2,
                                 const char* statusFile, const char* answerFile,
                                 const char* stopFile, const char* shareFile,
                                 KbxMessageCallback* callback, int32_t maxMemory) {
  g_failureText.clear();
  g_toldText.clear();
  g_refusal = 0;
  const std::string status = text(statusFile), answer = text(answerFile);
  const std::string name = record && record->funName ? record->funName : "";
  if (!record || name.empty() || !record->dllPath || record->intLen < 0 || record->dblLen < 0 ||
      record->lngLen < 0 || (record->intLen > 0 && !intArgs) ||
      (record->dblLen > 0 && !dblArgs) || (record->lngLen > 0 && !lngArgs))
    return failRun(name.empty() ? "kbxDynLoadDll" : name, status, answer, kBadArguments);

  HostCall call;
  call.funName = name;
  call.workFolder = currentFolder();
  call.libraryPath = libraryFile(record->dllPath, call.workFolder);
  if (!platform::fileExists(call.libraryPath))
    return failRun(name, status, answer, kLibraryLoad);
  call.strArg1 = text(strArg1);
  call.strArg2 = text(strArg2);
  call.statusFile = status;
  call.answerFile = answer;
  call.stopFile = text(stopFile);
  call.shareFile = text(shareFile);
  call.maxMemory = maxMemory;
  call.intArgs.assign(intArgs, intArgs + record->intLen);
  call.dblArgs.assign(dblArgs, dblArgs + record->dblLen);
  call.lngArgs.assign(lngArgs, lngArgs + record->lngLen);
  {
    auto& store = DataStore::instance();
    std::lock_guard lock(store.mutex());
    for (int32_t i = 0; i < record->lngLen; ++i)
      if (const std::string* p = store.pathOf(lngArgs[i])) call.inputs.emplace_back(i, *p);
    call.outputFolder = fs::path(store.newSheetPath()).parent_path().string();
  }

  // A result line left from an earlier run must not pass for this one's.
  std::error_code ec;
  if (!answer.empty()) fs::remove(answer, ec);

  HostRun host;
  const std::string program = hostProgram();
  if (program.empty() || !host.start(program)) return failRun(name, status, answer, kLibraryLoad);
  if (!sendFrame(host.fd(), kRequest, call.encode())) {
    host.kill();
    return failRun(name, status, answer, kForcedEnd);
  }

  HostOutcome outcome;
  bool replied = false, killedForStop = false;
  std::chrono::steady_clock::time_point stopSeen{};
  for (;;) {
    pollfd p{host.fd(), POLLIN, 0};
    int n = ::poll(&p, 1, kPollMillis);
    if (n < 0 && errno != EINTR) break;
    if (n > 0) {
      FrameType type;
      std::vector<char> payload;
      if (!receiveFrame(host.fd(), type, payload)) break;  // the host has ended
      if (type == kMessage) {
        const std::string message(payload.begin(), payload.end());
        // A message the share file cannot take (a full disk) is kept with
        // the run's failure text, so that it still reaches the user.
        const int error = call.shareFile.empty() ? 0 : platform::writeWholeFile(call.shareFile, message);
        if (error) {
          noteRefusal(error);
          addFailure(message);
        } else {
          g_toldText += message + "\n";
          if (callback) callback();
        }
      } else if (type == kReply) {
        replied = outcome.decode(payload);
        break;
      }
    }
    if (g_abandon) {
      host.terminate(kStopGrace);
      killedForStop = true;
      break;
    }
    // The stop request reaches a routine only where it reports progress; one
    // that does not end soon after it is ended here (also one that keeps
    // sending messages).
    if (!call.stopFile.empty() && !fs::exists(call.stopFile)) {
      auto now = std::chrono::steady_clock::now();
      if (stopSeen == std::chrono::steady_clock::time_point{}) stopSeen = now;
      else if (now - stopSeen >= kStopGrace) {
        host.terminate(kStopGrace);
        killedForStop = true;
        break;
      }
    }
  }
  const bool clean = host.reap(true);
  if (host.endSignal() != 0 && !killedForStop) logHostCrash(name, call.libraryPath, host.endSignal());

  if (!replied || !clean) {
    if (killedForStop) return failRun(name, status, answer, kStopped);
    // The routine's own failure code stands when it wrote one before it ended.
    const int32_t code = writtenCode(answer).value_or(0);
    if (code != 0) {
      replaceFile(status, "101.000000\n");
      return code;
    }
    return failRun(name, status, answer, kForcedEnd);
  }
  addFailure(outcome.failure);
  noteRefusal(outcome.refusal);
  if (outcome.code == kLibraryLoad || outcome.code == kExportMissing ||
      outcome.code == kBadArguments)
    return failRun(name, status, answer, outcome.code);
  // The host failed after the routine had reported success (a result sheet
  // it could not write), or the routine's result line was lost: the result
  // file tells the run's real end.
  if (!answer.empty() && writtenCode(answer) != outcome.code &&
      (outcome.code != 0 || fs::exists(answer)))
    failRun(name, status, answer, outcome.code);

  for (size_t i = 0; i < outcome.intArgs.size() && i < static_cast<size_t>(record->intLen); ++i)
    intArgs[i] = outcome.intArgs[i];
  for (size_t i = 0; i < outcome.dblArgs.size() && i < static_cast<size_t>(record->dblLen); ++i)
    dblArgs[i] = outcome.dblArgs[i];
  for (size_t i = 0; i < outcome.lngArgs.size() && i < static_cast<size_t>(record->lngLen); ++i)
    lngArgs[i] = outcome.lngArgs[i];
  auto& store = DataStore::instance();
  std::lock_guard lock(store.mutex());
  for (const auto& [slot, path] : outcome.outputs) {
    if (slot < 0 || slot >= record->lngLen) continue;
    int32_t h = 0;
    for (const auto& [other, otherPath] : outcome.outputs) {  // one sheet in two slots: one handle
      if (other >= slot) break;
      if (otherPath == path) h = lngArgs[other];
    }
    lngArgs[slot] = h ? h : store.adopt(path);
  }
  // A routine that returned without reporting its end still ends the run
  // for the callers that watch the status file.
  if (!status.empty() && !finishedStatus(status)) replaceFile(status, "101.000000\n");
  return outcome.code;
}
