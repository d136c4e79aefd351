#include "execution/ScriptRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "execution/RunServices.h"
#include "framework/RunFailure.h"
#include "model/DataFormatLink.h"
#include "model/NodeServices.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "system/Module2.h"
#include "system/RunResult.h"
#include "system/SystemParameters.h"
#include "system/SystemPaths.h"

namespace execution::scriptRun {

namespace {

// Runs exprEval of the engine on a script file with no input sheet and one
// output, in a call record of lngLen handle slots; false when the library
// could not be run.  The answer code is in intArgs[0], the output handle in
// lngArgs[0].
bool callExprEval(DllCallRec& rec, const std::string& scriptFile, const std::string& extraText,
                  const std::string& caption, int32_t lngLen, int32_t outputs = 1,
                  const std::vector<int32_t>& inputs = {}, bool keepFailure = false) {
  rec = DllCallRec{};
  if (keepFailure) runFailure::keepNext();
  rec.funName = "exprEval";
  rec.dllPath = initGS::systemCmd + "/Norvex.so";
  rec.intLen = 1;
  rec.dblLen = 1;
  rec.lngLen = lngLen;
  // The answer code reads "failed" until the run's values come back: the
  // progress window gives none back from a run that ended in an error.
  rec.intArgs.assign(1, 1);
  // The data sheets' memory budget in bytes.
  rec.dblArgs.assign(1, static_cast<double>(Module1::maxWorkMemory) * 1024.0 * 1024.0);
  rec.lngArgs.assign(rec.lngLen, 0);
  rec.lngArgs[0] = static_cast<int32_t>(inputs.size());  // input sheets, then their handles
  rec.lngArgs[1] = outputs;
  for (size_t i = 0; i < inputs.size() && i + 2 < rec.lngArgs.size(); ++i) rec.lngArgs[i + 2] = inputs[i];
  rec.strArg1 = scriptFile;
  rec.strArg2 = extraText;
  return runServices().runDll(rec, caption);
}

bool succeeded(const DllCallRec& rec) { return !rec.intArgs.empty() && rec.intArgs[0] == 0; }

// The first line of the script's answer file ("" without one).
std::string firstAnswer(const std::string& scriptFile) {
  const auto lines = platform::readTextLines(scriptFile + ".ans");
  return lines && !lines->empty() ? lines->front() : std::string();
}

// A failed run prints the first line of the script's answer file.
void printAnswer(const std::string& scriptFile) {
  if (const std::string line = firstAnswer(scriptFile); !line.empty()) nodeservice::prtMessage(line);
}

void removeScript(const std::string& scriptFile) {
  std::error_code ec;
  std::filesystem::remove(scriptFile, ec);
  std::filesystem::remove(scriptFile + ".ans", ec);
}

// Without a progress window to run the library the engine counts as missing.
bool engineMissing(const std::string& caption) {
  if (runServices().runDll) return false;
  platform::writeTextLines(initGS::runResultFilePath(), {caption + ",9991"});
  return true;
}

}  // namespace

bool runExprEvalOnText(const std::string& text, const std::string& outputName, const std::string& caption,
                       std::string* answer, int* refused) {
  auto& services = runServices();
  if (services.runExprEvalOnText) return services.runExprEvalOnText(text, outputName, caption);
  if (engineMissing(caption)) return false;
  const std::string script = Module2::getTempFileName();
  // The text may name a data source and user: only this user reads it.
  int error = script.empty() ? ENOENT : ::chmod(script.c_str(), 0600) != 0 ? errno : 0;
  if (error == 0) error = platform::writeWholeFile(script, text);
  if (error != 0) {
    if (refused) *refused = error;
    else platform::logFailure(platform::writeFailureText(script, error));
    removeScript(script);
    return false;
  }
  DllCallRec rec;
  // A caller that takes the disk's refusal names its own file with it; the
  // run's failure text names the run's files.
  const bool ran = callExprEval(rec, script, outputName, caption, 12, 1, {}, refused != nullptr);
  const bool ok = ran && succeeded(rec);
  const runFailure::Kept failure = refused ? runFailure::takeKept() : runFailure::Kept{};
  if (!ok && failure.refusal != 0) {
    *refused = failure.refusal;
  } else if (!failure.text.empty()) {
    nodeservice::prtMessage(failure.text);
  }
  if (ok) {
    const auto& out = rec.lngArgs;
    if (!out.empty() && out[0] != 0) modTransDataFormat::deleteDataSheet(out[0]);
  } else if (refused && *refused != 0) {
    platform::logFailure("the script engine's run for " + caption + " met a full disk: " + failure.text);
  } else if (ran && answer) {
    *answer = firstAnswer(script);
  } else if (ran) {
    printAnswer(script);
  }
  removeScript(script);
  return ok;
}

std::string answerReason(std::string answer) {
  const std::string kind = "実行エラー: ", line = "行目: ";
  if (answer.rfind(kind, 0) == 0) answer.erase(0, kind.size());
  const size_t digits = answer.find_first_not_of("0123456789");
  if (digits > 0 && digits != std::string::npos && answer.compare(digits, line.size(), line) == 0)
    answer.erase(0, digits + line.size());
  return answer;
}

bool runExprEvalFile(const std::string& scriptFile, const std::string& extraText, const std::string& caption,
                     int32_t& outHandle) {
  if (engineMissing(caption)) return false;
  DllCallRec rec;
  const bool ran = callExprEval(rec, scriptFile, extraText, caption, 2);
  if (ran && succeeded(rec)) {
    const auto& out = rec.lngArgs;
    outHandle = out.empty() ? 0 : out[0];
    return true;
  }
  if (ran) printAnswer(scriptFile);
  removeScript(scriptFile);
  return false;
}

namespace {

// The run of runExprEvalOutputs and runExprEvalOnSheets: the output handles
// on success, the answer file's first line printed on failure.  The answer
// file is removed; the script file stays.
bool runOnInputs(const std::string& scriptFile, const std::string& names, const std::string& caption,
                 const std::vector<int32_t>& inputs, int32_t outputs, std::vector<int32_t>& handles,
                 int* refused = nullptr) {
  handles.clear();
  if (engineMissing(caption)) return false;
  const int32_t slots = std::max<int32_t>(12, static_cast<int32_t>(inputs.size()) + outputs + 2);
  DllCallRec rec;
  const bool ran = callExprEval(rec, scriptFile, names, caption, slots, outputs, inputs, refused != nullptr);
  const bool ok = ran && succeeded(rec);
  const runFailure::Kept failure = refused ? runFailure::takeKept() : runFailure::Kept{};
  if (!ok && failure.refusal != 0) {
    *refused = failure.refusal;
    platform::logFailure("the script engine's run for " + caption + " met a full disk: " + failure.text);
  } else if (!failure.text.empty()) {
    nodeservice::prtMessage(failure.text);
  }
  if (ok) {
    const auto& out = rec.lngArgs;
    for (int32_t j = 0; j < outputs; ++j) handles.push_back(j < static_cast<int32_t>(out.size()) ? out[j] : 0);
  } else if (ran && !(refused && *refused != 0)) {
    // A refused write is the caller's to tell, with its own file.
    printAnswer(scriptFile);
  }
  std::error_code ec;
  std::filesystem::remove(scriptFile + ".ans", ec);
  return ok;
}

}  // namespace

bool runExprEvalOutputs(const std::string& scriptFile, const std::string& names, const std::string& caption,
                        std::vector<int32_t>& handles, int* refused) {
  handles.clear();
  if (refused) *refused = 0;
  if (engineMissing(caption)) return false;
  const int32_t outputs = static_cast<int32_t>(std::count(names.begin(), names.end(), ',')) + 1;
  const bool ok = runOnInputs(scriptFile, names, caption, {}, outputs, handles, refused);
  removeScript(scriptFile);
  return ok;
}

bool runExprEvalOnSheets(const std::string& scriptFile, const std::string& names, const std::string& caption,
                         const std::vector<int32_t>& inputs, int32_t outputs, std::vector<int32_t>& handles) {
  return runOnInputs(scriptFile, names, caption, inputs, outputs, handles);
}

}  // namespace execution::scriptRun
