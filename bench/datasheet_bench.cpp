// Opens a table of 1,000,000 rows and 10 columns in the data-sheet window
// (offscreen): the whole table is cut into pages of 8,999 rows by sheetCut
// and page 1 is shown; then switches pages (the grid written back into its
// page file, the next page read and shown).
//
// The opening runs the command-folder program sheetCut once for every page
// and waits for each run before the next (112 program starts), writes a
// parameter file and reads an answer file for each run, and shows page 1 in
// the grid: the window's prescribed way of working, which no other program
// shares, so the whole opening is a limit (datasheet-paging), `split -l 8999`
// of the same file printed beside it.  The cutting, the job split does, is
// timed as the user waits for it: sheetCut's runs as the window makes them
// (the runs after the first started on the window's core), each from its
// start to its end, added up (datasheet-cutting), against split started
// without a shell; the table on the disk before the first opening, both
// warmed up by one untimed run; judged on the medians of the five turns
// each, the bests
// printed beside, less than 10 % ahead of split fails the run.  The first
// run (which cuts every page) and the others (which answer from its note)
// are printed beside the whole, each part timed run by run, and so are the
// same number of bare starts of sheetCut (each run ending at once), the
// process starts the window's way of working holds.  No figure is a
// difference of two times.
// A page switch (datasheet-page-switch) is a limit: the grid written back
// into its page file and the next page read and shown in the window's grid,
// a step inside the running window that no other program makes; `cat` of
// split's piece of the same rows into a file and the write-back alone print
// beside it.  The openings and split: five runs each, in turns; cat: best of
// three; the switch and its write-back: best of ten each.
// The values are checked: the page files hold the table's rows in order,
// split's pieces hold the whole file, and the grid shows the rows of its
// page; a difference fails the run.
#include <QApplication>

#include <fcntl.h>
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

