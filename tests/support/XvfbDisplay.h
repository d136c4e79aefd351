#pragma once
// Test support for window tests on a real X display: the test program runs
// its own X server (Xvfb) on a free display and finds its windows with
// xwininfo.
//
//   const auto* const xvfb = ::testing::AddGlobalTestEnvironment(new testsupport::XvfbEnvironment);
//   EXPECT_TRUE(testsupport::viewableWindowNamed("Title"));
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Process.h"

namespace testsupport {

// Starts Xvfb and sets DISPLAY; with qtPlatform the program's Qt also draws
// on that display (QT_QPA_PLATFORM=xcb) instead of offscreen.
class XvfbEnvironment : public ::testing::Environment {
 public:
  explicit XvfbEnvironment(bool qtPlatform = false, std::string screen = "1280x1024x24")
      : qtPlatform_(qtPlatform), screen_(std::move(screen)) {}
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    platform::process::StartOptions options;
    options.passDescriptors = {{fds[1], 3}};
    options.stderrFile = "/dev/null";
    pid_ = platform::process::start({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen_},
                                    options);
    ::close(fds[1]);
    ASSERT_GT(pid_, 0) << "Xvfb cannot be started";
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    if (qtPlatform_) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  void TearDown() override {
    if (pid_ > 0) platform::process::stop(pid_);
  }

 private:
  bool qtPlatform_;
  std::string screen_;
  long pid_ = 0;
};

// The standard output of a shell command.
inline std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// True when a window whose name holds `text` is on the screen.
inline bool viewableWindowNamed(const std::string& text) {
  const std::string tree = commandOutput("xwininfo -root -tree 2>/dev/null");
  size_t at = 0;
  while ((at = tree.find(text, at)) != std::string::npos) {
    size_t lineStart = tree.rfind('\n', at);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    const size_t idStart = tree.find("0x", lineStart);
    if (idStart != std::string::npos && idStart < at) {
      const std::string id = tree.substr(idStart, tree.find(' ', idStart) - idStart);
      if (commandOutput("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") != std::string::npos)
        return true;
    }
    at += text.size();
  }
  return false;
}

}  // namespace testsupport
