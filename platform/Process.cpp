#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <linux/sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fstream>
#include <deque>
#include <map>
#include <memory>
#include <sstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/CoreHold.h"
#include "platform/FailureLog.h"
#include "platform/ProgramFolders.h"
#include "platform/RuntimeFolder.h"

#define KBX_STRINGIFY_(x) #x
#define KBX_STRINGIFY(x) KBX_STRINGIFY_(x)

namespace platform::process {
namespace {
std::mutex g_mutex;
std::map<long, std::string> g_titles;
// The codes of reaped processes, for a later wait or look: at most
// kKeptExitCodes, the oldest forgotten first, so that a long session of
// many short programs does not grow the table without end.  Each code
// carries the number of its reaping, so that an entry of the order whose
// process number was handed out again forgets nothing newer.
constexpr size_t kKeptExitCodes = 1024;
struct ReapedCode {
  int code;
  uint64_t reaping;
};
std::map<long, ReapedCode> g_exitCodes;
std::deque<std::pair<long, uint64_t>> g_reapOrder;
uint64_t g_reapings = 0;

void keepExitCode(long pid, int code) {  // under g_mutex
  g_exitCodes[pid] = {code, ++g_reapings};
  g_reapOrder.emplace_back(pid, g_reapings);
  while (g_reapOrder.size() > kKeptExitCodes) {
    const auto [oldPid, reaping] = g_reapOrder.front();
    g_reapOrder.pop_front();
    auto it = g_exitCodes.find(oldPid);
    if (it != g_exitCodes.end() && it->second.reaping == reaping) g_exitCodes.erase(it);
  }
}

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
    if (it != g_exitCodes.end()) { code = it->second.code; return true; }
  }
  int status = 0;
  pid_t r = ::waitpid(static_cast<pid_t>(pid), &status, block ? 0 : WNOHANG);
  if (r == static_cast<pid_t>(pid)) {
    code = decodeStatus(status);
    std::lock_guard lock(g_mutex);
    keepExitCode(pid, code);
    g_titles.erase(pid);
    return true;
  }
  return false;
}

// What the started child needs, made before it starts: between the start and
// the program only async-signal-safe calls are made.
struct ChildPlan {
  const StartOptions* o;
  pid_t parent;
  int error;  // what kept the program from running; the child shares it
  bool handlersCleared;  // the system reset the caught signals at the start
  char** args;
  char** env;
  const std::vector<std::string>* pathDirs;
};

// Any failure before the program runs is told to the starter, in the memory
// the child shares with it until its end.
[[noreturn]] void childFail(ChildPlan& c, int error) {
  c.error = error;
  ::_exit(127);
}

#if defined(__x86_64__)
// clone3 with the child running fn(arg) on the stack the arguments give and
// ending with its result; the starter gets the child's number or -errno.
extern "C" long kbxCloneRun(const clone_args* args, size_t size, int (*fn)(void*), void* arg);
__asm__(
    ".text\n"
    ".type kbxCloneRun,@function\n"
    "kbxCloneRun:\n"
    "  mov %rdx, %r8\n"
    "  mov %rcx, %r9\n"
    "  mov $" KBX_STRINGIFY(SYS_clone3) ", %eax\n"
    "  syscall\n"
    "  test %rax, %rax\n"
    "  jz 1f\n"
    "  ret\n"
    "1:\n"
    "  xor %ebp, %ebp\n"
    "  mov %r9, %rdi\n"
    "  call *%r8\n"
    "  mov %eax, %edi\n"
    "  mov $" KBX_STRINGIFY(SYS_exit) ", %eax\n"
    "  syscall\n"
    "  hlt\n"
    ".size kbxCloneRun, .-kbxCloneRun\n");
#endif

// The cores of the thread held on one core handed to the program it
// started, which may use them once it runs.
void handBackCores(pid_t pid) {
  const cpu_set_t* cores = CoreHold::heldFrom();
  // A program that ended at once has no cores to get back.
  if (cores && ::sched_setaffinity(pid, sizeof *cores, cores) != 0 && errno != ESRCH)
    logFailure("the started program keeps one core: " + std::string(std::strerror(errno)));
}

