// The module log: level filter, line limit, path and settings fallbacks, and
// the line form.
#include <gtest/gtest.h>

#include <QDateTime>
#include <string>
#include <vector>

#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/clsProperty.h"
#include "platform/Encoding.h"
#include "tests/support/ScratchFiles.h"

using namespace cvmodule;

namespace {

// Exercises the module log on real files in a fresh home folder: a test stores settings in the
// "log" section, builds a logger over that store, writes lines and reads the file back. The home
// path is state shared outside the fixture, so it is set before the settings store is created and
// cleared after each test.
class Logger : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = testsupport::freshFolder("loghome");
    setHomePath(home_);
    store_ = std::make_unique<clsProperty>();
  }
  void TearDown() override { setHomePath(""); }
  void setLog(const std::string& key, const std::string& value) {
    store_->SetValue(key, value, "log");
  }
  // Asks the logger for its path, so the lines come from the file in use even after a fallback.
  std::vector<std::string> logLines(const clsLogger& logger) {
    return platform::splitLines(testsupport::readFile(logger.logPath()));
  }
  std::string home_;
  std::unique_ptr<clsProperty> store_;
};

// The message part of a log line.
std::string afterStamp(const std::string& line) { return line.substr(line.find("] ") + 2); }

}  // namespace

TEST_F(Logger, LimitKeepsTheNewestLines) {
  setLog("lines", "3");
  clsLogger logger(*store_);
  EXPECT_EQ(logger.logPath(), home_ + "/CVModule.log");
  for (int i = 1; i <= 3; ++i) logger.Log(LogInfo, "m" + std::to_string(i));
  EXPECT_EQ(logLines(logger).size(), 3u);
  // With a limit of 3 this fourth line pushes out m1, leaving m2, m3 and m4.
  logger.Log(LogInfo, "m4");
  const auto lines = logLines(logger);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(afterStamp(lines[0]), "Info: m2");
  EXPECT_EQ(afterStamp(lines[2]), "Info: m4");
  // Splitting hides the line ends, so the raw bytes show that the last line is terminated too.
  const std::string bytes = testsupport::readFile(logger.logPath());
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  // nothing left beside the log
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(home_)) files += e.is_regular_file();
  // A temporary file left over from trimming would raise the count to 3.
  EXPECT_EQ(files, 2);  // CVModule.ini and CVModule.log
}

TEST_F(Logger, LevelFiltersAndSignals) {
  setLog("level", "Warning");
  clsLogger logger(*store_);
  std::vector<std::pair<int, QString>> seen;
  // Without a context object the lambda runs inside the emitting call, so seen is filled when Log
  // returns.
  QObject::connect(&logger, &clsLogger::OnLogChange,
                   [&](const QDateTime&, int level, const QString& m) { seen.emplace_back(level, m); });
  logger.Log(LogInfo, "quiet");
  EXPECT_TRUE(seen.empty());
  logger.Log(LogWarning, "ログ 警告");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 2);
  EXPECT_EQ(seen[0].second, QString("ログ 警告"));
  const auto lines = logLines(logger);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(afterStamp(lines[0]), "Warning: ログ 警告");
  EXPECT_EQ(lines[0][0], '[');
}

TEST_F(Logger, SettingsFallBack) {
  struct Case {
    std::string path, lines, level;
    std::string expectedPath;
    int32_t expectedLimit, expectedLevel;
  };
  const std::string own = home_ + "/own.log";
  // "2.5", "0", "abc" and an empty limit all give 1000000, while "7" is taken. The upper-case
  // extension, the missing extension and the empty path lead to the default file. Level names are
  // case-sensitive: "warning" ends up as LogInfo.
  const std::vector<Case> cases = {
      {own, "2.5", "Error", own, 1000000, LogError},
      {home_ + "/OWN.LOG", "0", "Debug", home_ + "/CVModule.log", 1000000, LogDebug},
      {"", "", "Fatal", home_ + "/CVModule.log", 1000000, LogFatal},
      {home_ + "/noext", "abc", "warning", home_ + "/CVModule.log", 1000000, LogInfo},
      {own, "7", "", own, 7, LogInfo},
  };
  // One logger serves all rows, so a rejected value must give the default and not the previous
  // row's value: row two has to drop own.log.
  clsLogger logger(*store_);
  for (const auto& c : cases) {
    setLog("path", c.path);
    setLog("lines", c.lines);
    setLog("level", c.level);
    logger.syncProperty();
    EXPECT_EQ(logger.logPath(), c.expectedPath) << c.path;
    EXPECT_EQ(logger.lineLimit(), c.expectedLimit) << c.lines;
    EXPECT_EQ(logger.level(), c.expectedLevel) << c.level;
  }
}

// The parent folder does not exist, so the write fails; Log must neither throw nor signal a line
// that was not stored.
TEST_F(Logger, UnwritableLogReturnsQuietly) {
  setLog("path", home_ + "/missing folder/x.log");
  clsLogger logger(*store_);
  int events = 0;
  QObject::connect(&logger, &clsLogger::OnLogChange, [&] { ++events; });
  logger.Log(LogFatal, "lost");
  EXPECT_EQ(events, 0);
}

TEST(LogTime, DateAloneAtMidnight) {
  // The hour has no leading zero, but minutes and seconds keep two digits. At exactly 0:00:00 the
  // time part is dropped.
  EXPECT_EQ(logTimeText(QDateTime(QDate(2004, 5, 12), QTime(13, 45, 10))), "2004/05/12 13:45:10");
  EXPECT_EQ(logTimeText(QDateTime(QDate(2004, 5, 12), QTime(9, 5, 1))), "2004/05/12 9:05:01");
  EXPECT_EQ(logTimeText(QDateTime(QDate(2004, 5, 12), QTime(0, 0, 0))), "2004/05/12");
}
