#include "commonui/sheet/SheetPages.h"

#include <filesystem>

#include "outside/sheettools/SheetTools.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/ProgramRun.h"
#include "platform/ScopeGuard.h"
#include "system/ShellHooks.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace sheetpages {
namespace {

using platform::removeQuietly;

// A command line longer than this (in bytes) hands its page files over in a
// list file: it stays within what every system's command line holds.
constexpr size_t kCommandLineBytes = 32000;

// Appends the page files to argv, or "@<list>" with the page files written
// into `list`, one a line, when the command line would grow too long.
void addPages(std::vector<std::string>& argv, const std::vector<std::string>& pages, const std::string& list) {
  size_t bytes = 0;
  for (const auto& arg : argv) bytes += arg.size() + 3;
  for (const auto& page : pages) bytes += page.size() + 3;
  if (bytes <= kCommandLineBytes) {
    argv.insert(argv.end(), pages.begin(), pages.end());
    return;
  }
  platform::writeTextLines(list, pages, "\n");
  argv.push_back("@" + list);
}

// Runs a helper over the pages; the list file, if it needed one, goes after
// the run.
void runOverPages(std::vector<std::string> argv, const std::vector<std::string>& pages) {
  const std::string list = Module2::getTempFileName();
  const auto removeList = platform::onScopeExit([&] { removeQuietly(list); });
  addPages(argv, pages, list);
  runProgram(argv);
}

}  // namespace

ProgramRunner& programRunner() {
  static ProgramRunner runner;
  return runner;
}

int runProgram(const std::vector<std::string>& argv, const platform::process::StartOptions& options) {
  if (auto& spy = programRunner()) return spy(argv, options);
  // A helper that fails leaves the pages as they were: the user is told which
  // one and how, in the message window.
  const auto end = platform::process::runToEnd(argv, options);
  if (!end.ok()) shellHooks::prtMessage(platform::process::failureText(end));
  if (!end.started || !end.code) return -1;
  return *end.code;
}

std::string commandPath(const std::string& program) { return initGS::systemCmd + "/" + program; }

std::string pageFile(const std::string& base, int32_t n) { return base + "." + std::to_string(n); }

std::vector<std::string> pageFiles(const std::string& base, int32_t count) {
  std::vector<std::string> files;
  for (int32_t n = 1; n <= count; ++n) files.push_back(pageFile(base, n));
  return files;
}

bool setHeader(const std::string& page, const std::vector<std::string>& names) {
  const auto file = platform::readFileBytes(page);
  if (!file) return false;
  // A byte-order mark the page begins with stays before the new header.
  const std::string_view bom = platform::utf8ByteOrderMark(*file);
  const std::string_view bytes = std::string_view(*file).substr(bom.size());
  platform::CsvReader reader(bytes);
  platform::CsvRecord header;
  reader.next(header);
  if (reader.ok() && header.fields == names) return true;  // the page's own bytes stay
  std::string text(bom);
  text += platform::csvRecordText(names);
  text += platform::csvLineEnd(bytes);
  text += bytes.substr(std::min(reader.offset(), bytes.size()));
  return platform::replaceFileBytes(page, text);
}

void deletePages(const std::string& base) {
  if (base.empty()) return;
  const fs::path b(base);
  const std::string prefix = b.filename().string() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(b.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) removeQuietly(it->path().string());
  }
}

void pageTable(const std::string& dataPath, const std::vector<std::string>& names, bool hasData, int32_t rowsPerPage,
               Paging& paging) {
  paging.base = Module2::getTempFileName();
  paging.rows.clear();
  if (!hasData) {
    const std::vector<std::string> emptyRow(std::max<size_t>(names.size(), 1));
    platform::writeTextLines(pageFile(paging.base, 1),
                             {platform::csvRecordText(names), platform::csvRecordText(emptyRow)});
    paging.rows.push_back(1);
  } else {
    const std::string par = initGS::systemTemp + "/qelSplitParTmp.txt";
    const std::string ans = initGS::systemTemp + "/qelSplitAnsTmp.txt";
    std::string resume = "0";
    while (resume != "-1") {
      const int32_t n = static_cast<int32_t>(paging.rows.size()) + 1;
      // Made anew, not truncated: a truncated file is written out at once.
      removeQuietly(par);
      platform::writeTextLines(par, {dataPath, std::to_string(rowsPerPage), resume, pageFile(paging.base, n)});
      removeQuietly(ans);
      // The runs after the first answer from the note the first left, each
      // a short start the window waits for: on the window's core.  The
      // first cuts every page on the cores.
      platform::process::StartOptions start;
      start.onStartersCore = n > 1;
      const int code = runProgram({commandPath("sheetCut"), par, "dumy", "dumy", ans}, start);
      // The answer: an unused item, the status, the resume position and
      // the lines written (header line included), by "," or line ends.
      std::vector<std::string> items;
      const auto answerLines = platform::readTextLines(ans);
      if (answerLines)
        for (const auto& line : *answerLines)
          for (auto& item : sheettools::splitCells(line)) items.push_back(platform::trimSpace(item));
      else if (code == 0)
        shellHooks::prtMessage(platform::process::missingResultText(commandPath("sheetCut"), ans));
      removeQuietly(ans);
      int64_t lines = 0;
      if (items.size() < 4 || items[1] != "0" || !sheettools::parseInteger(items[3], lines)) break;
      resume = items[2];
      paging.rows.push_back(static_cast<int32_t>(std::max<int64_t>(lines - 1, 0)));
    }
    removeQuietly(par);  // the cut's order: of no use after it
  }
  removeQuietly(paging.base);
}

// The helper's scratch file is a fresh temp name, deleted after the run.
void spliceColumn(const std::string& name, int32_t pos, const std::vector<std::string>& pages) {
  const std::string scratch = Module2::getTempFileName();
  const auto removeScratch = platform::onScopeExit([&] { removeQuietly(scratch); });
  runOverPages({commandPath("colSplice"), name, std::to_string(pos), scratch}, pages);
}

void dropColumns(int32_t first, int32_t end, const std::vector<std::string>& pages) {
  const std::string scratch = Module2::getTempFileName();
  const auto removeScratch = platform::onScopeExit([&] { removeQuietly(scratch); });
  runOverPages({commandPath("colDrop"), std::to_string(first), std::to_string(end), scratch}, pages);
}

void duplicate(const std::string& dest, const std::vector<std::string>& pages) {
  runOverPages({commandPath("fileDup"), dest}, pages);
}

}  // namespace sheetpages
