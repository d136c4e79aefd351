#pragma once
// A test program that drives the spreadsheet application runs its own Calc:
// a profile in its scratch folder and a pipe of its own, and its own
// running-object table and add-in folder, so that parallel test programs
// never meet.  Calc is started once before the tests (a loaded machine gets
// a few tries of the connect limit) and ended by its process id after them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/RuntimeFolder.h"
#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcOffice.h"

namespace calctest {

// The call log of the application servers of this program.
inline std::string callLogPath() { return std::string(KBX_TEST_WORK_DIR) + "/calls.log"; }

class CalcEnvironment : public ::testing::Environment {
 public:
  explicit CalcEnvironment(bool withDisplay = false) : withDisplay_(withDisplay) {}

  void SetUp() override {
    const std::string work = KBX_TEST_WORK_DIR;
    ::setenv("KBX_CALC_PROFILE", (work + "/calc-profile").c_str(), 1);
    ::setenv("KBX_CALC_PIPE", ("kbx-test-" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("KBX_ROT_DIR", (platform::runtimeFolder() + "/rot").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    ::setenv("KBX_CALC_LOG", callLogPath().c_str(), 1);
    if (!withDisplay_) ::unsetenv("DISPLAY");
    std::error_code ec;
    std::filesystem::remove_all(work + "/config", ec);
    std::filesystem::remove(callLogPath(), ec);
    automation::setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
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

  void TearDown() override { spreadsheet::endOffice(spreadsheet::officeSettings()); }

 private:
  bool withDisplay_;
};

}  // namespace calctest
