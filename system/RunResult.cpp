/*
 * Turns the small text file a run leaves behind into a code, a Japanese message and lines in the
 * message window. Each reader here gets its code from readCode, so all agree on which first lines
 * are malformed, and each decides for itself what an unreadable one means. The cancel writers
 * produce the same "caption,code" form, so a cancelled run reads back as code 2. Texts are shown
 * through shellHooks::prtMessage, which also counts them.
 */
#include "system/RunResult.h"

#include <charconv>
#include <filesystem>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/Paths.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace {

const char* const kColon = "：";

// The name and code of a result file's first line: two comma-separated
// fields, the code a decimal integer; nullopt when the line does not read.
std::optional<int> readCode(const std::vector<std::string>& lines) {
  if (lines.empty()) return std::nullopt;
  const std::string& first = lines.front();
  const auto comma = first.find(',');
  if (comma == std::string::npos) return std::nullopt;
  // Everything after the first comma is the code field, so "sampling, 0" gives 0 but
  // "sampling,0,x" does not read.
  const std::string field = platform::trimSpace(std::string_view(first).substr(comma + 1));
  if (field.empty()) return std::nullopt;
  long code = 0;
  const char* begin = field.data();
  // from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
  if (*begin == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, field.data() + field.size(), code);
  // The end test refuses trailing text: "12a" would otherwise pass as 12.
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  if (code < -32768 || code > 32767) return std::nullopt;  // not a 16-bit code
  return static_cast<int>(code);
}

void writeCancelLine(const std::string& path, const std::string& caption) {
  platform::writeTextLines(path, {caption + ",2"});
}

}  // namespace

namespace Module2 {

std::string getRunResultMessage(int code) {
  static const std::unordered_map<int, const char*> table = {
      {0, "OK"},
      {1, "強制終了"},
      {2, "キャンセル"},
      {101, "パラメータファイルの読み込みに失敗しました。"},
      {102, "パラメータファイルのデータが正しく入力されていません。"},
      {103, "入力ファイルの読み込みに失敗しました。"},
      {104, "入力ファイルのデータが正しくありません。"},
      {105, "属性ファイルの読み込みに失敗しました。"},
      {106, "属性ファイルのデータが正しく入力されていません。"},
      {107, "統計ファイルの読み込みに失敗しました。"},
      {108, "統計ファイルのデータが正しく入力されていません。"},
      {109, "出力ファイルの書き込みに失敗しました。"},
      {110, "S命令検出ファイルの読み込みに失敗しました。"},
      {111, "S命令検出ファイルのデータが正しく入力されていません。"},
      {112, "S命令補完ファイルの読み込みに失敗しました。"},
      {113, "S命令補完ファイルのデータが正しく入力されていません。"},
      {120, "テンポラリーファイルの読み込みに失敗しました。"},
      {121, "ツリーファイルの読み込みに失敗しました。"},
      {122, "ツリーファイルのデータが正しく入力されていません。"},
      {123, "クエリ指定に対応するデータが存在しません。"},
      {124, "作業用メモリーが不足しています。"},
      {130, "テンポラリファイルを開けません。"},
      {131, "結果無し。"},
      {141, "ファイル分割に失敗しました。"},
      {142, "条件式エラーです。"},
      {143, "条件を満たすレコードが一件も存在しません。"},
      {150, "モデルの出力に失敗しました。"},
      {151, "Sabrel形式のファイル出力に失敗しました。"},
      {152, "Sabrelファイルの読み込みに失敗しました。"},
      {153, "モデルに対応する列が入力ファイルの中にありません。"},
      {154, "モデルファイルの読み込みに失敗しました。"},
      {200, "テーブルの取得に失敗しました。"},
      {210, "ファイル形式が不正です。"},
      {300, "レコードがありません。"},
      {400, "Treeデータの作成に失敗しました。"},
      {500, "指定したクラスターの数がデータ数より多い。"},
      {600, "数値変数の離散化に失敗しました。"},
      {601, "AIC値の計算に失敗しました。"},
      {9900, "入力データの列タイトル・タイプはパラメータと一致しませんので、実行失敗しました。"},
      {9991, "DLLロードエラー"},
      {9992, "DLL関数名エラー"},
      {9993, "DLL関数への数が合わない"},
  };
  // Looked up with find because the table is const; an unknown code such as 9990 gets the general
  // text.
  auto it = table.find(code);
  return it == table.end() ? "その他のエラー" : it->second;
}

bool checkResultFile(const std::string& resultFile, const std::string& caption) {
  const auto lines = platform::readTextLines(resultFile);
  if (!lines) return false;
  const auto code = readCode(*lines);
  if (!code) return false;
  shellHooks::prtMessage(caption + "\r\n" + getRunResultMessage(*code));
  // False thus covers a missing file, a malformed one and a nonzero code, and only the last has
  // printed something.
  return *code == 0;
}

void writeCancelResult(const std::string& caption, const std::string& /*base*/) {
  writeCancelLine(initGS::runResultFilePath(), caption);
}

void writeCancelAnsResult(const std::string& caption, const std::string& base) {
  writeCancelLine(base + ".ans", caption);
}

namespace {
// Reading the flag does not clear it; the value holds until the next setRunEndTold.
bool g_runEndTold = false;
}  // namespace

void setRunEndTold(bool told) { g_runEndTold = told; }
bool runEndTold() { return g_runEndTold; }

}  // namespace Module2

