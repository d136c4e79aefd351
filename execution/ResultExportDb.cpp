// A data-sheet file written into a new database table by the script
// engine's write_table_to_db over ODBC.  The script holds no password: the
// engine takes it from the user's credentials, handed to the node-run
// server's process for the time of the run.
#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/FailureFrames.h"
#include "platform/odbc/DbCredentials.h"
#include "platform/odbc/Odbc.h"
#include "execution/NodeRunConnection.h"
#include "execution/ResultSave.h"
#include "execution/ScriptRun.h"
#include "model/DataFormatLink.h"
#include "model/NodeServices.h"
#include "framework/modDLL.h"
#include "platform/Encoding.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/automation/Automation.h"
#include "platform/ScriptText.h"
#include "platform/TextCase.h"

namespace execution::resultSave {
namespace {

const char* const kTitle = "KobixStudio: DBへエクスポート";

// Called with the credentials before the run and with an empty text after it, which overwrites
// them in that process.
void handOverPassword(const std::string& text) {
  automation::tryCall(modDLL::dllRunNode, "set_process_envirs",
                      automation::Args{automation::Variant(std::string(platform::dbcred::handOverVariable)),
                                       automation::Variant(text)});
}

// The replacement of "." in the column names: asked when a name holds one.
std::string dotReplacement(const std::string& qdtPath) {
  std::vector<int16_t> types;
  std::vector<std::string> names;
  int32_t rows = 0, cols = 0;
  modTransDataFormat::getDataSheetInfos(qdtPath, 0, types, rows, cols, names);
  // Without a dot in any column name there is nothing to replace, so "_" goes into the script and
  // the user isn't asked.
  if (std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.find('.') != std::string::npos; }))
    return "_";
  std::string answer;
  if (auto& ask = services().askDotReplacement)
    answer = ask("列名に含まれているドット\".\"の置き換え文字を入力して下さい", kTitle);
  answer = platform::trimSpace(answer);
  // A blank answer, or no connected question, becomes a single space, so the script never gets an
  // empty replacement.
  return answer.empty() ? " " : answer;
}

