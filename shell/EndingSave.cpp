/*
 * Gathers the open projects whose changes are unsaved, saves them or names them as lost, and
 * carries the losses to the next start in a text file. Both collectors return the same kind of
 * line, so recordLostAtEnd can write them without knowing whether a save was tried.
 * tellWhatTheLastEndLost reads that file back, prints it and then removes it.
 */
#include "shell/EndingSave.h"

#include <cstdio>
#include <filesystem>

#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/FailureLog.h"
#include "platform/Paths.h"
#include "shell/MessageTap.h"
#include "system/FlowHost.h"
#include "system/FlowWindowCommands.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"

namespace shell {

std::string lostAtEndPath() { return initGS::systemUserRoot + "/LostAtEnd.txt"; }

namespace {

// The open projects (not modules) with unsaved changes.
std::vector<PrjFlow*> unsavedProjects(FlowWindowCommands& commands) {
  // The flows are gathered into a list first, so that no save runs while the open-project table is
  // being walked.
  std::vector<PrjFlow*> flows;
  for (PrjFlow* flow : Module1::getOpenPrjFlows())
    if (!commands.isModule(*flow) && commands.hasUnsavedChanges(*flow)) flows.push_back(flow);
  return flows;
}

std::string unsavedLine(PrjFlow& flow) {
  // Without a flow host the line is still made, with an empty name between the quotes.
  FlowHost* host = flowHost();
  const std::string name = host ? host->getProjectName(flow) : std::string();
  return "プロジェクト(\"" + name + "\")の変更は保存されていません。";
}

}  // namespace

std::vector<std::string> saveOpenProjectsAtEnd() {
  std::vector<std::string> lost;
  FlowWindowCommands* commands = flowWindowCommands();
  if (!commands) return lost;
  for (PrjFlow* flow : unsavedProjects(*commands)) {
    // What the save says goes to the message window as ever, and into the
    // record when the changes stay unsaved.
    std::string said;
    {
      // A fresh tap for each project keeps one project's messages out of another's line; its
      // destructor puts the former printer back at the end of this block.
      MessageTap tap;
      try {
        commands->doAutoSaveProject(*flow);
      } catch (...) {
        // One failed save must not keep the remaining projects from being saved, so the error is
        // logged and printed and the loop goes on. The tap is still alive, so the printed text
        // joins the project's line.
        platform::logCaught("saving a project at the end by a signal");
        shellHooks::prtMessage("自動保存に失敗しました: " + platform::caughtText());
      }
      for (const std::string& line : tap.lines())
        if (line.find("の自動保存を") == std::string::npos) said += (said.empty() ? "" : " ") + line;
    }
    // The project itself is asked again, since a save can fail without throwing.
    if (commands->hasUnsavedChanges(*flow)) lost.push_back(unsavedLine(*flow) + said);
  }
  return lost;
}

std::vector<std::string> unsavedProjectsAtEnd() {
  std::vector<std::string> lost;
  if (FlowWindowCommands* commands = flowWindowCommands())
    for (PrjFlow* flow : unsavedProjects(*commands)) lost.push_back(unsavedLine(*flow) + "自動保存はオフです。");
  return lost;
}

bool recordLostAtEnd(const std::string& signalName, const std::vector<std::string>& lost) {
  // With nothing lost, no file is written and a record already there stays as it is.
  if (lost.empty()) return true;
  std::vector<std::string> lines{"前回の終了（" + signalName + "）で失われたもの:"};
  lines.insert(lines.end(), lost.begin(), lost.end());
  if (platform::writeTextLines(lostAtEndPath(), lines)) return true;
  // Nowhere else to keep them: the program's error output says it.
  for (const std::string& line : lines) std::fprintf(stderr, "%s\n", line.c_str());
  return false;
}

void tellWhatTheLastEndLost() {
  const std::string path = lostAtEndPath();
  if (!platform::fileExists(path)) return;
  const auto lines = platform::readTextLines(path);
  if (!lines) {
    // An unreadable record is left in place, so the next start tries it again.
    shellHooks::prtMessage(platform::frameText<platform::Frame::EndingRecordNotRead>(path));
    return;
  }
  for (const std::string& line : *lines) shellHooks::prtMessage(line);
  std::error_code ec;
  // Removed only after its lines are shown; if that fails, they are shown again at the next start.
  std::filesystem::remove(path, ec);
  if (ec) shellHooks::prtMessage("前回の終了の記録(" + path + ")を消せません: " + ec.message());
}

}  // namespace shell
