#include "platform/FailureLog.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct SinkCapture {
  std::vector<std::string> lines;
  SinkCapture() {
    platform::setFailureSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~SinkCapture() { platform::setFailureSink({}); }
};

TEST(FailureLogTest, ACaughtFailureIsWrittenWithItsPlaceAndText) {
  SinkCapture capture;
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

}  // namespace
