// The per-user running-object table, within one program (the spreadsheet
// application's tests drive it across processes).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Process.h"
#include "platform/RuntimeFolder.h"
#include "platform/TextCase.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/RunningObjects.h"

using namespace automation;
namespace fs = std::filesystem;

namespace {

class Named : public Dispatch {
 public:
  explicit Named(std::string name) {
    property("Name", [name] { return Variant(name); });
  }
};

class RunningObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char name[] = "rot-test";
      static char* argv[] = {name, nullptr};
      new QCoreApplication(argc, argv);
    }
    folder = platform::runtimeFolder() + "/rot-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ::setenv("KBX_ROT_DIR", folder.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("KBX_ROT_DIR"); }

  static int32_t errorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const Error& e) {
      return e.number();
    }
    return 0;
  }
  std::string folder;
};

TEST_F(RunningObjectsTest, TheNewestRegistrationIsActiveUntilRevoked) {
  EXPECT_EQ(errorOf([] { getActiveObject("Test.Active"); }), kCannotCreate);
  auto first = std::make_shared<Named>("first");
  auto second = std::make_shared<Named>("second");
  int a = registerActiveObject("Test.Active", first);
  int b = registerActiveObject("Test.Active", second);
  EXPECT_EQ(getActiveObject("TEST.ACTIVE"), ObjectPtr(second));
  revokeActiveObject(b);
  EXPECT_EQ(getActiveObject("test.active"), ObjectPtr(first));
  revokeActiveObject(a);
  EXPECT_EQ(errorOf([] { getActiveObject("Test.Active"); }), kCannotCreate);
  EXPECT_FALSE(fs::exists(folder + "/test.active.active"));
}

TEST_F(RunningObjectsTest, AnEntryOfAnEndedProcessCountsAsAbsent) {
  runningObjectFolder();
  // A process id that is not running (above the kernel's limit).
  std::ofstream(folder + "/test.stale.active") << "99999999\n" << folder << "/gone.sock\n/bin/true\n";
  EXPECT_EQ(errorOf([] { getActiveObject("Test.Stale"); }), kCannotCreate);
}

// A hang guard for the waits on another process (a busy machine may take
// many seconds to start one).
constexpr std::chrono::minutes kHangGuard{3};

// A process of its own that registers `progId` in the test's table; its id
// once its entry is there, else 0 (it ended first, or the hang guard).
long registeringProcess(const std::string& folder, const std::string& progId) {
  const long pid = platform::process::start({KBX_PROBE_SERVER, "--register", progId}, {});
  const std::string entry = folder + "/" + platform::lowerAscii(progId) + ".active";
  const auto guard = std::chrono::steady_clock::now() + kHangGuard;
  while (pid > 0 && !fs::exists(entry) && platform::process::isRunning(pid) && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return fs::exists(entry) ? pid : 0;
}

TEST_F(RunningObjectsTest, AProcessEndedByASignalLeavesNoEntry) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) {
    const long pid = registeringProcess(folder, "Test.Signalled");
    ASSERT_GT(pid, 0) << "signal " << sig;
    ::kill(static_cast<pid_t>(pid), sig);
    // It still ends by that signal, as its parent sees.
    EXPECT_EQ(platform::process::wait(pid, kHangGuard), 128 + sig) << "signal " << sig;
    EXPECT_FALSE(fs::exists(folder + "/test.signalled.active")) << "signal " << sig;
    EXPECT_FALSE(fs::exists(folder + "/" + std::to_string(pid) + ".sock")) << "signal " << sig;
  }
}

TEST_F(RunningObjectsTest, EntriesOfAKilledProcessGoWhenTheNextProcessServesTheTable) {
  const long killed = registeringProcess(folder, "Test.Killed");
  ASSERT_GT(killed, 0);
  ::kill(static_cast<pid_t>(killed), SIGKILL);
  ASSERT_EQ(platform::process::wait(killed, kHangGuard), 128 + SIGKILL);
  ASSERT_TRUE(fs::exists(folder + "/test.killed.active"));  // nothing could remove it
  const long next = registeringProcess(folder, "Test.Next");
  ASSERT_GT(next, 0);
  EXPECT_FALSE(fs::exists(folder + "/test.killed.active"));
  EXPECT_FALSE(fs::exists(folder + "/" + std::to_string(killed) + ".sock"));
  EXPECT_TRUE(fs::exists(folder + "/" + std::to_string(next) + ".sock"));
  platform::process::stop(next);
}

// A look-up makes no table; the table's folder stays while a process
// serves it and goes with the last one, also one ended by a signal.
TEST_F(RunningObjectsTest, TheTablesFolderGoesWithTheLastProcessThatServedIt) {
  fs::remove_all(folder);
  EXPECT_EQ(errorOf([] { getActiveObject("Test.Nobody"); }), kCannotCreate);
  EXPECT_FALSE(fs::exists(folder));
  const long first = registeringProcess(folder, "Test.First");
  const long second = registeringProcess(folder, "Test.Second");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  ::kill(static_cast<pid_t>(first), SIGTERM);
  ASSERT_EQ(platform::process::wait(first, kHangGuard), 128 + SIGTERM);
  EXPECT_TRUE(fs::exists(folder + "/test.second.active"));
  ::kill(static_cast<pid_t>(second), SIGTERM);
  ASSERT_EQ(platform::process::wait(second, kHangGuard), 128 + SIGTERM);
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(RunningObjectsTest, AFolderOthersCanEnterIsRefused) {
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  EXPECT_EQ(errorOf([] { getActiveObject("Test.Any"); }), kAutomationError);
  EXPECT_EQ(errorOf([] { registerActiveObject("Test.Any", std::make_shared<Named>("x")); }), kAutomationError);
}

TEST_F(RunningObjectsTest, AFileWithoutARegisteredClassCannotBeBound) {
  EXPECT_EQ(errorOf([] { getObject("/tmp/book.nosuchtype"); }), kCannotCreate);
}

}  // namespace
