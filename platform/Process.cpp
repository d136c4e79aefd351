#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform::process {
namespace {
std::mutex g_mutex;
std::map<long, std::string> g_titles;
std::map<long, int> g_exitCodes;  // reaped processes

int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reaps the process when it has ended; true when its code is known.
bool reap(long pid, bool block, int& code) {
  {
    std::lock_guard lock(g_mutex);
    auto it = g_exitCodes.find(pid);
    if (it != g_exitCodes.end()) { code = it->second; return true; }
  }
  int status = 0;
  pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, block ? 0 : WNOHANG);
  if (r == static_cast<pid_t>(pid)) {
    code = decodeStatus(status);
    std::lock_guard lock(g_mutex);
    g_exitCodes[pid] = code;
    g_titles.erase(pid);
    return true;
  }
  return false;
}
}  // namespace

std::vector<std::string> splitCommandLine(const std::string& s) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = s.size();
  auto blank = [&](size_t k) { return s[k] == ' ' || s[k] == '\t'; };
  std::string cur;
  bool inQuote = false;
  while (true) {
    while (i < n && blank(i)) ++i;
    if (i >= n) break;
    cur.clear();
    inQuote = false;
    for (; i < n && (inQuote || !blank(i)); ++i) {
      if (s[i] == '\\') {
        size_t slashes = 0;
        while (i < n && s[i] == '\\') ++slashes, ++i;
        if (i < n && s[i] == '"') {
          cur.append(slashes / 2, '\\');
          if (slashes % 2) {
            cur += '"';
            continue;
          }
        } else {
          cur.append(slashes, '\\');
          --i;
          continue;
        }
      }
      if (s[i] == '"') {
        if (inQuote && i + 1 < n && s[i + 1] == '"') {
          cur += '"';
          ++i;
        } else {
          inQuote = !inQuote;
        }
      } else {
        cur += s[i];
      }
    }
    args.push_back(cur);
  }
  return args;
}

long start(const std::vector<std::string>& argv, const StartOptions& o) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& [k, v] : o.addEnv)
      if (entry.rfind(k + "=", 0) == 0) replaced = true;
    if (!replaced) envStore.push_back(entry);
  }
  for (const auto& [k, v] : o.addEnv) envStore.push_back(k + "=" + v);
  std::vector<char*> env;
  for (auto& e : envStore) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (!o.workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&fa, o.workingFolder.c_str());
  if (!o.stdinFile.empty())
    posix_spawn_file_actions_addopen(&fa, 0, o.stdinFile.c_str(), O_RDONLY, 0);
  if (!o.stdoutFile.empty())
    posix_spawn_file_actions_addopen(&fa, 1, o.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!o.stderrFile.empty())
    posix_spawn_file_actions_addopen(&fa, 2, o.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  else if (o.stderrToStdout)
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  int rc = argv[0].find('/') == std::string::npos
               ? posix_spawnp(&pid, argv[0].c_str(), &fa, nullptr, args.data(), env.data())
               : posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  if (!o.windowTitle.empty()) registerWindow(pid, o.windowTitle);
  return pid;
}

long startCommandLine(const std::string& commandLine, const StartOptions& options) {
  return start(splitCommandLine(commandLine), options);
}

std::optional<int> wait(long pid, std::optional<std::chrono::milliseconds> timeout) {
  if (pid <= 0) return std::nullopt;
  int code = 0;
  if (!timeout) {
    if (reap(pid, true, code)) return code;
    return std::nullopt;
  }
  auto end = std::chrono::steady_clock::now() + *timeout;
  while (true) {
    if (reap(pid, false, code)) return code;
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool isRunning(long pid) {
  int code;
  if (pid <= 0) return false;
  if (reap(pid, false, code)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

int runAndWait(const std::string& commandLine, const StartOptions& options) {
  long pid = startCommandLine(commandLine, options);
  if (pid <= 0) return -1;
  auto code = wait(pid);
  return code ? *code : -1;
}

void stop(long pid, std::chrono::milliseconds grace) {
  if (!isRunning(pid)) return;
  ::kill(static_cast<pid_t>(pid), SIGTERM);
  if (!wait(pid, grace)) {
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    wait(pid, std::chrono::milliseconds(2000));
  }
}

void registerWindow(long pid, const std::string& title) {
  std::lock_guard lock(g_mutex);
  g_titles[pid] = title;
}

std::optional<long> findWindow(const std::string& title) {
  std::vector<long> candidates;
  {
    std::lock_guard lock(g_mutex);
    for (const auto& [pid, t] : g_titles)
      if (t == title) candidates.push_back(pid);
  }
  for (long pid : candidates)
    if (isRunning(pid)) return pid;
  return std::nullopt;
}

bool closeWindowByTitle(const std::string& title, std::chrono::milliseconds grace) {
  auto pid = findWindow(title);
  if (!pid) return false;
  stop(*pid, grace);
  return true;
}

}  // namespace platform::process
