#include "dialogs/zelto/ZeltoModelCompiler.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "dialogs/zelto/ZeltoCommon.h"
#include "nodeservers/framework/gui/runExeForm.h"
#include "platform/Encoding.h"
#include "shell/Module1Util.h"
#include "shell/ShellHooks.h"
#include "shell/SystemPaths.h"

namespace ZeltoCommon {
namespace {

// The text inside double quotes of a shell line: the characters the shell
// still reads there are escaped, so a folder name stays a folder name.
std::string shellQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\' || c == '$' || c == '`') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

bool cleanModelCompiler() {
  // Each step goes on when the one before failed; only the run's end decides.
  const std::string script = Module1::makeUniqTempPath(initGS::systemTemp, "bat");
  const std::string lines = "cd " + shellQuoted(getInstallRootPath() + "/bin") + "\nsh mkzelto.bat -clean\n";
  if (!script.empty()) platform::writeFileBytes(script, lines);

  int16_t status = runExeForm::stat_Failed;
  int32_t exitStatus = 0;
  try {
    runExeForm form;
    status = form.runCommand("/bin/sh \"" + script + "\"", false, "", "", "", exitStatus);
  } catch (...) {
    status = runExeForm::stat_Failed;
  }
  if (status == runExeForm::stat_OK && exitStatus == 0) return true;

  std::error_code ec;
  if (!script.empty()) std::filesystem::remove(script, ec);
  shellHooks::prtMessage("mkzelto.bat -clean の実行に失敗しました。");
  return false;
}

}  // namespace ZeltoCommon
