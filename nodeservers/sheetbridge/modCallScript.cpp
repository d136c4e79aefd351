#include "nodeservers/sheetbridge/modCallScript.h"

#include <utility>

#include "framework/DllCallRecord.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "platform/ProgramRun.h"
#include "platform/Paths.h"

namespace sheetbridge {

namespace modCallScript {

namespace {

// The runner's path and its arguments, every "\" as "/".
std::vector<std::string> kbxScriptArguments(const std::string& script, const std::string& cmdFolder,
                                            const std::string& rootFolder, int32_t memory) {
  // The runner of this platform's command folder has no ".exe".
  const std::string program =
      platform::toSlashPath(cmdFolder) + ((!cmdFolder.empty() && cmdFolder.back() == '/') ? "kbxScript" : "/kbxScript");
  return {program, platform::toSlashPath(rootFolder), platform::toSlashPath(script), std::to_string(memory)};
}

}  // namespace

std::string kbxScriptCommandLine(const std::string& script, const std::string& cmdFolder,
                                 const std::string& rootFolder, int32_t memory) {
  const auto argv = kbxScriptArguments(script, cmdFolder, rootFolder, memory);
  return "\"" + argv[0] + "\" \"" + argv[1] + "\" \"" + argv[2] + "\" " + argv[3];
}

void runKbxScript(const std::string& script, const std::string& cmdFolder, const std::string& rootFolder,
                  int32_t memory) {
  KbxScriptRun run;
  run.start(script, cmdFolder, rootFolder, memory);
  run.finish();
}

void KbxScriptRun::start(const std::string& script, const std::string& cmdFolder, const std::string& rootFolder,
                         int32_t memory) {
  finish();
  platform::process::StartOptions options;
  options.hidden = true;
  // The runner's own lines are of no use here; the callers test the files,
  // and a runner that failed is named in the message window.
  options.stdoutFile = "/dev/null";
  // The paths go as arguments: a quote in one cannot split it.
  const auto argv = kbxScriptArguments(script, cmdFolder, rootFolder, memory);
  program_ = argv[0];
  pid_ = platform::process::start(argv, options);
  started_ = true;
}

void KbxScriptRun::finish() {
  if (!std::exchange(started_, false)) return;
  platform::process::ProgramEnd end;
  end.program = program_;
  end.started = pid_ > 0;
  if (end.started) end.code = platform::process::wait(pid_);
  if (!end.ok()) prtMessage(platform::process::failureText(end));
}

}  // namespace modCallScript

namespace modOthers {

void runExprEval(int32_t nIn, int32_t nOut, const std::string& script, const std::string& names,
                 const std::vector<int32_t>& inHandles, std::vector<int32_t>& outHandles,
                 const std::string& caption) {
  DllCallRec rec;
  rec.funName = "exprEval";
  rec.dllPath = serverGlobals::systemCmd + "/Norvex.dll";
  rec.strArg1 = script;
  rec.strArg2 = names;
  rec.intLen = 1;
  // "failed" until the run's values come back (a run ending in an error gives none back)
  rec.intArgs = {1};
  rec.dblLen = 1;
  rec.dblArgs = {static_cast<double>(serverGlobals::maxWorkMemory)};
  rec.lngLen = static_cast<int16_t>(nIn + 2);
  rec.lngArgs = {nIn, nOut};
  for (int32_t i = 0; i < nIn; ++i) rec.lngArgs.push_back(i < static_cast<int32_t>(inHandles.size()) ? inHandles[i] : 0);
  if (runDll) runDll(rec, caption);
  if (!rec.intArgs.empty() && rec.intArgs[0] == 0) {
    if (outHandles.size() < static_cast<size_t>(nOut)) outHandles.resize(static_cast<size_t>(nOut));
    for (int32_t i = 0; i < nOut && i < static_cast<int32_t>(rec.lngArgs.size()); ++i) outHandles[i] = rec.lngArgs[i];
  }
}

}  // namespace modOthers
}  // namespace sheetbridge
