#pragma once
// The module's log: one line per message at or above the configured level,
// appended to the log file, which is held to the configured number of lines.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <cstdint>
#include <string>

namespace cvmodule {

class clsProperty;

enum LogLevel : int32_t { LogDebug = 0, LogInfo = 1, LogWarning = 2, LogError = 3, LogFatal = 4 };

// "Debug" ... "Fatal"; other numbers as their decimal text.
std::string logLevelName(int32_t level);
// The time stamp of a log line: "yyyy/MM/dd H:mm:ss", the date alone at midnight.
std::string logTimeText(const QDateTime& when);

class clsLogger : public QObject {
  Q_OBJECT
 public:
  // Reads its settings from the store's `log` section.
  explicit clsLogger(clsProperty& store, QObject* parent = nullptr);

  void Log(int32_t level, const std::string& message);
  // Re-reads the `log` section: path (the home folder's CVModule.log unless
  // its extension is exactly "log"), lines (1000000 unless a whole number of
  // at least 1) and level (by name; an unknown name counts as Info).
  void syncProperty();

  const std::string& logPath() const { return path_; }
  int32_t lineLimit() const { return limit_; }
  int32_t level() const { return level_; }

 signals:
  void OnLogChange(const QDateTime& when, int level, const QString& message);

 private:
  bool append(const std::string& line);
  clsProperty& store_;
  std::string path_;
  int32_t limit_ = 1000000;
  int32_t level_ = LogInfo;
};

namespace modSingleton {
// The program-wide settings store and logger, made on first request.
clsProperty& getProperty();
clsLogger& getLogger();
}  // namespace modSingleton

}  // namespace cvmodule
