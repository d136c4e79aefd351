/*
 * Appends messages at or above a level to a log file and reports them through OnLogChange.
 * syncProperty takes path, line limit and level from the settings store, at construction and again
 * whenever it is called. Log builds the line and append writes it, trimming the file when it has
 * grown too long; the signal follows only a successful write. getLogger uses getProperty, so the
 * first request for the logger also makes the store.
 */
#include "netmodule/settings/clsLogger.h"

#include <cstdio>
#include <memory>

#include "netmodule/settings/ModuleHome.h"
#include "netmodule/settings/clsProperty.h"
#include "netmodule/settings/modUtility.h"
#include "platform/Encoding.h"

namespace cvmodule {
namespace {

constexpr int32_t kNoLimit = 1000000;
constexpr const char* kLevelNames[] = {"Debug", "Info", "Warning", "Error", "Fatal"};

}  // namespace

std::string logLevelName(int32_t level) {
  return level >= 0 && level <= 4 ? kLevelNames[level] : std::to_string(level);
}

std::string logTimeText(const QDateTime& when) {
  const QTime t = when.time();
  const bool midnight = t.hour() == 0 && t.minute() == 0 && t.second() == 0;
  return when.toString(midnight ? QStringLiteral("yyyy/MM/dd") : QStringLiteral("yyyy/MM/dd H:mm:ss"))
      .toStdString();
}

clsLogger::clsLogger(clsProperty& store, QObject* parent) : QObject(parent), store_(store) {
  syncProperty();
}

void clsLogger::syncProperty() {
  store_.setSection("log");
  path_ = store_.Value("path");
  // The search for a dot also refuses a path such as "log", which has no extension at all.
  if (modUtility::getExtension(path_) != "log" || path_.find('.') == std::string::npos)
    path_ = homePath() + "/CVModule.log";
  const std::string lines = store_.Value("lines");
  double n = 0;
  // The upper bound keeps the cast within int32_t: 3000000000 gives kNoLimit.
  limit_ = modUtility::isValidNumber(lines, "1", "", "int") && modUtility::parseNumber(lines, n) &&
                   n <= 2147483647.0
               ? static_cast<int32_t>(n)
               : kNoLimit;
  const std::string name = store_.Value("level");
  level_ = LogInfo;
  for (int32_t i = 0; i <= 4; ++i)
    if (name == kLevelNames[i]) level_ = i;
}

void clsLogger::Log(int32_t level, const std::string& message) {
  if (level < level_) return;
  const QDateTime now = QDateTime::currentDateTime();
  const std::string line = "[" + logTimeText(now) + "] " + logLevelName(level) + ": " + message;
  if (!append(line)) return;
  emit OnLogChange(now, level, QString::fromStdString(message));
}

bool clsLogger::append(const std::string& line) {
  std::FILE* f = std::fopen(path_.c_str(), "ab");
  if (!f) return false;
  const std::string bytes = line + "\r\n";
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered, so a full disk may show only here.
  if (std::fclose(f) != 0 || !written) return false;
  const int32_t count = modUtility::countLines(path_);
  if (count <= limit_) return true;
  // Keep the newest lines: the kept text goes to a file beside the log and
  // replaces it by a rename, so a failure leaves the whole log in place.
  const auto lines = platform::readFileBytes(path_);
  // The new line is already stored, so a failed trim still counts as success.
  if (!lines) return true;
  const auto all = platform::splitLines(*lines);
  std::string kept;
  // With a limit of 3 and four lines, i runs from 1 to 3 and the oldest line is dropped.
  for (size_t i = all.size() - static_cast<size_t>(limit_); i < all.size(); ++i) kept += all[i] + "\r\n";
  platform::replaceFileBytes(path_, kept);
  return true;
}

namespace modSingleton {

clsProperty& getProperty() {
  // The store is not deleted at exit, so it outlives other static objects that may still use it.
  static clsProperty* store = new clsProperty;
  return *store;
}

clsLogger& getLogger() {
  static clsLogger* logger = new clsLogger(getProperty());
  return *logger;
}

}  // namespace modSingleton
}  // namespace cvmodule
