// With a display, a visible workbook shows in a Calc window.  The test
// program runs its own X server (Xvfb) and looks for the window with
// xwininfo.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/automation/Automation.h"
#include "tests/support/CalcTestEnvironment.h"
#include "tests/support/XvfbDisplay.h"

using automation::ObjectPtr;

namespace {

const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new testsupport::XvfbEnvironment);
const auto* const calc = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment(true));

TEST(CalcWindow, AVisibleWorkbookShowsInACalcWindow) {
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  ObjectPtr book = automation::call(automation::get(app, "Workbooks").toObject(), "Add").toObject();
  automation::put(app, "Visible", true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  bool shown = false;
  while (!(shown = testsupport::viewableWindowNamed("LibreOffice Calc")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(shown) << testsupport::commandOutput("xwininfo -root -tree 2>&1");
  ObjectPtr window = automation::get(app, "Windows", {1}).toObject();
  EXPECT_TRUE(automation::get(window, "Visible").toBool());

  // Hidden again, the window leaves the screen.
  automation::put(window, "Visible", false);
  EXPECT_FALSE(automation::get(window, "Visible").toBool());
  automation::call(book, "Close", automation::Args().add("SaveChanges", false));
  automation::call(app, "Quit");
}

}  // namespace
