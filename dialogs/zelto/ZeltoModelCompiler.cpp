/*
 * Runs the clean command through a temporary script and reduces a runner failure, an exception or
 * a nonzero exit code to one false answer.
 */
#include "dialogs/zelto/ZeltoModelCompiler.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "system/ZeltoCommon.h"
#include "framework/gui/runExeForm.h"
#include "platform/Encoding.h"
#include "platform/ProgramRun.h"
#include "system/Module1Util.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace ZeltoCommon {
bool cleanModelCompiler() {
  // Each step goes on when the one before failed; only the run's end decides.
  const std::string script = Module1::makeUniqTempPath(initGS::systemTemp, "bat");
  const std::string lines = "cd " + shellQuoted(getInstallRootPath() + "/bin") + "\nsh mkzelto.bat -clean\n";
  if (!script.empty()) platform::writeFileBytes(script, lines);

  int16_t status = runExeForm::stat_Failed;
  int32_t exitStatus = 0;
  try {
    runExeForm form;
    status = form.runCommand("/bin/sh " + platform::process::quoteArgument(script), false, "", "", "", exitStatus);
  } catch (...) {
    status = runExeForm::stat_Failed;
  }
  // Both tests are needed: status tells how the runner fared, exitStatus how the script ended,
  // which is the exit code of its last command, mkzelto.bat.
  if (status == runExeForm::stat_OK && exitStatus == 0) return true;

  // The error_code form keeps a failed delete from throwing, so the message below is still shown.
  std::error_code ec;
  if (!script.empty()) std::filesystem::remove(script, ec);
  shellHooks::prtMessage("mkzelto.bat -clean の実行に失敗しました。");
  return false;
}

}  // namespace ZeltoCommon
