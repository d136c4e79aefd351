// Processes started here end with their starter, unless meant to outlive it;
// the private run-time folder is handed down and goes at the exit.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "platform/RuntimeFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Alive and not a zombie waiting for a parent that is gone.
bool alive(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool goneWithin(long pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (alive(pid)) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Runs `body` in a child process that writes one line to the pipe, then ends
// as `end` says; gives the line.
template <class Body>
std::string inChild(Body body, int end) {
  int p[2];
  if (::pipe(p) != 0) return {};
  // The child starts programs: they get this process's run-time folder, which
  // a killed child could not remove.
  platform::runtimeFolder();
  fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(p[0]);
    const std::string line = body() + "\n";
    if (::write(p[1], line.data(), line.size()) < 0) ::_exit(2);
    ::close(p[1]);
    if (end == SIGKILL) ::raise(SIGKILL);
    std::exit(0);  // the exit handlers run, as at a workbench's normal end
  }
  ::close(p[1]);
  std::string line;
  char c;
  while (::read(p[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(p[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return line;
}

}  // namespace

TEST(RuntimeProcesses, ChildrenEndWithTheirStarterUnlessMeantToOutliveIt) {
  for (int end : {0, SIGKILL}) {
    SCOPED_TRACE(end == 0 ? "starter exits" : "starter killed");
    // It would sleep for an hour; minutes are the hang guard.
    const long pid = std::stol(inChild([] { return std::to_string(platform::process::start({"sleep", "3600"})); }, end));
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(goneWithin(pid, 3min));
  }
  // An editor or an open workbook stays, in a session of its own.
  const long kept = std::stol(inChild(
      [] {
        platform::process::StartOptions o;
        o.outlivesStarter = true;
        return std::to_string(platform::process::start({"sleep", "3600"}, o));
      },
      SIGKILL));
  ASSERT_GT(kept, 0);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(alive(kept));
  EXPECT_EQ(::getsid(static_cast<pid_t>(kept)), kept);
  ::kill(static_cast<pid_t>(kept), SIGKILL);
  EXPECT_TRUE(goneWithin(kept, 3min));
}

TEST(RuntimeProcesses, StartReportsAProgramThatCannotRun) {
  EXPECT_EQ(platform::process::start({"/no/such/program"}), -1);
  EXPECT_EQ(platform::process::start({"no-such-program-on-the-path"}), -1);
}

// Runs in a program of its own (this test program, started with only the
// probe selected): the folder it makes, its mode and owner, and what a
// program it starts is handed, into the file the probe variable names.
TEST(RuntimeFolder, Probe) {
  const char* out = std::getenv("KBX_RUNTIME_PROBE");
  if (!out) GTEST_SKIP() << "runs only as the probe of PrivateHandedDownAndRemovedAtTheExit";
  const std::string f = platform::runtimeFolder();
  std::ofstream(f + "/socket-stand-in") << "x";
  platform::process::StartOptions o;
  o.stdoutFile = std::string(out) + ".handed";
  platform::process::wait(platform::process::start({"sh", "-c", "printf %s \"$KBX_RUNTIME_DIR\""}, o));
  struct stat st {};
  ::stat(f.c_str(), &st);
  std::ofstream(out) << f << "|" << (st.st_mode & 0777) << "|" << st.st_uid;
}

TEST(RuntimeFolder, PrivateHandedDownAndRemovedAtTheExit) {
  const std::string out = fs::absolute("runtime-probe.txt").string();
  fs::remove(out);
  platform::process::StartOptions o;
  // No folder handed down: the probe makes its own.
  o.addEnv = {{"KBX_RUNTIME_PROBE", out}, {"KBX_RUNTIME_DIR", ""}};
  const long pid = platform::process::start(
      {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=RuntimeFolder.Probe"}, o);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(platform::process::wait(pid, 30s), 0);
  std::ifstream in(out);
  std::string report;
  std::getline(in, report);
  const std::string path = report.substr(0, report.find('|'));
  ASSERT_FALSE(path.empty()) << report;
  EXPECT_EQ(report.substr(report.find('|')), "|" + std::to_string(0700) + "|" + std::to_string(::getuid()));
  std::ifstream handedIn(out + ".handed");
  std::string handed;
  std::getline(handedIn, handed);
  EXPECT_EQ(handed, path);
  EXPECT_FALSE(fs::exists(path)) << "left behind: " << path;
}