#include "bench/Samples.h"
#include "bench/ScratchFolder.h"
#include "commonui/sheet/DataSheet.h"
#include "commonui/sheet/SheetPages.h"
#include "platform/qt/FlexGrid.h"
#include "platform/FileWrite.h"
#include "platform/MsgBox.h"
#include "platform/ProgramRun.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 1000000;
constexpr int kCols = 10;
constexpr int kTurns = 5;  // openings and split runs, in turns
// The cutting must be ahead of split by this share.
constexpr double kMargin = 0.10;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The seconds of a program run to its end, started without a shell (its
// standard output to `output` when given); a failure is told.
double timeProgram(const std::vector<std::string>& argv, const std::string& output = "") {
  platform::process::StartOptions options;
  options.stdoutFile = output;
  const auto t = Clock::now();
  const auto end = platform::process::runToEnd(argv, options);
  const double taken = seconds(t);
  if (!end.ok()) std::fprintf(stderr, "%s\n", platform::process::failureText(end).c_str());
  return taken;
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
  // On the disk before it is opened, as a user's table is: its write-back
  // falls in no turn.
  {
    const int fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || platform::syncDescriptor(fd) != 0) {
      std::fprintf(stderr, "the table %s cannot be written out\n", table.c_str());
      if (fd >= 0) ::close(fd);
      return 1;
    }
    ::close(fd);
  }
  std::printf("table: %d rows x %d columns, %.1f MB\n", kRows, kCols, fs::file_size(table) / 1e6);

  platform::ScriptedMsgBox boxes;
  // The cutting as the user waits for it: each of the window's sheetCut
  // runs from its start to its end, added up.  The openings and split run
  // in turns.
  // The first run of an opening cuts every page; the others answer from its
  // note: each run is timed on its own, and the two parts are printed
  // beside the whole.
  double runs = 0, firstRun = 0;
  int runCount = 0;
  sheetpages::programRunner() = [&](const std::vector<std::string>& argv,
                                    const platform::process::StartOptions& options) {
    const auto before = Clock::now();
    const auto end = platform::process::runToEnd(argv, options);
    const double took = seconds(before);
    runs += took;
    if (runCount++ == 0) firstRun = took;
    return end.started && end.code ? *end.code : -1;
  };
  DataSheet* window = nullptr;
  std::vector<double> openings, cuttings, splits, firsts, laters;
  auto t = Clock::now();
  const std::vector<std::string> splitProgram = {"split", "-l", "8999", table, (work / "split" / "x").string()};
  // Both warmed up by one untimed run: the programs loaded and the table read
  // once before any turn.
  window = new DataSheet;
  window->loadObject(1, {table}, {"big"}, {true});
  timeProgram(splitProgram);
  for (int turn = 0; turn < kTurns; ++turn) {
    delete window;
    window = new DataSheet;
    runs = firstRun = 0;
    runCount = 0;
    t = Clock::now();
    window->loadObject(1, {table}, {"big"}, {true});
    openings.push_back(seconds(t));
    cuttings.push_back(runs);
    firsts.push_back(firstRun);
    laters.push_back(runs - firstRun);
    std::printf("opening %d: the %d runs of sheetCut %.3f s (the first, cutting every page, %.3f s; the %d others, "
                "answering from its note, %.3f s), the whole opening %.3f s\n",
                turn + 1, runCount, runs, firstRun, runCount - 1, runs - firstRun, openings.back());
    // Split makes its pieces anew, as the window's pages are new files at
    // every opening: a piece truncated over the last turn's would have the
    // file system write it out at once.
    fs::remove_all(work / "split");
    fs::create_directories(work / "split");
    splits.push_back(timeProgram(splitProgram));
  }
  sheetpages::programRunner() = nullptr;
  // The starts alone: sheetCut started as often and on the same cores as in
  // an opening, each run ending at once (without its arguments it does
  // nothing), so the process starts the window's way of working prescribes
  // are printed beside the cutting, measured, not subtracted.
  std::vector<double> bareStarts;
  for (int turn = 0; turn < kTurns; ++turn) {
    double took = 0;
    for (int n = 1; n <= window->pageCount(); ++n) {
      platform::process::StartOptions start;
      start.onStartersCore = n > 1;
      const auto before = Clock::now();
      const auto end = platform::process::runToEnd({sheetpages::commandPath("sheetCut")}, start);
      took += seconds(before);
      if (!end.started) return std::printf("sheetCut does not start\n"), 1;
    }
    bareStarts.push_back(took);
  }
  std::printf("the %d starts alone: sheetCut started as in an opening, each run ending at once: %.3f s (median of "
              "%d), best %.3f s\n",
              window->pageCount(), benchrun::median(bareStarts), kTurns, benchrun::best(bareStarts));
  const double paging = benchrun::best(openings), cutting = benchrun::best(cuttings), split = benchrun::best(splits);
  std::printf("paging: %d pages in %.3f s (median %.3f s); sheetCut's runs %.3f s (median %.3f s); split -l 8999: "
              "%.3f s (median %.3f s); best of %d each, in turns\n",
              window->pageCount(), paging, benchrun::median(openings), cutting, benchrun::median(cuttings), split,
              benchrun::median(splits), kTurns);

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

  // Best of the switches, as cat's figure is the best of its runs.
  const int switches = 10;
  double perSwitch = 1e30;
  for (int i = 0; i < switches; ++i) {
    t = Clock::now();
    window->selectPage(i % 2 == 0 ? 50 + i : 100 - i);
    perSwitch = std::min(perSwitch, seconds(t));
  }
  // The last page shown (page 91) against its rows of the table.
  if (same) same = gridShows(*window->grid(), lines, size_t(90) * 8999, why);
  // A page of lines read from split's 51st piece ("xby"), written to a file;
  // split cut the file with its header line, so the piece starts one row
  // before the window's page 51.
  const std::string piece = (work / "split" / "xby").string();
  double catPiece = 1e30;
  for (int i = 0; i < 3; ++i) catPiece = std::min(catPiece, timeProgram({"cat", piece}, (work / "piece.csv").string()));
  if (same && fileText(piece) != fileText(work / "piece.csv")) same = false, why = "cat did not copy split's piece";
  if (same) {
    std::istringstream in(fileText(piece));
    std::string first;
    std::getline(in, first);
    if (first.substr(0, first.size() - 1) != lines[size_t(50) * 8999 - 1]) same = false, why = "split's 51st piece";
  }
  // The write-back a switch makes, into a scratch file: the same routine
  // on the same grid.
  const std::string scratch = (work / "writeback.csv").string();
  double writeBack = 1e30;
  for (int i = 0; i < switches; ++i) {
    t = Clock::now();
    window->saveFile(scratch);
    writeBack = std::min(writeBack, seconds(t));
  }
  std::printf("page switch: %.3f s (best of %d switches), the write-back %.3f s (best of as many); cat of split's "
              "piece of one page: %.3f s\n",
              perSwitch, switches, writeBack, catPiece);

  delete window;
  fs::remove_all(work);
  if (!same) return std::printf("the window's pages differ from the table: %s\n", why.c_str()), 1;
  std::printf("every page and the grids shown hold the table's rows\n");
  // Judged on the medians: split's runs spread widely with the disk's
  // writing of the last turn's pieces, and one lucky run is not the user's.
  const double cuttingMedian = benchrun::median(cuttings), splitMedian = benchrun::median(splits);
  std::printf("BENCH datasheet-cutting %.3f s vs split %.3f s (the cutting as the user waits for it: sheetCut's %d "
              "runs as the window makes them, starts included, against `split -l 8999` on one thread, started "
              "without a shell, its start in its timer; the table on the disk, both warmed up by one untimed run; "
              "medians of %d turns each, in turns, judged on them, the "
              "bests %.3f s and %.3f s; of ours' runs, medians: the first, finding and writing every page on the "
              "cores, at most eight, %.3f s, the %d others, each started on the window's core to answer from its "
              "note, %.3f s; the %d starts alone, each run ending at once, %.3f s; ahead by at least 10 %%)\n",
              cuttingMedian, splitMedian, wantPages, kTurns, cutting, split, benchrun::median(firsts), wantPages - 1,
              benchrun::median(laters), wantPages, benchrun::median(bareStarts));
  std::printf("BENCH datasheet-paging %.3f s vs split %.3f s (limit: the window's prescribed opening, %d sheetCut "
              "runs and their files, page 1 shown; median %.3f s)\n",
              paging, split, wantPages, benchrun::median(openings));
  std::printf("BENCH datasheet-page-switch %.3f s vs cat-split-piece %.3f s (limit: the grid written back, %.3f s "
              "of it, and the next page read and shown in the running window; cat only copies split's piece)\n",
              perSwitch, catPiece, writeBack);
  if (cuttingMedian > (1 - kMargin) * splitMedian)
    return std::printf("behind: the cutting is not 10 %% ahead of split on the medians\n"), 1;
  return 0;
}
