// The job a user does with a spreadsheet link: a 100,000-row, 5-column table
// put into a sheet of the user's workbook in Calc, the workbook saved, the
// sheet read back into a table.  Ours is the link node's run: its data-sheet
// file into the sheet "Data" of its .ods workbook, the workbook saved, the
// sheet back into a data-sheet file.  The anchor is a python3-uno script
// doing the same steps in the same Calc (bench/uno_sheet_anchor.py): the
// workbook opened, the table's CSV read with Python's csv module and
// float(), put in with one setDataArray per block of rows, the workbook
// stored, the sheet's cells read back with one getDataArray and written as
// CSV with repr, the workbook closed.  The script is the line's floor too:
// the least any program does through Calc's interface for the same cells,
// so ours holds when 10 % ahead of it or within 10 % of it
// (bench/FloorRule.h).  It is set up as ours is: its interpreter connected
// once and warmed by an untimed run in the same process before its turns
// (ours' node object is made and loaded once before them), the document's
// undo and row-height fitting paused for its block writes as ours pauses
// them.  Calc runs before either timer and stays (this program holds it):
// no Calc start in either.  Ours' timer holds the node's run whole (its
// spreadsheet application's process started and connected to the running
// Calc, its workbook's open, the table put in, the save, the sheet's way
// out and its script step); the script times itself from the open to the
// close.  Both warmed up by one run, which leaves the table in each
// workbook as a user's meets it after the first run; then five runs each,
// in turns, the medians race (the best printed beside them), both sides'
// steps printed for the median runs, each timed on its own (ours' calls
// into the application one by one).  Outside the timers the node's last
// output, the script's last CSV and the input table are compared row by row
// (every cell, by a hash of the rows in order); a difference fails the
// program.
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/FloorRule.h"
#include "bench/ScratchFolder.h"
#include "bench/UnoSheetAnchor.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/clsStart.h"
#include "platform/Process.h"
#include "platform/RealText.h"
#include "platform/ScopeGuard.h"
#include "platform/automation/Automation.h"
#include "platform/automation/CallWatch.h"
#include "platform/spreadsheet/CalcOffice.h"

using namespace automation;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 100000;
constexpr int kTurns = 5;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

int runQuiet(const std::vector<std::string>& argv) {
  platform::process::StartOptions o;
  o.stdoutFile = "/dev/null";
  o.stderrFile = "/dev/null";
  const long pid = platform::process::start(argv, o);
  return pid <= 0 ? -1 : platform::process::wait(pid).value_or(-1);
}

// The calls of one run of the node into its spreadsheet application, in
// seconds by step: the workbook's open, the sheet emptied and the table put
// in (the blocks of rows), the save, the sheet's copy into a new workbook
// and its save as CSV, the rest of the calls; each call timed on its own.
struct RunCalls {
  std::map<std::string, double> step;
  double calls = 0;
  void see(std::string_view name, double took) {
    calls += took;
    if (name == "Open") step["workbook open"] += took;
    else if (name == "ClearContents" || name == "Value") step["sheet emptied and the table put in"] += took;
    else if (name == "Copy") step["copy out of the sheet"] += took;
    else if (name == "Save") step["save"] += took;
    else if (name == "SaveAs") step["sheet saved as CSV"] += took;
    else step["other calls"] += took;
  }
};

// The table as CSV (numbers in their shortest exact text, a column of
// reals that take every digit), and as the node's input data-sheet file
// made by a script run; false, with a line, when it cannot be made.
bool makeInput(const fs::path& dir, const std::string& cmd, const fs::path& csv, const fs::path& in) {
  {
    std::ofstream out(csv, std::ios::binary);
    out << "id,name,a,b,c\n";
    for (int r = 1; r <= kRows; ++r)
      out << r << ",row" << r << "," << platform::realText(r * 0.5) << "," << r % 97 << ","
          << platform::realText(r / 7.0) << "\n";
  }
  write(dir / "make.txt", "a=read_file(\"" + csv.string() + "\");\r\ndump_to_file(a,\"" + in.string() + "\");\r\n");
  if (runQuiet({cmd + "/kbxScript", dir.string(), (dir / "make.txt").string(), "300"}) == 0) return true;
  std::fprintf(stderr, "the input data-sheet file cannot be made\n");
  return false;
}

