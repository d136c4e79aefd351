#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "platform/ProgramFolders.h"
#include "platform/ProgramRun.h"

using namespace platform::process;
using namespace std::chrono_literals;

TEST(Process, SplitsCommandLinesAsWindowsDoes) {
  EXPECT_EQ(splitCommandLine("\"/a b/prog\" \"p 1\"  x \"\""),
            (std::vector<std::string>{"/a b/prog", "p 1", "x", ""}));
  EXPECT_EQ(splitCommandLine("a\\\"b"), std::vector<std::string>{"a\"b"});
  // Backslashes count only before a quote; "" inside quotes is a quote.
  const struct {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {R"(p a\b "c\d" e\\"f g" h)", {"p", R"(a\b)", R"(c\d)", R"(e\f g)", "h"}},
      {R"(p a\"b "x\"y z")", {"p", R"(a"b)", R"(x"y z)"}},
      {R"(p "say ""hi"" now" "")", {"p", R"(say "hi" now)", ""}},
      {"p\t\t a\tb  ", {"p", "a", "b"}},
      {R"(p a\\\"b c\\)", {"p", R"(a\"b)", R"(c\\)"}},
      {"  ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(Process, ProcessorTimeOfARunningProcess) {
  // This process works until the C library counts a fifth of a second of
  // processor time; the process table counts as much.
  volatile double sink = 0;
  while (std::clock() < CLOCKS_PER_SEC / 5 + CLOCKS_PER_SEC / 100)
    for (int i = 0; i < 100000; ++i) sink = sink + i;
  const auto used = platform::process::cpuSeconds(::getpid());
  ASSERT_TRUE(used.has_value());
  EXPECT_GE(*used, 0.19);
  EXPECT_FALSE(platform::process::cpuSeconds(0).has_value());
  EXPECT_FALSE(platform::process::cpuSeconds(-5).has_value());
}

TEST(Process, ExitCodesAndEnvironment) {
  EXPECT_EQ(runAndWait("sh -c \"exit 3\""), 3);
  StartOptions o;
  o.addEnv = {{"KBX_PT", "yes"}};
  EXPECT_EQ(runAndWait("sh -c \"test \\\"$KBX_PT\\\" = yes\"", o), 0);
  EXPECT_EQ(runAndWait("/no/such/program"), -1);  // cannot be started
}

// The starter may ignore broken pipes (its link to Calc); a program it starts
// still ends on one, as programs expect.
TEST(Process, AStartedProgramEndsOnABrokenPipeThoughTheStarterIgnoresIt) {
  struct sigaction before {};
  ::sigaction(SIGPIPE, nullptr, &before);
  ::signal(SIGPIPE, SIG_IGN);
  const int code = runAndWait("sh -c \"kill -PIPE $$; exit 0\"");
  ::sigaction(SIGPIPE, &before, nullptr);
  EXPECT_EQ(code, 128 + SIGPIPE);
}

TEST(Process, AStartedProgramGetsTheProgramFolders) {
  const std::string out = (std::filesystem::current_path() / "started-environment.txt").string();
  const struct {
    const char* root;
    const char* cmd;
    std::vector<std::pair<std::string, std::string>> extra;
    const char* seen;
  } cases[] = {
      {"/users/u", "/kbx/Cmd", {}, "/users/u|/kbx/Cmd|"},
      {"/users/u", "/kbx/Cmd", {{"ROOTDIR", "/server/client"}, {"KBX_PT", "1"}}, "/server/client|/kbx/Cmd|1"},
      {"/users/u", "", {}, "/users/u||"},
      {"", "", {}, "||"},
  };
  for (const auto& c : cases) {
    platform::setProgramFolders(c.root, c.cmd);
    StartOptions o;
    o.addEnv = c.extra;
    const long pid =
        start({"sh", "-c", R"(printf '%s|%s|%s' "$ROOTDIR" "$ROOTDIR_CMD" "$KBX_PT" > "$1")", "sh", out}, o);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait(pid, 30s), 0);
    std::ifstream in(out);
    std::stringstream seen;
    seen << in.rdbuf();
    EXPECT_EQ(seen.str(), c.seen) << c.root << " " << c.cmd;
  }
  platform::setProgramFolders("", "");
}

// The program starts with no blocked signal and the options applied to it
// alone: the starter keeps its signal mask, working folder and descriptors.
TEST(Process, StartOptionsApplyToTheProgramAlone) {
  ::sigset_t blocked, before, after;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGUSR2);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
  const auto folder = std::filesystem::current_path();
  const std::string out = (folder / "started-options.txt").string();
  StartOptions o;
  o.workingFolder = "/";
  o.stdoutFile = out;
  o.stderrToStdout = true;
  // A blocked SIGUSR2 would leave the shell running to print "blocked".
  const long pid = start({"sh", "-c", "pwd; kill -USR2 $$; echo blocked"}, o);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait(pid, 30s), 128 + SIGUSR2);
  ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
  EXPECT_EQ(::sigismember(&after, SIGUSR2), 1);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  EXPECT_EQ(std::filesystem::current_path(), folder);
  EXPECT_NE(::fcntl(1, F_GETFD), -1);
  std::ifstream in(out);
  std::stringstream seen;
  seen << in.rdbuf();
  EXPECT_EQ(seen.str(), "/\n");
  std::remove(out.c_str());
}

