#include "execution/ScriptRun.h"

#include <filesystem>

#include "execution/RunServices.h"
#include "model/DataFormatLink.h"
#include "model/NodeServices.h"
#include "platform/Encoding.h"
#include "shell/Module2.h"
#include "shell/SystemParameters.h"
#include "shell/SystemPaths.h"

namespace execution::scriptRun {

bool runExprEvalOnText(const std::string& text, const std::string& outputName, const std::string& caption) {
  auto& services = runServices();
  if (services.runExprEvalOnText) return services.runExprEvalOnText(text, outputName, caption);
  if (!services.runDll) {
    platform::writeTextLines(initGS::systemTemp + "/runDllResult.txt", {caption + ",9991"});
    return false;
  }
  const std::string script = Module2::getTempFileName();
  if (script.empty() || !platform::writeFileBytes(script, text)) return false;

  DllCallRec& rec = DllCallRecord;  // the program's one call record
  rec = DllCallRec{};
  rec.funName = "exprEval";
  rec.dllPath = initGS::systemCmd + "/Norvex.so";
  rec.intLen = 1;
  rec.dblLen = 1;
  rec.lngLen = 12;
  rec.intArgs.assign(1, 0);
  // The data sheets' memory budget in bytes.
  rec.dblArgs.assign(1, static_cast<double>(Module1::maxWorkMemory) * 1024.0 * 1024.0);
  rec.lngArgs.assign(rec.lngLen, 0);
  rec.lngArgs[0] = 0;  // input sheets
  rec.lngArgs[1] = 1;  // outputs
  rec.strArg1 = script;
  rec.strArg2 = outputName;
  const bool ran = services.runDll(rec, caption);
  const bool ok = ran && !rec.intArgs.empty() && rec.intArgs[0] == 0;
  if (ok) {
    if (!rec.lngArgs.empty() && rec.lngArgs[0] != 0) modTransDataFormat::deleteDataSheet(rec.lngArgs[0]);
  } else if (ran) {
    const auto lines = platform::readTextLines(script + ".ans");
    if (lines && !lines->empty()) nodeservice::prtMessage(lines->front());
  }
  std::error_code ec;
  std::filesystem::remove(script, ec);
  std::filesystem::remove(script + ".ans", ec);
  return ok;
}

bool runExprEvalFile(const std::string& scriptFile, const std::string& extraText, const std::string& caption,
                     int32_t& outHandle) {
  auto& services = runServices();
  if (!services.runDll) {
    platform::writeTextLines(initGS::systemTemp + "/runDllResult.txt", {caption + ",9991"});
    return false;
  }
  DllCallRec& rec = DllCallRecord;  // the program's one call record
  rec = DllCallRec{};
  rec.funName = "exprEval";
  rec.dllPath = initGS::systemCmd + "/Norvex.so";
  rec.intLen = 1;
  rec.dblLen = 1;
  rec.lngLen = 2;  // no input sheets, one output
  rec.intArgs.assign(1, 0);
  rec.dblArgs.assign(1, static_cast<double>(Module1::maxWorkMemory) * 1024.0 * 1024.0);
  rec.lngArgs = {0, 1};
  rec.strArg1 = scriptFile;
  rec.strArg2 = extraText;
  const bool ran = services.runDll(rec, caption);
  if (ran && !rec.intArgs.empty() && rec.intArgs[0] == 0) {
    outHandle = rec.lngArgs.empty() ? 0 : rec.lngArgs[0];
    return true;
  }
  if (ran) {
    const auto lines = platform::readTextLines(scriptFile + ".ans");
    if (lines && !lines->empty()) nodeservice::prtMessage(lines->front());
  }
  std::error_code ec;
  std::filesystem::remove(scriptFile, ec);
  std::filesystem::remove(scriptFile + ".ans", ec);
  return false;
}

}  // namespace execution::scriptRun
