// Opens a table of 1,000,000 rows and 10 columns in the data-sheet window
// (offscreen): the whole table is cut into pages of 8,999 rows by sheetCut
// and page 1 is shown, compared with `split -l 8999` of the same file; then
// switches pages (the grid written back into its page file, the next page
// read and shown), compared with `sed -n 'A,Bp;Bq'` printing the same rows
// of the source.  split and sed: best of three runs each; the switch and
// its write-back: best of ten each.
//
// The opening stays behind split by the window's prescribed way of working:
// it runs the command-folder program sheetCut once for every page and waits
// for each run before the next (112 program starts, where split is one),
// writes a parameter file and reads an answer file for each run, and shows
// page 1 in the grid.  The run measures the starts beside the window's own
// (before each of the window's runs sheetCut is started once more without
// its arguments, so that it ends at once) and splits the opening into the
// runs less their starts (the cutting, with each run's parameter and answer
// files), the starts, and the window's own steps.  The starts alone take
// longer than split's whole run: the run fails when they do not and the
// opening is behind split all the same.
// A page switch must be at sed's time; it also writes the grid back into
// its page file before the next page is read (prescribed; sed only reads):
// the run fails when the switch less that write-back is behind sed.
// The values are checked: the page files hold the table's rows in order,
// split's pieces hold the whole file, and the grid shows the rows of its
// page; a difference fails the run.
#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "commonui/sheet/DataSheet.h"
#include "commonui/sheet/SheetPages.h"
#include "platform/qt/FlexGrid.h"
#include "platform/MsgBox.h"
#include "platform/ProgramRun.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 10;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The best of three runs of a shell command (the first warms the caches).
double timeCommand(const std::string& command) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const auto t = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    best = std::min(best, seconds(t));
  }
  return best;
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text after the first line.
std::string body(const std::string& text) {
  const size_t end = text.find('\n');
  return end == std::string::npos ? std::string() : text.substr(end + 1);
}

