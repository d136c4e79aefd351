/*
 * Checks how a failure becomes a line of text and reaches the one sink that setFailureSink
 * installs for all callers. Tests log through logFailure, logCaught or attempt and read back what
 * the sink was handed. As the sink outlives a test, each test ends by setting an empty one, so no
 * later failure is written into a destroyed vector.
 */
#include "platform/FailureLog.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The installed lambda holds this, so the object must stay where it was built until its destructor
// takes the sink away.
struct SinkCapture {
  std::vector<std::string> lines;
  SinkCapture() {
    platform::setFailureSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~SinkCapture() { platform::setFailureSink({}); }
};

TEST(FailureLogTest, ACaughtFailureIsWrittenWithItsPlaceAndText) {
  SinkCapture capture;
  // Counted by position: line is the throw, line + 2 the logCaught call, whose place the log must
  // carry. A line inserted in between breaks the count.
  const int line = __LINE__ + 2;
  try {
    throw std::runtime_error("disk full");
  } catch (...) {
    platform::logCaught("closing the file");
  }
  try {
    throw 7;
  } catch (...) {
    platform::logCaught();
  }
  ASSERT_EQ(capture.lines.size(), 2u);
  EXPECT_EQ(capture.lines[0].rfind("FailureLogTest.cpp:" + std::to_string(line + 2) + " ", 0), 0u) << capture.lines[0];
  EXPECT_NE(capture.lines[0].find("TestBody"), std::string::npos) << capture.lines[0];
  EXPECT_NE(capture.lines[0].find(": closing the file: disk full"), std::string::npos) << capture.lines[0];
  // The thrown int is no std::exception, so there is no text to quote.
  EXPECT_NE(capture.lines[1].find(": unknown exception"), std::string::npos) << capture.lines[1];
}

TEST(FailureLogTest, AnAttemptThatThrowsIsLoggedAtTheCallersPlaceAndAnswersFalse) {
  SinkCapture capture;
  bool ran = false;
  EXPECT_TRUE(platform::attempt([&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_TRUE(capture.lines.empty());
  const int line = __LINE__ + 1;
  EXPECT_FALSE(platform::attempt([] { throw std::logic_error("no such sheet"); }));
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.lines[0].rfind("FailureLogTest.cpp:" + std::to_string(line) + " ", 0), 0u) << capture.lines[0];
  EXPECT_NE(capture.lines[0].find("no such sheet"), std::string::npos);
}

TEST(FailureLogTest, ASinkThatThrowsDoesNotEscape) {
  platform::setFailureSink([](const std::string&) { throw std::runtime_error("log file gone"); });
  EXPECT_NO_THROW(platform::logFailure("status 3"));
  platform::setFailureSink({});
}

// The workbench's sink writes through routines that log their own failures;
// such a line must not come back into the sink (nor wait on it).
TEST(FailureLogTest, AFailureLoggedInsideTheSinkGoesToTheStandardErrorOnly) {
  std::vector<std::string> lines;
  platform::setFailureSink([&](const std::string& line) {
    lines.push_back(line);
    platform::attempt([] { throw std::runtime_error("debug log not writable"); });
  });
  platform::logFailure("status 3");
  // A second failure shows that the sink is used again after the nested one.
  platform::logFailure("status 4");
  platform::setFailureSink({});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("status 3"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("status 4"), std::string::npos) << lines[1];
}

}  // namespace