bool isSqlState(const std::string& s) {
  // Five letters or digits, such as "28000". The unsigned char parameter is needed because isalnum
  // is undefined for negative values.
  return s.size() == 5 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

std::string databaseTableName(const std::string& source, const std::string& table) {
  return "データソース「" + source + "」のテーブル「" + table + "」";
}

// Reduces the engine's answer to one readable reason by peeling off its first line, the engine's
// prefix, the step with its state, and the bracketed names, in that order. For example,
// "write_table_to_db: connect: 28000 [A][B]Login failed" ends as "Login failed". An answer that
// doesn't have this form keeps whatever could not be peeled off.
std::string databaseRefusalText(const std::string& source, const std::string& table, const std::string& answer) {
  std::string reason = scriptRun::answerReason(answer);
  reason = reason.substr(0, reason.find_first_of("\r\n"));
  // "write_table_to_db: <step>: <state> <driver's text>"
  std::string state;
  const std::string engine = "write_table_to_db: ";
  if (reason.rfind(engine, 0) == 0) {
    reason.erase(0, engine.size());
    const size_t step = reason.find(": ");
    // In "connect: 28000 [A]..." the separator is at 7, the state takes 9 to 13 and the blank is
    // at 14, so the text starts at step + 8. The size test comes first, keeping the later index in
    // range and making sure some text follows the blank.
    if (step != std::string::npos && reason.size() > step + 8 && isSqlState(reason.substr(step + 2, 5)) &&
        reason[step + 7] == ' ') {
      state = reason.substr(step + 2, 5);
      reason.erase(0, step + 8);
    }
  }
  // The driver manager's "Data source name not found".
  if (state == platform::odbc::kDataSourceNotFound) return "データソース「" + source + "」が見つかりません";
  // The driver manager's and the driver's names in brackets go.
  while (!reason.empty() && reason.front() == '[') {
    const size_t end = reason.find(']');
    // An opening bracket that is never closed is kept as part of the reason; without this exit the
    // loop would not end.
    if (end == std::string::npos) break;
    reason.erase(0, end + 1);
  }
  reason = platform::trimSpace(reason);
  if (reason.empty()) reason = "理由は伝えられませんでした";
  return databaseTableName(source, table) + "に書き込めません(" + reason + ")";
}

bool exportResultToDb(int16_t kind, const std::string& qdtPath, const std::string& source, const std::string& user,
                      const std::string& password, const std::string& table, std::string* refused) {
  // Other kinds are turned away before anything is connected. The message box has told the user,
  // so `refused` is left as the caller passed it.
  if (kind != kDbOdbc && kind != kDbDb2) {
    platform::msgBox("Accessファイルへのエクスポートはできません。ODBCのデータソースを選んで下さい。",
                     platform::vbExclamation, kTitle);
    return false;
  }
  // From here on, each return must be preceded by disconnectDllRunNode, as the two below are; a
  // new early return needs it too.
  connection::connectDllRunNode();
  const std::string replacement = dotReplacement(qdtPath);

  const std::string driver = platform::lowerAscii(platform::odbc::dataSourceDriver(source));
  // Decides both the engine's connection type and the type name for floating-point columns:
  // "odbc_mysql" with DOUBLE, or "odbc" with FLOAT. The driver name was lowered first, so its case
  // doesn't matter.
  const bool mysql = driver.starts_with("mysql connector/odbc");

  // The order is fixed by the script below, which picks the literals by position: lit[0] is the
  // file, lit[1] the source, lit[2] the user, lit[3] the replacement and lit[4] the table. The
  // first part of each pair is only the label shown when its value is rejected.
  const std::vector<std::pair<const char*, std::string>> values = {
      {"ファイル名", platform::toSlashPath(qdtPath)}, {"データソース名", "DSN=" + source},
      {"ユーザー名", "User ID=" + user},          {"置き換え文字", replacement},
      {"テーブル名", table}};
  std::vector<std::string> lit;
  for (const auto& [what, value] : values) {
    if (!platform::fitsScriptText(value)) {
      platform::msgBox(std::string(what) + "に改行などの使えない文字が含まれているため、エクスポートできません。",
                       platform::vbExclamation, kTitle);
      connection::disconnectDllRunNode();
      return false;
    }
    lit.push_back(platform::scriptText(value));
  }
  // The password field is written as a bare "Password=", since the secret travels separately
  // through handOverPassword.
  const std::string script = "data=read_binary(" + lit[0] + ");db_def={ \"" + (mysql ? "odbc_mysql" : "odbc") +
                             "\"," + lit[1] + "," + lit[2] + ",\"Password=\"," + lit[3] + ",\"INTEGER\",\"" +
                             (mysql ? "DOUBLE" : "FLOAT") + "\",\"VARCHAR(255)\"};write_table_to_db(db_def, " +
                             lit[4] + ", data);";

  // The password: the one given (kept for the session), else the user's.
  std::string secret = password;
  if (!secret.empty()) platform::dbcred::remember(source, user, secret, false);
  else secret = platform::dbcred::lookup(source, user).value_or("");
  if (!secret.empty()) handOverPassword(platform::dbcred::handOverText(source, user, secret));
  // The engine's answer is told once, by the user's data source and table.
  std::string answer;
  int diskRefusal = 0;
  const bool ok = scriptRun::runExprEvalOnText(script, "data", "ExportDB", &answer, &diskRefusal);
  // Done whether the run succeeded or not, and before disconnecting, because the call goes through
  // modDLL::dllRunNode.
  if (!secret.empty()) handOverPassword("");
  connection::disconnectDllRunNode();
  if (ok) return true;
  // A disk error takes precedence over the engine's answer, which is only interpreted when no disk
  // error was reported.
  const std::string text = diskRefusal != 0
                               ? platform::writeFailureText(databaseTableName(source, table), diskRefusal)
                               : databaseRefusalText(source, table, answer);
  // The failure is told in one place only: a caller that passes `refused` gets the text and must
  // show it, otherwise it goes to the message window here.
  if (refused) *refused = text;
  else nodeservice::prtMessage(platform::frameText<platform::Frame::ResultNotSavedLine>(text));
  return false;
}

}  // namespace execution::resultSave
