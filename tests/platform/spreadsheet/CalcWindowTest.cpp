// With a display, a visible workbook shows in a Calc window.  The test
// program runs its own X server (Xvfb) and looks for the window with
// xwininfo.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "tests/support/CalcTestEnvironment.h"

using automation::ObjectPtr;

namespace {

// Starts Xvfb on a free display and sets DISPLAY before Calc starts.
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    platform::process::StartOptions options;
    options.passDescriptors = {{fds[1], 3}};
    options.stderrFile = "/dev/null";
    pid_ = platform::process::start({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                                    options);
    ::close(fds[1]);
    ASSERT_GT(pid_, 0) << "Xvfb cannot be started";
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (pid_ > 0) platform::process::stop(pid_);
  }

 private:
  long pid_ = 0;
};

const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
const auto* const calc = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment(true));

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The ids of the windows whose name holds `text` and that are on the screen.
bool viewableWindowNamed(const std::string& text) {
  const std::string tree = run("xwininfo -root -tree 2>/dev/null");
  size_t at = 0;
  while ((at = tree.find(text, at)) != std::string::npos) {
    size_t lineStart = tree.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    size_t idStart = tree.find("0x", lineStart);
    if (idStart != std::string::npos && idStart < at) {
      const std::string id = tree.substr(idStart, tree.find(' ', idStart) - idStart);
      if (run("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") != std::string::npos) return true;
    }
    at += text.size();
  }
  return false;
}

TEST(CalcWindow, AVisibleWorkbookShowsInACalcWindow) {
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  ObjectPtr book = automation::call(automation::get(app, "Workbooks").toObject(), "Add").toObject();
  automation::put(app, "Visible", true);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  bool shown = false;
  while (!(shown = viewableWindowNamed("LibreOffice Calc")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(shown) << run("xwininfo -root -tree 2>&1");
  ObjectPtr window = automation::get(app, "Windows", {1}).toObject();
  EXPECT_TRUE(automation::get(window, "Visible").toBool());

  // Hidden again, the window leaves the screen.
  automation::put(window, "Visible", false);
  EXPECT_FALSE(automation::get(window, "Visible").toBool());
  automation::call(book, "Close", automation::Args().add("SaveChanges", false));
  automation::call(app, "Quit");
}

}  // namespace
