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
// of the same file printed beside it.  Its ceiling: the 111 runs after the
// first, which answer from the first's note, each timed from its start to
// its end and added up, within 1.25 times the same 111 runs of a minimal
// program started the same way (bench/sheetcut_floor.cpp: the same start,
// the parameter file read, a fixed answer written), measured in the same
// turns; over it the program fails.
// The cutting, the job split does, is ours' cutting run itself: the first
// sheetCut run of an opening, which finds and writes every page, from its
// start to its end (datasheet-cutting), against split started without a
// shell; the table on the disk before the first opening, both warmed up by
// one untimed run; judged on the medians of the five turns each, the bests
// printed beside, less than 10 % ahead of split fails the run.  No figure
// is a difference of two times: every run is timed on its own.
// A page switch (datasheet-page-switch) is a limit: the grid written back
// into its page file and the next page read and shown in the window's grid,
// a step inside the running window that no other program makes; `cat` of
// split's piece of the same rows into a file and the write-back alone print
// beside it.  The openings, split and the minimal program's runs: five
// turns each, in turns; cat: best of three; the switch and its write-back:
// best of ten each.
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
constexpr int kTurns = 5;  // openings, split and the minimal program's runs, in turns
// The cutting must be ahead of split by this share.
constexpr double kMargin = 0.10;
// The answering runs' ceiling over as many runs of the minimal program.
constexpr double kAnswerCeiling = 1.25;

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

// The table file: a header line and kRows rows of kCols numbers, written
// out to the disk before it is opened, as a user's table is (its write-back
// falls in no turn).  False when it cannot be.
bool makeTable(const std::string& table) {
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
  const int fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && platform::syncDescriptor(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) std::fprintf(stderr, "the table %s cannot be written out\n", table.c_str());
  return synced;
}

// The figures of the turns, each run timed on its own.
struct Turns {
  std::vector<double> openings, splits, cuttings, answers, floors;
};

// The window's sheetCut runs of one opening: the first (the cutting) and
// the others (the answering runs) timed one by one, and each answering
// run's parameter file kept, for the minimal program's runs.
struct OpeningRuns {
  fs::path keep;  // where the parameter files go
  double first = 0, answers = 0;
  int count = 0;
  std::vector<std::string> parameters;

  void watch() {
    sheetpages::programRunner() = [this](const std::vector<std::string>& argv,
                                         const platform::process::StartOptions& options) {
      const auto before = Clock::now();
      const auto end = platform::process::runToEnd(argv, options);
      const double took = seconds(before);
      if (count++ == 0) {
        first = took;
      } else {
        answers += took;
        const std::string copy = (keep / ("par" + std::to_string(count))).string();
        std::error_code ec;
        fs::copy_file(argv[1], copy, fs::copy_options::overwrite_existing, ec);
        if (ec) std::fprintf(stderr, "the parameter file %s cannot be kept: %s\n", argv[1].c_str(), ec.message().c_str());
        parameters.push_back(copy);
      }
      return end.started && end.code ? *end.code : -1;
    };
  }
  void reset() {
    first = answers = 0;
    count = 0;
    parameters.clear();
  }
};

// The answering runs of an opening made again by the minimal program,
// started as the window starts them (on its core), each timed from its
// start to its end, added up; -1 when one fails.
double floorRuns(const std::string& program, const std::vector<std::string>& parameters, const fs::path& work) {
  const std::string answer = (work / "floor-answer.txt").string();
  double took = 0;
  for (const auto& par : parameters) {
    // Made anew, as the window removes its answer file before each run: a
    // truncated file is written out at once.
    std::error_code gone;
    fs::remove(answer, gone);
    platform::process::StartOptions start;
    start.onStartersCore = true;
    const auto before = Clock::now();
    const auto end = platform::process::runToEnd({program, par, "dumy", "dumy", answer}, start);
    took += seconds(before);
    if (!end.ok()) {
      std::fprintf(stderr, "%s\n", platform::process::failureText(end).c_str());
      return -1;
    }
  }
  return took;
}