// The system's property file and the node's parameter file, the workbook
// `book` its sheet "Data" in and out.
void writeNodeFiles(const fs::path& dir, const std::string& cmd, const fs::path& book, const fs::path& property,
                    const fs::path& info) {
  write(property, "==systemRoot==\r\n" + dir.string() + "\r\n==systemUserRoot==\r\n" + (dir / "user").string() +
                      "\r\n==systemCmd==\r\n" + cmd + "\r\n==systemIcon==\r\n" + dir.string() +
                      "\r\n==systemTemp==\r\n" + (dir / "user/temp").string() + "\r\n==systemDummyData==\r\n" +
                      dir.string() + "\r\n==max_work_memory==\r\n500\r\n==number_prt_format==\r\n%.6f\r\n");
  write(info, "## Excel接続\r\nfunction=Excel\r\nkey=1\r\nicon_name=toXls\r\nmemo=\r\nExcelファイル=" + book.string() +
                  "\r\n呼出マクロ名=\r\n入力名=Data\r\n出力名=Data\r\ninput_qdt_file1=\r\nmax_memory=500\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  const fs::path dir = fs::temp_directory_path() / ("kbx-sheetbridge-bench." + std::to_string(::getpid()));
  benchscratch::removeAtEnd(dir.string());
  fs::remove_all(dir);
  fs::create_directories(dir / "user/temp/ds");
  ::setenv("KBX_CALC_PROFILE", (dir / "profile").c_str(), 1);
  const std::string pipe = "kbx-bench-" + std::to_string(::getpid());
  ::setenv("KBX_CALC_PIPE", pipe.c_str(), 1);
  ::setenv("KBX_ROT_DIR", (dir / "rot").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("KBX_CALC_LOG");
  setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  const std::string cmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
  if (const std::string why = unoanchor::missing(); !why.empty()) {
    std::printf("%s\n", why.c_str());
    return 1;
  }

  const fs::path csv = dir / "table.csv", in = dir / "in.qdt", outQdt = dir / "out.qdt";
  if (!makeInput(dir, cmd, csv, in)) return 1;

  // Calc runs from here to the end: neither timer holds its start.
  try {
    spreadsheet::connectOffice();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Calc does not start: %s\n", e.what());
    return 1;
  }
  auto calcGoes = platform::onScopeExit([] { spreadsheet::releaseOffice(); });
  // The workbooks, one for each side: one sheet "Data", the input and the
  // output.
  const fs::path book = dir / "link.ods", anchorBook = dir / "anchor.ods";
  {
    ObjectPtr app = createObjectOrThrow("Excel.Application");
    ObjectPtr wb = call(get(app, "Workbooks").toObject(), "Add").toObject();
    put(get(wb, "Worksheets", {1}).toObject(), "Name", "Data");
    call(wb, "SaveAs", Args().add("Filename", book.string()));
    call(app, "Quit");
  }
  fs::copy_file(book, anchorBook);
  const fs::path property = dir / "property.txt", info = dir / "qelNode1.Data.ifo";
  writeNodeFiles(dir, cmd, book, property, info);

  sheetbridge::clsStart node;
  Variant inFiles(makeArray(std::vector<std::string>{in.string()})), inDsp(makeArray(std::vector<int32_t>{0}));
  Variant outFiles(makeArray(std::vector<std::string>{outQdt.string()})), outDsp(makeArray(std::vector<int32_t>{0}));
  if (!node.loadObject(property.string(), 1, inFiles, inDsp, 1, outFiles, outDsp, info.string())) {
    std::fprintf(stderr, "loadObject failed\n");
    return 1;
  }
  const fs::path anchorOut = dir / "anchor.csv";
  // The script's interpreter, connected once, as the node object above.
  unoanchor::Session script(pipe);
  auto runScript = [&] { return script.run({"link", anchorBook.string(), "Data", csv.string(), anchorOut.string()}); };
  // One run of the node: its seconds, or -1 when it failed or wrote nothing.
  auto runNode = [&](RunCalls& calls) {
    fs::remove(outQdt);
    setCallWatch([&calls](std::string_view name, const Args&, double took) { calls.see(name, took); });
    const auto t0 = Clock::now();
    bool ran = false;
    try {
      ran = node.run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "the run failed: %s\n", e.what());
    }
    const double took = seconds(t0);
    setCallWatch(nullptr);
    return ran && fs::exists(outQdt) ? took : -1.0;
  };

  // Both warmed up by one untimed run, which leaves the table in each
  // workbook, and the script's bridge has made its first calls.
  {
    RunCalls calls;
    if (runNode(calls) < 0 || !runScript()) {
      std::fprintf(stderr, "warm-up: %s failed\n", fs::exists(outQdt) ? "the script" : "the node's run");
      return 1;
    }
  }
  std::vector<double> ours, theirs;
  std::vector<unoanchor::Steps> scriptSteps;
  std::vector<RunCalls> runCalls;
  for (int turn = 0; turn < kTurns; ++turn) {
    const auto steps = runScript();
    if (!steps) {
      std::fprintf(stderr, "the python3-uno script failed\n");
      return 1;
    }
    theirs.push_back(steps->total);
    scriptSteps.push_back(*steps);
    RunCalls calls;
    const double took = runNode(calls);
    if (took < 0) {
      std::fprintf(stderr, "the node's run failed or wrote no output\n");
      return 1;
    }
    ours.push_back(took);
    runCalls.push_back(calls);
    std::printf("turn %d: the link's run %.2f s, the script's %.2f s\n", turn + 1, took, steps->total);
    std::fflush(stdout);
  }

  // Row by row: the input table, the node's output, the script's CSV.
  ::setenv("ROOTDIR", (dir / "user").c_str(), 1);  // the working files of the check's data sheet
  const rowhash::Hash table = unoanchor::csvHash(csv.string()), scripted = unoanchor::csvHash(anchorOut.string());
  const auto linked = unoanchor::qdtHash(outQdt.string());
  if (table.rows != kRows + 1 || !linked || !(*linked == table) || !(scripted == table)) {
    std::fprintf(stderr, "the outputs differ from the table (rows: table %lld, the node's %lld, the script's %lld; %s)\n",
                 static_cast<long long>(table.rows), static_cast<long long>(linked ? linked->rows : -1),
                 static_cast<long long>(scripted.rows),
                 !linked                ? "the node's output cannot be read"
                 : !(*linked == table) ? "the node's differs"
                                       : ("the script's differs, " +
                                          unoanchor::firstDifference(csv.string(), anchorOut.string())).c_str());
    return 1;
  }

  // Where the time goes: the median turn of each side, step by step.
  const size_t mid = unoanchor::medianTurn(ours);
  const RunCalls& calls = runCalls[mid];
  std::string stepText;
  for (const auto& [name, s] : calls.step) stepText += ", " + name + " " + platform::printfRealText(s, 'f', 2) + " s";
  std::printf("the link's median run %.2f s: its calls into the spreadsheet application %.2f s (%s; each call "
              "timed on its own)\n",
              ours[mid], calls.calls, stepText.c_str() + 2);
  const auto& st = scriptSteps[unoanchor::medianTurn(theirs)];
  std::printf("the script's median run %.2f s: open %.2f s, the CSV read and put in %.2f s, store %.2f s, read back "
              "and written %.2f s, close %.2f s\n",
              st.total, st.open, st.put, st.store, st.read, st.close);
  const double oursMedian = unoanchor::median(ours), theirMedian = unoanchor::median(theirs);
  const std::string verdict = benchrun::floorVerdict(oursMedian, theirMedian, theirMedian, "the script", "the script");
  std::printf("BENCH sheetbridge-run %.2f s vs uno-script %.2f s, floor uno-script %.2f s (race at a floor: %d x 5 "
              "cells into the sheet of an .ods workbook in the running Calc, the workbook saved, the sheet read back; "
              "ours the link node's run from our data-sheet file to our data-sheet file, the script python3-uno from "
              "CSV to CSV with csv, float(), one setDataArray per %s rows, store, getDataArray, repr; the script the "
              "floor too, the least any program does through Calc's interface for the same cells: ours holds 10 %% "
              "ahead of it or within 10 %% of it; the script warmed and set as ours: connected once and run once "
              "untimed in its process before its turns, undo and row-height fitting paused for its block writes as "
              "ours pauses them; no Calc start in either; medians of %d in turns, best %.2f s vs %.2f s; %s)\n",
              oursMedian, theirMedian, theirMedian, kRows, "10,000", kTurns, unoanchor::best(ours),
              unoanchor::best(theirs), verdict.c_str());
  if (benchrun::floorTermHeld(oursMedian, theirMedian, theirMedian, "", "").empty()) {
    std::printf("behind: the link's run is more than 10 %% behind the python3-uno script\n");
    return 1;
  }
  return 0;
}
