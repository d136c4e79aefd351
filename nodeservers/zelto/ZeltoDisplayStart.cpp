/*
 * Shows a node's inputs as the sheets of one window. run turns data sheets into temporary text
 * files, builds three parallel lists in Sheets, may add the model's solution text, and hands the
 * lists to the window routine. The temporary files belong to RunScratchFiles until the window
 * opens and takes them over. openedWindow_ records that, and disconnect reads it to decide whether
 * the program may end.
 */
#include "nodeservers/zelto/ZeltoDisplayStart.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "framework/modOthers.h"
#include "nodeservers/zelto/ZeltoRunScratch.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "nodeservers/zelto/ZeltoWindows.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/automation/Server.h"
#include "system/Module1Util.h"
#include "platform/FileNames.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace ZeltoDisplay {
namespace {

// Empty parts are kept: "m.solfile.qdt" gives three parts, "a..b" gives "a", "" and "b", and a
// name without a dot comes back as its own single part.
std::vector<std::string> splitAtDots(const std::string& name) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t dot; (dot = name.find('.', at)) != std::string::npos; at = dot + 1) parts.push_back(name.substr(at, dot - at));
  parts.push_back(name.substr(at));
  return parts;
}

}  // namespace

clsStart::clsStart() : ZeltoResultNode("ZeltoDisplay", 1521) { serverGlobals::isStandAlone = true; }

void clsStart::disconnect() {
  // With a window open the program stays until the window closes.
  if (!openedWindow_) automation::endServer();
}

std::string clsStart::findInfoFiles(const std::string& path) {
  std::string found = path;
  std::optional<fs::file_time_type> latest;
  for (const std::string& name : zelto::infoFileMatches(path)) {
    std::error_code ec;
    const auto t = fs::last_write_time(name, ec);
    // A file whose time cannot be read is passed over, so it can never be chosen as the newest.
    if (!ec && (!latest || t > *latest)) {
      latest = t;
      found = name;
    }
  }
  return found;
}

bool clsStart::readInfoFile(const std::string& infoPath, const std::string& output) {
  if (!platform::fileExists(infoPath)) return false;
  const auto lines = platform::readTextLines(infoPath);
  if (!lines || lines->size() < 3) return true;
  std::time_t stamp = 0;
  if (!zelto::parseStamp((*lines)[1], stamp)) return true;
  // The third line only has to be a whole number. Its value is not used, since the end marker
  // decides where the copy stops.
  const std::string count = platform::trimSpace((*lines)[2]);
  char* end = nullptr;
  std::strtol(count.c_str(), &end, 10);
  if (count.empty() || *end != '\0') return true;
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out) return true;
  // Index 4 is the fifth line. Without the end marker the copy runs to the last line of the file.
  for (size_t i = 4; i < lines->size() && (*lines)[i] != "end of solfile.sol"; ++i) out << (*lines)[i] << "\r\n";
  return true;
}

bool clsStart::addSolutionSheet(Sheets& sheets, zelto::RunScratchFiles& scratch) const {
  const std::string first = inputFiles_.front();
  const fs::path p(platform::toSlashPath(first));
  const std::string info = findInfoFiles(p.parent_path().string() + "/" + p.stem().string() + ".ifo");
  if (!platform::fileExists(info)) return false;
  const std::string solution = Module1::makeUniqTempPath(serverGlobals::systemTemp, "nxt");
  std::error_code ec;
  // Clearing the path first makes the later existence test meaningful: the file is there only if
  // readInfoFile got as far as opening it.
  fs::remove(solution, ec);
  scratch.add(solution);
  const bool read = readInfoFile(info, solution);
  if (!read || !platform::fileExists(solution)) return false;
  sheets.paths.push_back(solution);
  sheets.names.emplace_back("solfile");
  sheets.protectedFlags.push_back(false);
  return true;
}

std::string clsStart::windowCaption() const {
  std::string caption = "結果表示";
  if (inputFiles_.empty()) return caption;
  // The node the first input comes from names its body file (a model node
  // its model) on the first line of its info file.
  const fs::path first(platform::toSlashPath(inputFiles_.front()));
  const std::string info =
      findInfoFiles(first.parent_path().string() + "/" + zelto::stemOf(first.string()) + ".ifo");
  const auto lines = platform::fileExists(info) ? platform::readTextLines(info) : std::nullopt;
  // A missing, empty or unreadable info file gives an empty body and so the plain caption. A body
  // of "/p/plan.sbm" gives the caption followed by " - plan".
  const std::string body = lines && !lines->empty() ? platform::trimSpace(lines->front()) : std::string();
  const std::string name = fs::path(platform::toSlashPath(body)).stem().string();
  return name.empty() ? caption : caption + " - " + name;
}

bool clsStart::run() {
  modOthers::readSysParameters();
  const size_t n = inputFiles_.size();
  Sheets sheets;
  // The text forms of the data sheets and the solution text are the
  // window's: it removes them when it closes; a run that opens none removes
  // them at its end.
  zelto::RunScratchFiles scratch;
  bool status = false;
  for (size_t i = 0; i < n; ++i) {
    std::string path = inputFiles_[i];
    bool temporary = false;
    if (inputNames_[i] == "status") status = true;
    if (platform::lowerExtension(path) == "qdt") {
      const std::string text = Module1::makeUniqTempPath(serverGlobals::systemTemp + "/Zelto", "csv");
      if (!nodeRunServerOrMessage()) return false;
      if (platform::fileExists(path)) {
        if (!zelto::writeQdtAsText(path, scratch.add(text), modOthers::formatNumber())) return false;
        path = text;
        temporary = true;
      } else {
        // A model's missing solution sheet: its text result of the same input number.
        const fs::path missing(platform::toSlashPath(path));
        // For "m.solfile.qdt" as the third input, i is 2 and the substitute is "m.3.txt" in the
        // same folder. Any other missing data sheet ends the run before a window opens.
        const auto parts = splitAtDots(missing.filename().string());
        if (parts.size() != 3 || parts[1] != "solfile" || parts[2] != "qdt") return false;
        const std::string substitute =
            missing.parent_path().string() + "/" + parts[0] + "." + std::to_string(i + 1) + ".txt";
        if (!platform::fileExists(substitute)) return false;
        path = substitute;
      }
    }
    sheets.paths.push_back(path);
    sheets.names.push_back(inputNames_[i]);
    // A text form made for this run is unprotected, while a file shown from its own path, the
    // substitute included, is protected.
    sheets.protectedFlags.push_back(!temporary);
  }
  // From here on a failing step is passed over.
  try {
    // The test of n comes first because front() must not be called on an empty list.
    if (n >= 1 && status && platform::fileExists(inputFiles_.front()) &&
        inputFiles_.front().find("qelNode") != std::string::npos)
      addSolutionSheet(sheets, scratch);
  } catch (...) {
    platform::logCaught("adding the solution sheet");
  }
  try {
    zelto::handSettingsToWorkbenchRoutines();
    auto& show = zelto::windows().showResultSheets;
    if (show && show(static_cast<int16_t>(sheets.paths.size()), sheets.paths, sheets.names, sheets.protectedFlags,
                     windowCaption())) {
      // Both steps depend on the window having opened. Otherwise scratch keeps the files and
      // removes them when run returns, and disconnect may still end the program.
      openedWindow_ = true;
      scratch.handOver();
    }
  } catch (...) {
    platform::logCaught("showing the result sheets");
  }
  return true;
}

}  // namespace ZeltoDisplay