// The openings, split and the minimal program's runs, in turns, after one
// untimed run of the first two; the window of the last opening stays in
// `window`.  False when a run fails.
bool runTurns(const std::string& table, const fs::path& work, DataSheet*& window, Turns& turns) {
  const std::string floorProgram =
      (fs::read_symlink("/proc/self/exe").parent_path() / "children" / "sheetcut_floor").string();
  OpeningRuns runs;
  runs.keep = work / "params";
  fs::create_directories(runs.keep);
  runs.watch();
  const std::vector<std::string> splitProgram = {"split", "-l", "8999", table, (work / "split" / "x").string()};
  // Both warmed up by one untimed run: the programs loaded and the table read
  // once before any turn.
  window = new DataSheet;
  window->loadObject(1, {table}, {"big"}, {true});
  timeProgram(splitProgram);
  bool ran = true;
  for (int turn = 0; turn < kTurns && ran; ++turn) {
    delete window;
    window = new DataSheet;
    runs.reset();
    const auto t = Clock::now();
    window->loadObject(1, {table}, {"big"}, {true});
    turns.openings.push_back(seconds(t));
    turns.cuttings.push_back(runs.first);
    turns.answers.push_back(runs.answers);
    // Split makes its pieces anew, as the window's pages are new files at
    // every opening: a piece truncated over the last turn's would have the
    // file system write it out at once.
    fs::remove_all(work / "split");
    fs::create_directories(work / "split");
    turns.splits.push_back(timeProgram(splitProgram));
    const double floor = floorRuns(floorProgram, runs.parameters, work);
    ran = floor >= 0 && runs.count > 1;
    turns.floors.push_back(floor);
    std::printf("opening %d: %.3f s, its %d runs of sheetCut: the first, cutting every page, %.3f s, the %d others, "
                "answering from its note, %.3f s; split %.3f s; the minimal program's %zu runs %.3f s\n",
                turn + 1, turns.openings.back(), runs.count, runs.first, runs.count - 1, runs.answers,
                turns.splits.back(), runs.parameters.size(), floor);
  }
  sheetpages::programRunner() = nullptr;
  return ran;
}

// Empty when the window's pages hold the table's rows, split's pieces the
// whole file and the grid page 1; else what differs.
std::string pagesDiffer(DataSheet& window, const fs::path& work, const std::string& source,
                        const std::vector<std::string>& lines) {
  std::string pages, pieces, why;
  for (const auto& page : sheetpages::pageFiles(window.pageBase(), window.pageCount())) pages += body(fileText(page));
  std::vector<fs::path> splitFiles;
  for (const auto& e : fs::directory_iterator(work / "split")) splitFiles.push_back(e.path());
  std::sort(splitFiles.begin(), splitFiles.end());
  for (const auto& piece : splitFiles) pieces += fileText(piece);
  const int wantPages = (kRows + 8998) / 8999;
  if (window.pageCount() != wantPages || static_cast<int>(splitFiles.size()) != wantPages)
    return std::to_string(window.pageCount()) + " pages, " + std::to_string(splitFiles.size()) + " pieces";
  if (pages != body(source)) return "the pages do not hold the table's rows";
  if (pieces != source) return "split's pieces do not hold the table";
  return gridShows(*window.grid(), lines, 0, why) ? std::string() : why;
}

// The page switches, the write-back alone and cat of split's piece, best of
// their runs; `why` set when the grid or cat's copy differs.
struct Switching {
  double perSwitch = 1e30, writeBack = 1e30, catPiece = 1e30;
};
Switching switchPages(DataSheet& window, const fs::path& work, const std::vector<std::string>& lines,
                      std::string& why) {
  Switching s;
  const int switches = 10;
  for (int i = 0; i < switches; ++i) {
    const auto t = Clock::now();
    window.selectPage(i % 2 == 0 ? 50 + i : 100 - i);
    s.perSwitch = std::min(s.perSwitch, seconds(t));
  }
  // The last page shown (page 91) against its rows of the table.
  if (why.empty()) gridShows(*window.grid(), lines, size_t(90) * 8999, why);
  // A page of lines read from split's 51st piece ("xby"), written to a file;
  // split cut the file with its header line, so the piece starts one row
  // before the window's page 51.
  const std::string piece = (work / "split" / "xby").string();
  for (int i = 0; i < 3; ++i)
    s.catPiece = std::min(s.catPiece, timeProgram({"cat", piece}, (work / "piece.csv").string()));
  if (why.empty() && fileText(piece) != fileText(work / "piece.csv")) why = "cat did not copy split's piece";
  if (why.empty()) {
    std::istringstream in(fileText(piece));
    std::string first;
    std::getline(in, first);
    if (first.substr(0, first.size() - 1) != lines[size_t(50) * 8999 - 1]) why = "split's 51st piece";
  }
  // The write-back a switch makes, into a scratch file: the same routine
  // on the same grid.
  const std::string scratch = (work / "writeback.csv").string();
  for (int i = 0; i < switches; ++i) {
    const auto t = Clock::now();
    window.saveFile(scratch);
    s.writeBack = std::min(s.writeBack, seconds(t));
  }
  return s;
}

