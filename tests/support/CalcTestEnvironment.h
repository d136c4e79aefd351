#pragma once
// A test program that drives the spreadsheet application runs its own Calc:
// a profile in its scratch folder and a pipe of its own, and its own
// running-object table and add-in folder, so that parallel test programs
// never meet.  Calc is started once before the tests (a loaded machine gets
// a few tries of the connect limit); after them this program lets go of it,
// and Calc must end: nothing the tests started may keep it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/RuntimeFolder.h"
#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcOffice.h"

namespace calctest {

// The call log of the application servers of this program.
inline std::string callLogPath() { return std::string(KBX_TEST_WORK_DIR) + "/calls.log"; }

// The Calc, running-object table, add-in folder and call log of this test
// program (inherited by the programs it starts).
// Waits for the process to end (polling, up to `limit`); true when it has.
// Calc is no child of the test program, so a process that only its parent
// has not reaped yet counts as ended.
inline bool endsWithin(long pid, std::chrono::seconds limit) {
  auto ended = [pid] {
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return true;
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).empty();
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ended() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return ended();
}

inline void isolateCalc(bool withDisplay) {
  const std::string work = KBX_TEST_WORK_DIR;
  ::setenv("KBX_CALC_PROFILE", (work + "/calc-profile").c_str(), 1);
  ::setenv("KBX_CALC_PIPE", ("kbx-test-" + std::to_string(::getpid())).c_str(), 1);
  ::setenv("KBX_ROT_DIR", (platform::runtimeFolder() + "/rot").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
  ::setenv("KBX_CALC_LOG", callLogPath().c_str(), 1);
  if (!withDisplay) ::unsetenv("DISPLAY");
  std::error_code ec;
  std::filesystem::remove_all(work + "/config", ec);
  std::filesystem::remove(callLogPath(), ec);
  automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
}

class CalcEnvironment : public ::testing::Environment {
 public:
  explicit CalcEnvironment(bool withDisplay = false) : withDisplay_(withDisplay) {}

  void SetUp() override {
    isolateCalc(withDisplay_);
    std::string last;
    for (int attempt = 0; attempt < 3; ++attempt) {
      try {
        spreadsheet::connectOffice();
        return;
      } catch (const std::exception& e) {
        last = e.what();
      }
    }
    FAIL() << "Calc does not start: " << last;
  }

  void TearDown() override {
    const long pid = spreadsheet::officeProcessId();
    spreadsheet::releaseOffice();
    EXPECT_TRUE(endsWithin(pid, std::chrono::minutes(3))) << "Calc " << pid << " outlived the tests";
  }

 private:
  bool withDisplay_;
};

}  // namespace calctest
