#include "model/ProjectFilesCheck.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "model/ProjectFlow.h"
#include "model/ProjectFolder.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/LocalTime.h"
#include "platform/MsgBox.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace modDebugProc {
namespace {

// The size, after two blanks or the arrow, padded with blanks to the next
// multiple of 14 characters.
std::string sizeColumn(const std::string& head, const std::string& folder, const std::string& name) {
  std::error_code ec;
  const auto size = fs::file_size(folder + "/" + name, ec);
  std::string text = head + std::to_string(ec ? 0 : size);
  if (text.size() % 14 != 0) text.append(14 - text.size() % 14, ' ');
  return text + name;
}

// The key a node file is named for: the name without up to four extensions,
// after "qelNode"; -1 when it is not a number.
long keyOfNodeFile(const std::string& name) {
  std::string stem = name;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = stem.rfind('.');
    if (dot == std::string::npos) break;
    stem = stem.substr(0, dot);
  }
  const std::string digits = stem.substr(7);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(digits);
}

// The time stamp "yyyymmdd,hh:mm:ss".
std::string stamp() { return platform::localTimeText("%Y%m%d,%H:%M:%S"); }

// One folder's part of the report; false when a file of an unknown key
// stopped it.
bool checkFolder(std::ofstream& out, ProjectFlow& flow, const std::string& title, const std::string& folder) {
  const char* eol = "\r\n";
  qelProject* project = flow.getProject();
  const int nNode = project ? project->nNode() : 0;
  out << "===== Project Check Infomation =====" << eol;
  out << stamp() << eol;
  out << title << eol;
  out << "------  dir=" << folder << "-------" << eol;
  out << "nNode=" << nNode << eol;
  const std::vector<std::string> files = projectfolder::fileNames(folder);
  std::set<long> keys;
  for (int k = 1; k <= nNode; ++k) {
    qelNode* nd = project->getNode(k);
    if (!nd->isValid()) continue;
    keys.insert(nd->key());
    out << "Node=" << nd->key() << "," << nd->captionN() << eol;
    const std::string head = "qelNode" + std::to_string(nd->key()) + ".";
    for (const std::string& name : files)
      if (name.compare(0, head.size(), head) == 0) out << sizeColumn("  ", folder, name) << eol;
  }
  for (const std::string& name : files) {
    if (name.compare(0, 7, "qelNode") == 0) {
      if (!keys.count(keyOfNodeFile(name))) {
        out << "Error: " << name << "  Not Found!!!" << eol;
        return false;
      }
      continue;
    }
    out << sizeColumn("---> ", folder, name) << eol;
  }
  return true;
}

}  // namespace

void checkProjectFiles(ProjectFlow& flow, const std::string& title, bool withProjectFolder, bool append) {
  if (!debugModeOn()) return;
  try {
    std::ofstream out(dumpFilePath(), std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    if (!out) return;
    bool complete = checkFolder(out, flow, title, flow.getWorkPath());
    if (complete && withProjectFolder) complete = checkFolder(out, flow, title, flow.getPrjPath());
    if (!complete) {
      out.close();
      platform::msgBox("Error! see log file");
      return;
    }
    out << "  \r\n  \r\n";
  } catch (...) {
    platform::logCaught("writing the project files check");
  }
}

}  // namespace modDebugProc