// The BENCH lines; false when the cutting is behind or the answering runs
// are over their ceiling.
bool printLines(const Turns& turns, const Switching& sw, int pages) {
  const double cutting = benchrun::median(turns.cuttings), split = benchrun::median(turns.splits),
               answers = benchrun::median(turns.answers), floor = benchrun::median(turns.floors);
  // Judged on the medians: split's runs spread widely with the disk's
  // writing of the last turn's pieces, and one lucky run is not the user's.
  std::printf("BENCH datasheet-cutting %.3f s vs split %.3f s (race: ours' cutting run itself, the first sheetCut run "
              "of the window's opening, which finds and writes every page on the cores, at most eight, from its start "
              "to its end, against `split -l 8999` on one thread, started without a shell, its start in its timer; "
              "the table on the disk, both warmed up by one untimed run; medians of %d turns each, in turns, judged "
              "on them, the bests %.3f s and %.3f s; ahead by at least 10 %%)\n",
              cutting, split, kTurns, benchrun::best(turns.cuttings), benchrun::best(turns.splits));
  const bool withinCeiling = answers <= kAnswerCeiling * floor;
  std::printf("BENCH datasheet-paging %.3f s vs split %.3f s (limit: the window's prescribed opening, %d sheetCut runs "
              "and their files, page 1 shown, median of %d, best %.3f s; ceiling: its %d answering runs, each started "
              "on the window's core and timed from its start to its end, %.3f s %s 1.25 x the same %d runs of a "
              "minimal program started the same way that reads the parameter file and writes a fixed answer file, "
              "%.3f s: %.3f s; medians of %d in the same turns)\n",
              benchrun::median(turns.openings), split, pages, kTurns, benchrun::best(turns.openings), pages - 1,
              answers, withinCeiling ? "within" : "over", pages - 1, floor, kAnswerCeiling * floor, kTurns);
  std::printf("BENCH datasheet-page-switch %.3f s vs cat-split-piece %.3f s (limit: the grid written back, %.3f s "
              "of it, and the next page read and shown in the running window; cat only copies split's piece)\n",
              sw.perSwitch, sw.catPiece, sw.writeBack);
  bool ok = true;
  if (cutting > (1 - kMargin) * split)
    ok = false, std::printf("behind: the cutting is not 10 %% ahead of split on the medians\n");
  if (!withinCeiling)
    ok = false, std::printf("over its ceiling: the answering runs take more than 1.25 x the minimal program's\n");
  return ok;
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
  if (!makeTable(table)) return 1;
  std::printf("table: %d rows x %d columns, %.1f MB\n", kRows, kCols, fs::file_size(table) / 1e6);

  platform::ScriptedMsgBox boxes;
  DataSheet* window = nullptr;
  Turns turns;
  if (!runTurns(table, work, window, turns)) {
    delete window;
    return std::printf("a run of the openings or of the minimal program failed\n"), 1;
  }
  // The table's data rows (line ends dropped), its pages and split's pieces.
  const std::string source = fileText(table);
  std::vector<std::string> lines;
  {
    std::istringstream in(body(source));
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.size() - 1));
  }
  std::string why = pagesDiffer(*window, work, source, lines);
  const Switching sw = switchPages(*window, work, lines, why);
  std::printf("page switch: %.3f s (best of 10 switches), the write-back %.3f s (best of as many); cat of split's "
              "piece of one page: %.3f s\n",
              sw.perSwitch, sw.writeBack, sw.catPiece);
  const int pages = window->pageCount();
  delete window;
  fs::remove_all(work);
  if (!why.empty()) return std::printf("the window's pages differ from the table: %s\n", why.c_str()), 1;
  std::printf("every page and the grids shown hold the table's rows\n");
  return printLines(turns, sw, pages) ? 0 : 1;
}