namespace initGS {

// Built anew at each call, so it follows a later change of systemTemp.
std::string runResultFilePath() { return systemTemp + "/runDllResult.txt"; }


std::optional<int> runResultCode(const std::string& resultFile) {
  const auto lines = platform::readTextLines(resultFile);
  return lines ? readCode(*lines) : std::nullopt;
}

int runResultRefusal(const std::string& resultFile) {
  const auto lines = platform::readTextLines(resultFile);
  if (!lines || lines->size() < 2 || readCode(*lines) != 109) return 0;
  const std::string& second = (*lines)[1];
  int error = 0;
  auto [end, ec] = std::from_chars(second.data(), second.data() + second.size(), error);
  // The whole line must be one positive number: "28" gives 28, while "28x", "-1" and "0" give 0,
  // the answer for no refusal.
  return ec == std::errc() && end == second.data() + second.size() && error > 0 ? error : 0;
}

bool checkRunResultFile(const std::string& resultFile, const std::string& caption, bool quiet) {
  // Tested before the reading, so that a missing file is told as a forced end (code 1) and not as
  // an unreadable result.
  if (!platform::fileExists(resultFile)) {
    shellHooks::prtMessage(caption + kColon + Module2::getRunResultMessage(1));
    return false;
  }
  const auto lines = platform::readTextLines(resultFile);
  const auto code = lines ? readCode(*lines) : std::nullopt;
  if (!code) {
    // Cut short: the run did not tell its end.  Left empty: its writer's
    // write was refused (a full disk), which the run has told with the file
    // and the reason; a line about reading it would tell the same again.
    std::error_code ec;
    // A failed size query sets ec and counts as not empty, so the unreadable file is still
    // reported when not quiet.
    const bool empty = std::filesystem::file_size(resultFile, ec) == 0 && !ec;
    if (!quiet && !empty) shellHooks::prtMessage(caption + kColon + "実行結果(" + resultFile + ")を読み込めません。");
    if (empty) platform::logFailure("the run result file " + resultFile + " is empty");
    return false;
  }
  if (quiet) return *code == 0;
  shellHooks::prtMessage(caption + kColon + Module2::getRunResultMessage(*code));
  // Line 2 is skipped; the message lines run to the first empty line: the
  // notes of a success, or what a program that refused tells of why.
  for (size_t i = 2; i < lines->size(); ++i) {
    // With the lines "sampling,0", "x", "note", "", "more", only "note" is printed here.
    if ((*lines)[i].empty()) break;
    shellHooks::prtMessage((*lines)[i]);
  }
  return *code == 0;
}

}  // namespace initGS