int runChild(void* arg) {
  ChildPlan& c = *static_cast<ChildPlan*>(arg);
  const StartOptions& o = *c.o;
  // The starter's signal handlers must not run here, in its memory: each
  // caught signal goes back to its default, by the system at the start or
  // here one by one.  A broken pipe ends a program by default; the starter
  // may ignore it for its own links (Calc's pipe), the program it starts
  // does not.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  if (c.handlersCleared) ::sigaction(SIGPIPE, &byDefault, nullptr);
  for (int sig = 1; !c.handlersCleared && sig < _NSIG; ++sig) {
    struct sigaction action {};
    if (sig == SIGKILL || sig == SIGSTOP || ::sigaction(sig, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_DFL || (action.sa_handler == SIG_IGN && sig != SIGPIPE)) continue;
    ::sigaction(sig, &byDefault, nullptr);
  }
  if (o.outlivesStarter) {
    ::setsid();
  } else {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != c.parent) ::_exit(127);  // the starter is already gone
  }
  for (const auto& [from, to] : o.passDescriptors) {
    if (from == to) {
      const int flags = ::fcntl(from, F_GETFD);
      if (flags >= 0) ::fcntl(from, F_SETFD, flags & ~FD_CLOEXEC);
    } else if (::dup2(from, to) < 0) {
      childFail(c, errno);
    }
  }
  if (!o.workingFolder.empty() && ::chdir(o.workingFolder.c_str()) != 0) childFail(c, errno);
  auto redirect = [&](const std::string& file, int fd) {
    if (file.empty()) return;
    const int f = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (f < 0 || ::dup2(f, fd) < 0) childFail(c, errno);
    if (f != fd) ::close(f);
  };
  if (!o.stdinFile.empty()) {
    const int f = ::open(o.stdinFile.c_str(), O_RDONLY);
    if (f < 0 || ::dup2(f, 0) < 0) childFail(c, errno);
    if (f != 0) ::close(f);
  }
  redirect(o.stdoutFile, 1);
  if (!o.stderrFile.empty())
    redirect(o.stderrFile, 2);
  else if (o.stderrToStdout && ::dup2(1, 2) < 0)
    childFail(c, errno);
  ::sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = ENOENT;
  for (const std::string& file : *c.pathDirs) {
    ::execve(file.c_str(), c.args, c.env);
    if (errno != ENOENT) error = errno;
  }
  childFail(c, error);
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
  // Every program started is handed this process's private run-time folder,
  // so that what it leaves there goes when this process ends.
  runtimeFolder();
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The program gets the folders of the system's programs (ROOTDIR,
  // ROOTDIR_CMD) with its environment.
  std::vector<std::string> envStore = childEnvironment(o.addEnv);
  std::vector<char*> env;
  for (auto& e : envStore) env.push_back(e.data());
  env.push_back(nullptr);

  // Everything the child needs is made before it starts.
  const bool search = argv[0].find('/') == std::string::npos;
  std::vector<std::string> pathDirs;
  if (search) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t at = 0;;) {
      const size_t colon = list.find(':', at);
      std::string dir = list.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
      pathDirs.push_back((dir.empty() ? std::string(".") : dir) + "/" + argv[0]);
      if (colon == std::string::npos) break;
      at = colon + 1;
    }
  } else {
    pathDirs.push_back(argv[0]);
  }
  ChildPlan plan{&o, ::getpid(), 0, false, args.data(), env.data(), &pathDirs};
  // The child shares this process's memory until it runs the program (no
  // copy of a large workbench's pages); this thread waits meanwhile, so the
  // child's stack is this thread's own, kept for its next start (a mapping
  // made and dropped at every start costs every thread of the process a
  // flush of its address cache).  No signal is taken between the start and
  // the child's reset of handlers.
  constexpr size_t kChildStack = 64 * 1024;
  thread_local std::unique_ptr<char[]> childStack;
  if (!childStack) childStack = std::make_unique<char[]>(kChildStack);
  // A short run the thread waits for starts on its core.
  std::optional<CoreHold> hold;
  if (o.onStartersCore) hold.emplace();
  ::sigset_t all, previous;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  pid_t pid = -1;
#if defined(__x86_64__)
  // The system resets the caught signals as it makes the child, in place of
  // a call for every signal there; a system without that makes it the older
  // way.
  clone_args cloneArgs{};
  cloneArgs.flags = CLONE_VM | CLONE_VFORK | CLONE_CLEAR_SIGHAND;
  cloneArgs.exit_signal = SIGCHLD;
  cloneArgs.stack = reinterpret_cast<uintptr_t>(childStack.get());
  cloneArgs.stack_size = kChildStack;
  plan.handlersCleared = true;
  const long made = kbxCloneRun(&cloneArgs, sizeof cloneArgs, runChild, &plan);
  if (made >= 0) pid = static_cast<pid_t>(made);
  else errno = static_cast<int>(-made);  // the raw call gives -errno; the caller reads errno
  if (made == -ENOSYS || made == -EINVAL || made == -EPERM) {
    plan.handlersCleared = false;
#else
  {
#endif
    pid = ::clone(runChild, childStack.get() + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (hold && pid > 0) handBackCores(pid);
  if (pid < 0) return -1;
  // Back here once the child ran the program or ended: an error it left
  // means the program never ran.
  if (plan.error != 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return -1;
  }
  {
    // The code kept of an earlier process reaped under this number is not
    // this one's: the system hands numbers out again.
    std::lock_guard lock(g_mutex);
    g_exitCodes.erase(pid);
  }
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
  const auto end = std::chrono::steady_clock::now() + *timeout;
  // A process descriptor turns readable when the process ends, so the wait
  // wakes at that end; without one, or when the ended process is not this
  // process's to reap, it looks again every 5 ms.
  int ended = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  std::optional<int> answer;
  while (true) {
    if (reap(pid, false, code)) {
      answer = code;
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    const long long left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
    if (ended >= 0) {
      pollfd p{ended, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX))) > 0 && !reap(pid, false, code)) {
        ::close(ended);
        ended = -1;
      }
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 5)));
  }
  if (ended >= 0) ::close(ended);
  return answer;
}

bool isRunning(long pid) {
  int code;
  if (pid <= 0) return false;
  if (reap(pid, false, code)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

bool isAlive(long pid) {
  int code;
  if (pid <= 0 || reap(pid, false, code)) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (std::getline(stat, line)) {
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    return line[close + 2] != 'Z' && line[close + 2] != 'X';
  }
  // Without /proc: only "no such process" is proof of an end.
  return !(::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

std::optional<double> cpuSeconds(long pid) {
  if (pid <= 0) return std::nullopt;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The fields after the command's closing parenthesis: state is the 3rd
  // field of the line, user and system time the 14th and 15th.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 1));
  std::string field;
  for (int i = 3; i <= 13 && rest >> field; ++i) {
  }
  unsigned long long user = 0, system = 0;
  if (!(rest >> user >> system)) return std::nullopt;
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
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

size_t keptExitCodeCount() {
  std::lock_guard lock(g_mutex);
  return g_exitCodes.size();
}

bool closeWindowByTitle(const std::string& title, std::chrono::milliseconds grace) {
  auto pid = findWindow(title);
  if (!pid) return false;
  stop(*pid, grace);
  return true;
}

}  // namespace platform::process
