/*
 * Decides once whether debug output is on, by looking for a marker folder, and then serves that
 * answer from file-level state. install() hands the two entry points to the hook tables, through
 * which other code reaches them.
 */
#include "system/DebugMode.h"

#include <filesystem>
#include <fstream>

#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "system/ShellHooks.h"
#include "system/StartUpHooks.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace modDebugProc {
namespace {
bool g_on = false;
std::string g_marker;
std::string g_dump;
}  // namespace

void initDebugMode() {
  g_marker = initGS::systemTemp + "/kbxTempDebugRuningFolder";
  g_dump = g_marker + "/dump_message.txt";
  // An empty systemTemp would make the marker a path at the root, so it counts as off.
  g_on = !initGS::systemTemp.empty() && platform::folderExists(g_marker);
}

bool debugModeOn() { return g_on; }

std::string dumpFilePath() { return g_dump; }

void writeDebugLine(const std::string& text) {
  if (!g_on) return;
  {
    std::ofstream out(g_dump, std::ios::binary | std::ios::app);
    out << text << "\r\n";
  }
  platform::msgBox("Debug: Internal Error! See 「" + g_dump + "」");
}

int listFiles(const std::string& folder, std::vector<std::string>& files) {
  std::vector<std::string> found;
  std::error_code ec;
  // A folder that cannot be opened gives an empty loop and the result 0.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::error_code ec2;
    if (!e.is_regular_file(ec2)) continue;
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;  // hidden
    found.push_back(platform::toSlashPath(e.path().string()));
  }
  if (found.empty()) return 0;
  files = std::move(found);
  return static_cast<int>(files.size());
}

void install() {
  startUpHooks::hooks().initDebugMode = initDebugMode;
  shellHooks::hooks().writeDebugLine = writeDebugLine;
}

}  // namespace modDebugProc
