// Calc ends with the programs that use it, however they end: a client that
// quits, exits, is killed or is killed in a long macro leaves no Calc, no
// application server and no watchdog behind (repeated runs in
// CalcRepeatedRunsTest.cpp, a crashed Calc in CalcCrashTest.cpp: each a
// program of its own, so that none takes long on a busy machine).  This
// program never links to Calc itself, so that only the processes under test
// hold it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcOffice.h"
#include "tests/platform/spreadsheet/CalcClientRun.h"
#include "tests/support/CalcTestEnvironment.h"

using automation::ObjectPtr;
using automation::Variant;
using namespace calctest;
using namespace std::chrono_literals;

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new ClientsOnly(false));

TEST(CalcLifetime, NoCalcOutlivesItsClientHoweverTheClientEnds) {
  enum class Kill { No, WhenReady, InTheMacro };
  struct Case {
    const char* mode;
    Kill kill;
  } cases[] = {{"quit", Kill::No},
               {"exit", Kill::No},
               {"wait", Kill::WhenReady},
               {"macro", Kill::No},
               {"macro", Kill::InTheMacro}};
  // The user's temp folder, which the clients and the Calc they start inherit.
  const std::filesystem::path userTemp = std::string(KBX_TEST_WORK_DIR) + "/user-temp";
  std::filesystem::remove_all(userTemp);
  std::filesystem::create_directories(userTemp);
  ::setenv("TMPDIR", userTemp.c_str(), 1);
  const std::filesystem::path pipeFile =
      "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + std::getenv("KBX_CALC_PIPE");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.kill == Kill::No          ? ""
                                        : c.kill == Kill::WhenReady ? ", killed"
                                                                    : ", killed in the macro"));
    const std::string logBefore = readFile(calctest::callLogPath());
    Client client = startClient(c.mode, "ends" + std::to_string(n++));
    ASSERT_GT(client.pid, 0);
    ASSERT_GT(client.server, 0) << "the client did not open its workbook";
    ASSERT_GT(client.calc, 0);
    EXPECT_EQ(watchdogsOf(client.calc), 1);
    if (c.kill == Kill::InTheMacro) {
      // The server logs the call before it reaches Calc.
      EXPECT_TRUE(pollFor(60s, [&] {
        return readFile(calctest::callLogPath()).find("Application.Run(\"Pause\"", logBefore.size()) !=
               std::string::npos;
      }));
    }
    if (c.kill != Kill::No) ::kill(static_cast<pid_t>(client.pid), SIGKILL);
    const auto code = platform::process::wait(client.pid, std::chrono::milliseconds(120000));
    ASSERT_TRUE(code.has_value()) << "the client did not end";
    if (c.kill == Kill::No) {
      EXPECT_EQ(*code, 0);
    }
    EXPECT_TRUE(calctest::endsWithin(client.calc, 3min)) << "Calc " << client.calc << " is still running";
    EXPECT_TRUE(calctest::endsWithin(client.server, 3min)) << "the application server is still running";
    EXPECT_TRUE(pollFor(10s, [&] { return watchdogsOf(client.calc) == 0; }));
    // Calc's temporary files go with it: none is left in the user's temp
    // folder, nor in its own beside its profile.
    const std::filesystem::path own = std::string(std::getenv("KBX_CALC_PROFILE")) + "-tmp";
    EXPECT_TRUE(pollFor(10s, [&] { return !std::filesystem::exists(own); })) << own;
    EXPECT_TRUE(std::filesystem::is_empty(userTemp)) << userTemp;
    // Nor its pipe's socket file, which it makes in "/tmp" whatever the temp
    // folder.
    EXPECT_FALSE(std::filesystem::exists(pipeFile));
  }
}

}  // namespace
