// A Calc that crashes takes its workbooks with it, the application says so,
// and the next workbook starts Calc anew.  This program never links to Calc
// itself.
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

// Registered during static initialization, so SetUp has set up Calc's isolation and
// KBX_AUTOMATION_DIR before the test creates its application. GoogleTest owns and deletes the
// environment.
const auto* const env = ::testing::AddGlobalTestEnvironment(new ClientsOnly(false));

TEST(CalcLifetime, ACrashedCalcTakesItsWorkbooksAndTheApplicationSaysSo) {
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  ObjectPtr books = automation::get(app, "Workbooks").toObject();
  ObjectPtr book = automation::call(books, "Add").toObject();
  automation::call(books, "Add");
  ASSERT_EQ(automation::get(books, "Count").toLong(), 2);
  // Read before the kill: the pid is needed to wait for this process's end and later to tell the
  // restarted Calc from it.
  const long calc = spreadsheet::officeProcessId();
  ASSERT_GT(calc, 0);
  ::kill(static_cast<pid_t>(calc), SIGKILL);
  // The signal's effect is not immediate, so the calls below must wait until the process has
  // ended; if it has not, the test stops here.
  ASSERT_TRUE(calctest::endsWithin(calc, 3min));

  try {
    automation::get(book, "Worksheets", {1});
    // FAIL returns from the test and throws no automation::Error, so the handler below can't
    // mistake it for the expected message.
    FAIL() << "a workbook of the ended Calc answered";
  } catch (const automation::Error& e) {
    EXPECT_EQ(std::string(e.what()), spreadsheet::kOfficeEndedMessage);
  }
  // Both workbooks are gone, the count falling from 2 to 0, though only the first was used since
  // the crash.
  EXPECT_EQ(automation::get(books, "Count").toLong(), 0);
  EXPECT_EQ(automation::get(automation::get(app, "Windows").toObject(), "Count").toLong(), 0);

  // The next workbook starts Calc anew.
  ObjectPtr fresh = automation::call(books, "Add").toObject();
  EXPECT_EQ(automation::get(books, "Count").toLong(), 1);
  ObjectPtr cell = automation::get(automation::get(fresh, "Worksheets", {1}).toObject(), "Cells", {1, 1}).toObject();
  automation::put(cell, "Value", 3.0);
  EXPECT_EQ(automation::get(cell, "Value"), Variant(3.0));
  const long restarted = spreadsheet::officeProcessId();
  EXPECT_GT(restarted, 0);
  EXPECT_NE(restarted, calc);

  // Asked while app is still held, since the wait below needs the pid after the last reference is
  // gone.
  const long server = automation::serverProcessId(app);
  cell.reset();
  fresh.reset();
  book.reset();
  books.reset();
  app.reset();
  EXPECT_TRUE(calctest::endsWithin(server, 3min));
  EXPECT_TRUE(calctest::endsWithin(restarted, 3min));
}

}  // namespace