// A program started on the starter's core may use every core the starter
// may once it runs, and so may the starter again after the start or the run
// to its end.  The program reads its cores only after the start returned
// (it waits for a line on its input).
TEST(Process, AProgramStartedOnTheStartersCoreGetsBackItsCores) {
  cpu_set_t before, after;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  if (CPU_COUNT(&before) < 2) GTEST_SKIP() << "one core: nothing to hand back";
  auto coresLine = [](const std::string& status) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Cpus_allowed_list:", 0) == 0) return line;
    return std::string();
  };
  std::ifstream own("/proc/thread-self/status");
  std::stringstream ownStatus;
  ownStatus << own.rdbuf();
  const std::string starterCores = coresLine(ownStatus.str());
  ASSERT_FALSE(starterCores.empty());

  const std::string out = (std::filesystem::current_path() / "started-cores.txt").string();
  int go[2];
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  StartOptions o;
  o.onStartersCore = true;
  o.passDescriptors = {{go[0], 0}};
  o.stdoutFile = out;
  const long pid = start({"sh", "-c", "read go; exec cat /proc/self/status"}, o);
  ::close(go[0]);
  ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
  EXPECT_EQ(::write(go[1], "go\n", 3), 3);
  ::close(go[1]);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait(pid, 30s), 0);
  std::ifstream in(out);
  std::stringstream seen;
  seen << in.rdbuf();
  EXPECT_EQ(coresLine(seen.str()), starterCores);
  std::remove(out.c_str());

  // A run to its end keeps the thread on the core until the program ended.
  StartOptions run;
  run.onStartersCore = true;
  EXPECT_TRUE(runToEnd({"true"}, run).ok());
  ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(Process, CloseByWindowTitleStopsTheProcess) {
  StartOptions o;
  o.windowTitle = "KBX test window";
  long pid = start({"sleep", "30"}, o);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(isRunning(pid));
  EXPECT_EQ(findWindow("KBX test window"), pid);
  EXPECT_FALSE(wait(pid, 10ms).has_value());
  EXPECT_TRUE(closeWindowByTitle("KBX test window", 500ms));
  EXPECT_FALSE(isRunning(pid));
  EXPECT_FALSE(findWindow("KBX test window"));
  EXPECT_FALSE(closeWindowByTitle("KBX test window"));
}

