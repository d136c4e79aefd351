/*
 * Supplies the log lines and the describing text that command classes share; Run puts its work
 * between the start and end lines.
 */
#include "netmodule/commands/clsICommand.h"

#include "netmodule/settings/StringTable.h"
#include "netmodule/settings/clsLogger.h"
#include "netmodule/settings/modUtility.h"

namespace cvmodule {
namespace {

constexpr int kMsgCommandStart = 124;  // "開始: %1"
constexpr int kMsgCommandEnd = 125;    // "終了: %1"

void logLine(int message, const std::string& insert) {
  modSingleton::getLogger().Log(LogInfo, modUtility::formatMsg(loadResString(message), {insert}));
}

}  // namespace

void clsCommand::writeStartLine() {
  procRate_ = 0;
  logLine(kMsgCommandStart, Desc());
}

// A Run that throws does not get here, so its log shows a start without an end.
void clsCommand::writeEndLine(const std::string& keyword) {
  procRate_ = 100;
  logLine(kMsgCommandEnd, keyword);
}

std::string commandDesc(const std::vector<std::string>& parts) {
  std::string desc;
  for (size_t i = 0; i < parts.size(); ++i) {
    // An empty argument keeps its blank: {"A", "", "B"} gives two blanks between A and B.
    if (i > 0) desc += ' ';
    desc += parts[i];
  }
  return desc;
}

}  // namespace cvmodule
