#include "outside/norvex/Engine.h"

#include <cstdio>
#include <climits>
#include <filesystem>
#include <memory>

#include "outside/norvex/Interpreter.h"
#include "outside/norvex/Parser.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace norvex {

namespace {

constexpr int64_t kDefaultBudget = 100000000;

std::vector<std::string> splitExportNames(const char* names) {
  std::vector<std::string> out;
  std::string s = names ? names : "";
  if (s.empty()) return out;
  size_t pos = 0;
  while (true) {
    size_t comma = s.find(',', pos);
    out.push_back(platform::trimSpace(s.substr(pos, comma - pos)));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return out;
}

// "構文エラー: 3行目: ..." from a fault whose text begins with its kind.
std::string messageOf(const ScriptError& e) {
  std::string what = e.what();
  std::string line = std::to_string(e.line()) + "行目: ";
  size_t colon = what.find(": ");
  if (colon == std::string::npos) return line + what;
  return what.substr(0, colon + 2) + line + what.substr(colon + 2);
}

// The messages, one a line, in "<script>.ans"; a file that cannot be written
// is logged (the flag already tells the caller that the run failed).
void writeAnswer(const std::string& scriptPath, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  const std::string answer = scriptPath + ".ans";
  if (const int error = platform::replaceWholeFile(answer, text))
    platform::logFailure(platform::writeFailureText(answer, error));
}

}  // namespace

std::vector<std::string> checkScriptText(const std::string& text) {
  try {
    parseScript(text);
    return {};
  } catch (const ScriptError& e) {
    return {messageOf(e)};
  }
}

void exprParse(int16_t* flag, double*, intptr_t*, const char* scriptPath, const char*,
               dslib::KbxRunStatus*) {
  std::string path = scriptPath ? scriptPath : "";
  std::filesystem::remove(path + ".ans");
  auto text = platform::readFileBytes(path);
  std::vector<std::string> errors =
      text ? checkScriptText(platform::decodeText(*text))
           : std::vector<std::string>{"スクリプトファイル(" + path + ")を読み込めません"};
  if (flag) *flag = errors.empty() ? 0 : 1;
  if (!errors.empty()) writeAnswer(path, errors);
}

void exprEval(int16_t* flag, double* dbl, intptr_t* argv, const char* scriptPath, const char* names,
              dslib::KbxRunStatus* status) {
  const std::string path = scriptPath ? scriptPath : "";
  std::filesystem::remove(path + ".ans");
  const int nIn = argv ? int(argv[0]) : 0;
  const int nOut = argv ? int(argv[1]) : 0;
  int64_t budget = dbl && *dbl > 0 ? int64_t(*dbl) : kDefaultBudget;
  std::vector<std::unique_ptr<dslib::DataSheet>> outputs;
  std::vector<std::string> errors;
  try {
    std::vector<std::string> list = splitExportNames(names);
    if (int(list.size()) != nIn + nOut)
      throw ScriptError(0, "実行エラー: 変数名の数(" + std::to_string(list.size()) + ")が入出力の数(" +
                               std::to_string(nIn + nOut) + ")と一致しません");
    auto bytes = platform::readFileBytes(path);
    if (!bytes) throw ScriptError(0, "実行エラー: スクリプトファイル(" + path + ")を読み込めません");
    const std::string text = platform::decodeText(*bytes);
    Program program = parseScript(text);
    Interpreter interp(budget, status);
    for (int i = 0; i < nIn; ++i) {
      // The routine's process gets a sheet as its address, which no 32-bit
      // value is: such a value is a count or a handle no sheet was made for
      // (the data store did not hold it), never a sheet to read.
      const intptr_t slot = argv[2 + i];
      auto* sheet = slot >= INT32_MIN && slot <= INT32_MAX ? nullptr : reinterpret_cast<dslib::DataSheet*>(slot);
      if (!sheet) throw ScriptError(0, "実行エラー: 入力(" + list[i] + ")のデータシートがありません");
      sheet->reopen();
      auto ref = std::make_shared<SheetRef>();
      ref->sheet = sheet;  // the caller's sheet: read, never freed here
      interp.bind(list[i], Table::fromSheet(ref));
    }
    interp.run(program, text, path);
    for (int j = 0; j < nOut; ++j) {
      const std::string& name = list[nIn + j];
      if (!interp.has(name))
        throw ScriptError(0, "実行エラー: 出力変数(" + name + ")が作成されていません");
      Table t = interp.take(name);
      outputs.push_back(releaseSheet(t, budget));
    }
  } catch (const ScriptError& e) {
    errors.push_back(e.line() > 0 ? messageOf(e) : e.what());
  } catch (const std::exception& e) {
    errors.push_back(std::string("実行エラー: ") + e.what());
  }
  // The input slots are cleared (the sheets stay the caller's), so that no
  // caller takes an input left there for a result.
  for (int i = 0; i < nIn && argv; ++i) argv[2 + i] = 0;
  for (int j = 0; j < nOut && argv; ++j)
    argv[j] = errors.empty() ? reinterpret_cast<intptr_t>(outputs[j].release()) : 0;
  if (flag) *flag = errors.empty() ? 0 : 1;
  if (!errors.empty()) writeAnswer(path, errors);
  if (status) status->set_result(errors.empty() ? dslib::kResultSuccess : dslib::kResultForcedEnd);
}

}  // namespace norvex