// A timed wait ends with the process, not at its time-out; the code stays
// known after the process was reaped; a process that runs on, or that is no
// child of this one, gives no code once the time is up.
TEST(Process, TimedWaitsEndWithTheProcess) {
  const long quick = start({"sh", "-c", "exit 4"});
  ASSERT_GT(quick, 0);
  // A wait that lasted to its time-out would pass the test program's time
  // limit.
  EXPECT_EQ(wait(quick, 24h), 4);
  EXPECT_EQ(wait(quick, 0ms), 4);
  EXPECT_FALSE(isRunning(quick));

  const long slow = start({"sleep", "30"});
  ASSERT_GT(slow, 0);
  EXPECT_FALSE(wait(slow, 50ms).has_value());
  stop(slow, 500ms);
  EXPECT_FALSE(isRunning(slow));

  EXPECT_FALSE(wait(static_cast<long>(::getppid()), 50ms).has_value());

  // A grandchild that ends is not this process's to reap: no code, and the
  // wait lasts its time.
  const std::string out = ::testing::TempDir() + "kbx_grandchild_pid.txt";
  StartOptions o;
  o.stdoutFile = out;
  ASSERT_EQ(wait(start({"sh", "-c", "sleep 0.2 & echo $!"}, o), 30s), 0);
  std::ifstream in(out);
  long grandchild = 0;
  ASSERT_TRUE(in >> grandchild);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait(grandchild, 1s).has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 1s);
  std::remove(out.c_str());
}

// The child shares the starter's memory until its exec: starts from several
// threads at once each run their own program with their own arguments,
// redirections and folder; a failed start is told and leaves no child; a
// starter's signal handler is not the started program's.
TEST(Process, StartsFromManyThreadsEachRunTheirOwnProgram) {
  const std::filesystem::path dir = std::filesystem::current_path() / "many-starts";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<std::thread> threads;
  std::vector<int> wrong(6, 0);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i) {
        StartOptions o;
        o.workingFolder = dir.string();
        o.stdoutFile = (dir / ("out" + std::to_string(t) + "-" + std::to_string(i))).string();
        const std::string word = std::to_string(t * 100 + i);
        const long pid = start({"sh", "-c", "echo " + word + "; pwd; exit " + std::to_string(i % 7)}, o);
        const auto code = pid > 0 ? wait(pid) : std::nullopt;
        std::ifstream in(o.stdoutFile);
        std::string first, folder;
        std::getline(in, first);
        std::getline(in, folder);
        if (!code || *code != i % 7 || first != word || folder != dir.string()) ++wrong[t];
        if (start({"/no/such/program", word}, o) != -1) ++wrong[t];
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(6, 0));

  // SIGTERM handled here (ignored by the handler) still ends the program.
  struct sigaction handled {}, before {};
  handled.sa_handler = [](int) {};
  ::sigaction(SIGTERM, &handled, &before);
  const long pid = start({"sh", "-c", "kill -TERM $$; sleep 5"});
  const auto code = wait(pid, 30s);
  ::sigaction(SIGTERM, &before, nullptr);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
}

// The system hands a process number out again once its process is reaped:
// a program started under the number of one reaped before is waited for,
// not answered with the earlier one's code.  The numbers are made to repeat
// in a process-number space of the test's own.
TEST(Process, AReusedProcessNumberIsWaitedForAnew) {
  const pid_t outer = ::fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(77);
    const pid_t first = ::fork();  // number 1 of the new space
    if (first < 0) ::_exit(76);
    if (first == 0) {
      const long earlier = start({"sh", "-c", "exit 0"});
      if (earlier <= 0 || wait(earlier) != 0) ::_exit(75);
      std::ofstream last("/proc/sys/kernel/ns_last_pid");
      last << earlier - 1 << std::flush;
      if (!last) ::_exit(77);
      last.close();
      const long again = start({"sh", "-c", "exit 3"});
      if (again != earlier) ::_exit(77);
      const auto code = wait(again);
      ::_exit(code && *code == 3 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(first, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 74);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(outer, &status, 0), outer);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no process-number space of its own here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the earlier code was given; 7x: the set-up failed";
}

// The codes of reaped processes are kept for a later wait, but not without
// end: after more programs than the table keeps, it holds no more than its
// bound, and the newest code is still answered.
TEST(Process, KeptExitCodesStayBounded) {
  for (int i = 0; i < 1100; ++i) {
    const long pid = start({"true"});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(wait(pid), 0);
  }
  const long last = start({"false"});
  ASSERT_GT(last, 0);
  ASSERT_EQ(wait(last), 1);
  EXPECT_LE(keptExitCodeCount(), 1024u);
  EXPECT_EQ(wait(last), 1) << "the newest code is kept";
  EXPECT_FALSE(isRunning(last));
}
