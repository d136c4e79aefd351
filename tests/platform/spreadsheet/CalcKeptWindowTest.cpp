// With a display, a workbook shown to the user keeps Calc when the program
// that showed it ends, even when it is killed; Calc ends once nothing is
// shown and no one uses it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>

#include "platform/Process.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcOffice.h"
#include "tests/platform/spreadsheet/CalcClientRun.h"
#include "tests/support/XvfbDisplay.h"

using namespace calctest;
using namespace std::chrono_literals;

namespace {

const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new testsupport::XvfbEnvironment);
const auto* const env = ::testing::AddGlobalTestEnvironment(new ClientsOnly(true));

TEST(CalcKeptWindow, AShownWorkbookKeepsCalcAfterItsClientIsKilled) {
  Client client = startClient("show", "shown");
  ASSERT_GT(client.server, 0) << "the client did not show its workbook";
  ASSERT_GT(client.calc, 0);
  ::kill(static_cast<pid_t>(client.pid), SIGKILL);
  ASSERT_TRUE(platform::process::wait(client.pid, std::chrono::milliseconds(60000)).has_value());
  ASSERT_TRUE(endsWithin(client.server, 3min)) << "the application server is still running";
  // No one uses Calc now; its watchdog looks several times a second and must
  // leave it to the user.  (A correct Calc stays: this wait cannot fail it.)
  EXPECT_FALSE(endsWithin(client.calc, 2s)) << "Calc ended with a workbook shown";

  // The user's workbook is still there, in the same Calc.
  std::unique_ptr<spreadsheet::CalcBook> shown;
  for (auto& book : spreadsheet::CalcBook::openBooks())
    if (std::filesystem::path(book->path()).filename() == "shown.ods") shown = std::move(book);
  ASSERT_TRUE(shown) << "the shown workbook went";
  EXPECT_TRUE(shown->visible());
  EXPECT_EQ(spreadsheet::officeProcessId(), client.calc);
  EXPECT_EQ(watchdogsOf(client.calc), 1);

  // Closed by the user, it no longer keeps Calc.
  shown->close();
  spreadsheet::releaseOffice();
  EXPECT_TRUE(endsWithin(client.calc, 3min)) << "Calc " << client.calc << " is still running";
  EXPECT_TRUE(pollFor(10s, [&] { return watchdogsOf(client.calc) == 0; }));
}

}  // namespace
