// Twenty clients in turn, each opening a workbook and quitting: no Calc is
// left after any of them.  This program never links to Calc itself.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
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

TEST(CalcLifetime, TwentyOpenAndQuitRunsLeaveNoCalc) {
  for (int run = 0; run < 20; ++run) {
    Client client = startClient("quit", "run" + std::to_string(run));
    ASSERT_GT(client.calc, 0) << "run " << run;
    ASSERT_EQ(platform::process::wait(client.pid, std::chrono::milliseconds(120000)), 0) << "run " << run;
    ASSERT_TRUE(calctest::endsWithin(client.calc, 3min))
        << "run " << run << ": Calc " << client.calc << " is still running";
  }
}

}  // namespace