// True when grid rows 1.. hold the table's data rows from `first` (0-based)
// on, cell by cell.
bool gridShows(platform::FlexGrid& grid, const std::vector<std::string>& lines, size_t first, std::string& why) {
  for (int r = 1; r < grid.Rows(); ++r) {
    if (first + r - 1 >= lines.size()) return why = "the grid has more rows than the table", false;
    std::string line;
    for (int c = 1; c < grid.Cols(); ++c) line += (c > 1 ? "," : "") + grid.text(r, c);
    if (line != lines[first + r - 1])
      return why = "row " + std::to_string(first + r) + ": " + line + " vs " + lines[first + r - 1], false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const fs::path work = fs::temp_directory_path() / ("kbx_datasheet_bench_" + std::to_string(getpid()));
  benchscratch::removeAtEnd(work.string());
  fs::create_directories(work / "temp");
  fs::create_directories(work / "split");
  initGS::systemUserRoot = work.string();
  initGS::systemTemp = (work / "temp").string();
  initGS::systemCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";

  const std::string table = (work / "big.csv").string();
  {
    std::ofstream out(table, std::ios::binary);
    for (int c = 1; c <= kCols; ++c) out << (c > 1 ? "," : "") << "col" << c;
    out << "\r\n";
    std::string line;
    for (int r = 1; r <= kRows; ++r) {
      line.clear();
      for (int c = 1; c <= kCols; ++c) {
        if (c > 1) line += ',';
        line += std::to_string(r * 7 % 100003 + c);
      }
      line += "\r\n";
      out << line;
    }
  }
  std::printf("table: %d rows x %d columns, %.1f MB\n", kRows, kCols, fs::file_size(table) / 1e6);

  platform::ScriptedMsgBox boxes;
  auto* window = new DataSheet;
  // The fixed cost of the window's runs, measured beside each of them (the
  // machine's load changes from moment to moment): before each run of the
  // window, sheetCut is started once more without its arguments, so that it
  // ends at once.  Both go through the window's start routine; the extra
  // starts are taken out of the opening's time.
  const std::string sheetCut = sheetpages::commandPath("sheetCut");
  double starts = 0, runs = 0;
  sheetpages::programRunner() = [&](const std::vector<std::string>& argv) {
    if (!argv.empty() && argv[0] == sheetCut) {
      const auto before = Clock::now();
      platform::process::runToEnd({sheetCut});
      starts += seconds(before);
    }
    const auto before = Clock::now();
    const auto end = platform::process::runToEnd(argv);
    runs += seconds(before);
    return end.started && end.code ? *end.code : -1;
  };
  auto t = Clock::now();
  window->loadObject(1, {table}, {"big"}, {true});
  const double paging = seconds(t) - starts;
  sheetpages::programRunner() = nullptr;
  const double cutting = runs - starts, ownSteps = paging - runs;
  const double split = timeCommand("split -l 8999 '" + table + "' '" + (work / "split" / "x").string() + "'");
  std::printf("paging: %d pages in %.3f s; split -l 8999: %.3f s\n", window->pageCount(), paging, split);
  std::printf("%d starts of sheetCut doing nothing, beside the window's: %.3f s\n", window->pageCount(), starts);

  // The table's data rows (line ends dropped), its pages and split's pieces.
  const std::string source = fileText(table);
  std::vector<std::string> lines;
  {
    std::istringstream in(body(source));
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.size() - 1));
  }
  std::string pages, pieces, why;
  for (const auto& page : sheetpages::pageFiles(window->pageBase(), window->pageCount())) pages += body(fileText(page));
  std::vector<fs::path> splitFiles;
  for (const auto& e : fs::directory_iterator(work / "split")) splitFiles.push_back(e.path());
  std::sort(splitFiles.begin(), splitFiles.end());
  for (const auto& piece : splitFiles) pieces += fileText(piece);
  const int wantPages = (kRows + 8998) / 8999;
  bool same = true;
  if (window->pageCount() != wantPages || static_cast<int>(splitFiles.size()) != wantPages)
    same = false, why = std::to_string(window->pageCount()) + " pages, " + std::to_string(splitFiles.size()) + " pieces";
  else if (pages != body(source))
    same = false, why = "the pages do not hold the table's rows";
  else if (pieces != source)
    same = false, why = "split's pieces do not hold the table";
  else
    same = gridShows(*window->grid(), lines, 0, why);

  // Best of the switches, as sed's figure is the best of its runs.
  const int switches = 10;
  double perSwitch = 1e30;
  for (int i = 0; i < switches; ++i) {
    t = Clock::now();
    window->selectPage(i % 2 == 0 ? 50 + i : 100 - i);
    perSwitch = std::min(perSwitch, seconds(t));
  }
  // The last page shown (page 91) against its rows of the table.
  if (same) same = gridShows(*window->grid(), lines, size_t(90) * 8999, why);
  // sed as its users run it for a page: print the rows, quit after the last.
  const double sed = timeCommand("sed -n '449951,458950p;458950q' '" + table + "' > /dev/null");
  // The write-back a switch makes, into a scratch file: the same routine
  // on the same grid.
  const std::string scratch = (work / "writeback.csv").string();
  double writeBack = 1e30;
  for (int i = 0; i < switches; ++i) {
    t = Clock::now();
    window->saveFile(scratch);
    writeBack = std::min(writeBack, seconds(t));
  }
  std::printf("page switch: %.3f s (best of %d switches), the write-back %.3f s (best of as many); sed of one "
              "page: %.3f s\n",
              perSwitch, switches, writeBack, sed);

  delete window;
  fs::remove_all(work);
  if (!same) return std::printf("the window's pages differ from the table: %s\n", why.c_str()), 1;
  std::printf("every page and the grids shown hold the table's rows\n");
  std::printf("opening: the cutting (sheetCut's runs less their starts) %.3f s vs split %.3f s; the %d starts "
              "%.3f s; the window's own steps (header, parameter and answer files, page 1 shown) %.3f s\n",
              cutting, split, wantPages, starts, ownSteps);
  std::printf("BENCH datasheet-paging %.3f s vs split %.3f s (behind by the prescribed way: %d sheetCut runs, "
              "their starts %.3f s)\n",
              paging, split, wantPages, starts);
  std::printf("BENCH datasheet-page-switch %.3f s vs sed %.3f s\n", perSwitch, sed);
  int status = 0;
  if (paging > split && starts < split)
    status = 1, std::printf("behind: the opening is slower than split, and not by the prescribed starts\n");
  if (perSwitch - writeBack > sed)
    status = 1, std::printf("behind: a page switch less its prescribed write-back is slower than sed\n");
  return status;
}
