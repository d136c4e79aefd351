// The job a user does with the results-to-spreadsheet node: a table of
// 65,000 rows x 8 columns (within the 65,536 rows an .xls sheet holds) put
// into a new workbook in Calc, saved as an .xls file and closed.  Ours is
// ZeltoExcel's run (a new workbook of its spreadsheet application, a sheet
// per input, its data-sheet file read, the table written in blocks of whole
// rows, the workbook handed over),
// then the user's own step, which Calc takes: the workbook stored as an
// .xls file and closed.  The anchor is a python3-uno script doing the same
// steps in the same Calc (bench/uno_sheet_anchor.py): a new workbook, the
// table's CSV read with Python's csv module and float(), put in with one
// setDataArray per block of rows, stored as an .xls file ("MS Excel 97"),
// closed.  The store and close are the same calls of the same script on
// both sides.  The script is the line's floor too: the least any program
// does through Calc's interface for the same cells, so ours holds when 10 %
// ahead of it or within 10 % of it (bench/FloorRule.h).  It is set up as
// ours is: its interpreter connected once and warmed by an untimed run in
// the same process before its turns, the document's undo and row-height
// fitting paused for its block writes as ours pauses them.  Calc runs
// before either timer and stays (this program holds it): no Calc start in
// either.  The node object is made and given its inputs before its timer,
// as the workbench keeps it; this program runs it in its own process, as
// the node's server program does, so that its calls into the spreadsheet
// application are timed one by one.  The script times itself.  Both warmed
// up by one run; then five runs each, in turns, the medians race (the best
// printed beside them), both sides' steps, each timed on its own, printed
// for the median runs.  Outside the timers both .xls files are read back by
// the script's own reading (getDataArray, every number as its repr) and
// compared with the input table row by row (every cell, by a hash of the
// rows in order); a difference fails the program.
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "NodeRunTestKit.h"
#include "bench/FloorRule.h"
#include "bench/ScratchFolder.h"
#include "bench/UnoSheetAnchor.h"
#include "framework/FrameworkStart.h"
#include "framework/modDLL.h"
#include "model/NodeIOCommon.h"
#include "nodeservers/zelto/ZeltoExcelStart.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "platform/RealText.h"
#include "platform/ScopeGuard.h"
#include "platform/automation/Automation.h"
#include "platform/automation/CallWatch.h"
#include "platform/spreadsheet/CalcOffice.h"
#include "platform/spreadsheet/XlsNumbers.h"

using namespace automation;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 65000;
constexpr int kCols = 8;
constexpr int kTurns = 5;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The node's calls into the spreadsheet application, in seconds, told apart
// by where they come in its run: the new workbook (the application's
// workbooks, their count, the one added, the first); from then to the
// scratch workbook's close, the sheets; the blocks of cells written; from
// the recalculation to the window state, the hand-over; each call timed on
// its own.
class RunCalls {
 public:
  double newBook = 0, sheets = 0, cells = 0, handOver = 0;
  double sum() const { return newBook + sheets + cells + handOver; }

  void see(std::string_view name, double took) {
    switch (phase_) {
      case Phase::NewBook:
        newBook += took;
        if (name == "Item") phase_ = Phase::Sheets;  // the first workbook: the target
        break;
      case Phase::Sheets:
        sheets += took;
        if (name == "Close") phase_ = Phase::Cells;  // the scratch workbook closed
        break;
      case Phase::Cells:
        if (name != "Calculate") {
          cells += took;
          break;
        }
        phase_ = Phase::HandOver;
        [[fallthrough]];
      case Phase::HandOver: handOver += took; break;
    }
  }

 private:
  enum class Phase { NewBook, Sheets, Cells, HandOver };
  Phase phase_ = Phase::NewBook;
};

// One timed run of the node, then the user's step after it: the workbook
// the node left in Calc stored as an .xls file and closed by Calc itself, as
// the script stores its own (bench/uno_sheet_anchor.py store in the
// script's session, which times the store and close).  Empty, or why it failed; the seconds of the run
// and of the store go to `runSeconds` and `store`, the node's calls to
// `calls`.
std::string runNode(kbxtest::NodeRunTestKit& kit, const std::string& property, const std::string& qdt,
                    unoanchor::Session& script, const std::string& saved, double& runSeconds, RunCalls& calls,
                    double& store) {
  ObjectPtr node = std::make_shared<ZeltoExcel::clsStart>();
  put(node, "dllRunNode", Variant(kit.server()));
  Args load{Variant(property),
            Variant(int32_t{1}),
            Variant(makeArray(std::vector<std::string>{qdt, "", ""})),
            Variant(makeArray(std::vector<int32_t>(3))),
            Variant(int32_t{-1}),
            Variant(makeArray(std::vector<std::string>(2))),
            Variant(makeArray(std::vector<int32_t>(2))),
            Variant("")};
  if (!call(node, "loadObject", load).toBool()) return "loadObject failed";
  std::error_code ec;
  fs::remove(saved, ec);
  calls = RunCalls();
  setCallWatch([&calls](std::string_view name, const Args&, double took) { calls.see(name, took); });
  const auto t0 = Clock::now();
  bool ran = false;
  std::string why;
  try {
    ran = call(node, "run").toBool();
  } catch (const std::exception& e) {
    why = std::string("the run failed: ") + e.what();
  }
  runSeconds = seconds(t0);
  setCallWatch(nullptr);
  if (ran && why.empty()) {
    if (const auto steps = script.run({"store", saved})) store = steps->total;
    else why = "the node's workbook cannot be stored";
  } else if (why.empty()) {
    why = "the run failed";
  }
  node.reset();
  if (why.empty() && !fs::exists(saved)) why = "the node's workbook was not written";
  return why;
}

// The table: a text column, whole numbers and reals that take every digit
// (each in its shortest exact text), every one a value the .xls form keeps
// (it stores some reals as a whole number over 100: XlsNumbers.h); false,
// with a line, when a value would change.
bool writeTable(const fs::path& csv) {
  {
    std::ofstream out(csv, std::ios::binary);
    for (int c = 1; c <= kCols; ++c) out << "c" << c << (c == kCols ? "\r\n" : ",");
    for (int r = 1; r <= kRows; ++r) {
      const double reals[] = {r * 0.5, r / 7.0, r / 1000.0, -r / 3.0, std::sqrt(r)};
      for (const double v : reals)
        if (spreadsheet::xlsChangesValue(v)) {
          std::fprintf(stderr, "the table holds %s, which the .xls form changes\n", platform::realText(v).c_str());
          return false;
        }
      out << "row" << r << "," << r << "," << platform::realText(reals[0]) << "," << platform::realText(reals[1])
          << "," << r % 97 << "," << platform::realText(reals[2]) << "," << platform::realText(reals[3]) << ","
          << platform::realText(reals[4]) << "\r\n";
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  const fs::path dir = fs::temp_directory_path() / ("kbx-zeltoexcel-bench-" + std::to_string(::getpid()));
  benchscratch::removeAtEnd(dir.string());
  fs::create_directories(dir / "out");
  fs::current_path(dir);
  ::setenv("KBX_CALC_PROFILE", (dir / "profile").c_str(), 1);
  const std::string pipe = "kbx-bench-" + std::to_string(::getpid());
  ::setenv("KBX_CALC_PIPE", pipe.c_str(), 1);
  ::unsetenv("DISPLAY");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the node program runs without a screen
  ::unsetenv("KBX_CALC_LOG");
  setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");
  if (const std::string why = unoanchor::missing(); !why.empty()) {
    std::printf("%s\n", why.c_str());
    return 1;
  }

  const fs::path csv = dir / "table.csv";
  if (!writeTable(csv)) return 1;
  const std::string property = (dir / "property.txt").string();
  std::ofstream(property, std::ios::binary) << "==systemRoot==\r\n" << dir.string() << "\r\n==systemTemp==\r\n"
                                            << (dir / "temp").string() << "\r\n==systemCmd==\r\n" KBX_BUILD_ROOT
                                            << "/Cmd\r\n";
  kbxtest::NodeRunTestKit kit((dir / "noderun").string());
  FrameworkStart::readPropertyFile(property);
  modDLL::dllRunNode = kit.server();
  zelto::handSettingsToWorkbenchRoutines();
  const std::string qdt = (dir / "qelNode1.table.qdt").string();
  if (!NodeIOCommon::NodeIOCommon_makeQdtFileFromCsvFile(csv.string(), qdt, (dir / "col.txt").string())) {
    std::fprintf(stderr, "cannot make the data sheet\n");
    return 1;
  }
  // The node's input holds the table as it stands (read with this program's
  // own data sheet, whose working files go to the scratch folder).
  ::setenv("ROOTDIR", dir.c_str(), 1);
  fs::create_directories(dir / "temp/ds");
  const auto input = unoanchor::qdtHash(qdt);
  ::unsetenv("ROOTDIR");
  if (!input || !(*input == unoanchor::csvHash(csv.string()))) {
    std::fprintf(stderr, "the data sheet made from the table differs from it\n");
    return 1;
  }
  // Calc runs from here to the end: neither timer holds its start.
  try {
    spreadsheet::connectOffice();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Calc does not start: %s\n", e.what());
    return 1;
  }
  auto calcGoes = platform::onScopeExit([] { spreadsheet::releaseOffice(); });

  const std::string ours = (dir / "out/ours.xls").string(), anchor = (dir / "out/anchor.xls").string();
  // The script's interpreter, connected once, as the node's link is.
  unoanchor::Session script(pipe);
  auto runScript = [&] { return script.run({"results", csv.string(), anchor}); };
  // Both warmed up by one untimed run; the script's bridge has made its
  // first calls.
  {
    double ran = 0, store = 0;
    RunCalls calls;
    if (const std::string why = runNode(kit, property, qdt, script, ours, ran, calls, store); !why.empty()) {
      std::fprintf(stderr, "warm-up: %s\n", why.c_str());
      return 1;
    }
    if (!runScript()) {
      std::fprintf(stderr, "warm-up: the python3-uno script failed\n");
      return 1;
    }
  }
  std::vector<double> oursSeconds, theirSeconds, stores;
  std::vector<RunCalls> runCalls;
  std::vector<unoanchor::Steps> scriptSteps;
  for (int turn = 0; turn < kTurns; ++turn) {
    const auto steps = runScript();
    if (!steps || !fs::exists(anchor)) {
      std::fprintf(stderr, "the python3-uno script failed\n");
      return 1;
    }
    theirSeconds.push_back(steps->total);
    scriptSteps.push_back(*steps);
    double ran = 0, store = 0;
    RunCalls calls;
    if (const std::string why = runNode(kit, property, qdt, script, ours, ran, calls, store); !why.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    oursSeconds.push_back(ran + store);
    stores.push_back(store);
    runCalls.push_back(calls);
    std::printf("turn %d: the node's run %.2f s and Calc's store %.2f s, the script's %.2f s\n", turn + 1, ran, store,
                steps->total);
    std::fflush(stdout);
  }

  // Row by row: both files read back, against the input table.
  const std::string oursBack = (dir / "ours-back.csv").string(), anchorBack = (dir / "anchor-back.csv").string();
  if (!script.run({"read", ours, oursBack}) || !script.run({"read", anchor, anchorBack})) {
    std::fprintf(stderr, "the .xls files cannot be read back\n");
    return 1;
  }
  const rowhash::Hash table = unoanchor::csvHash(csv.string()), mine = unoanchor::csvHash(oursBack),
                      theirs = unoanchor::csvHash(anchorBack);
  if (table.rows != kRows + 1 || !(mine == table) || !(theirs == table)) {
    std::fprintf(stderr, "the .xls files differ from the table: ours %s; the script's %s\n",
                 mine == table ? "the same" : unoanchor::firstDifference(csv.string(), oursBack).c_str(),
                 theirs == table ? "the same" : unoanchor::firstDifference(csv.string(), anchorBack).c_str());
    return 1;
  }

  const size_t mid = unoanchor::medianTurn(oursSeconds);
  const RunCalls& calls = runCalls[mid];
  std::printf("the node's median run %.2f s: its calls into the spreadsheet application %.2f s (the new workbook "
              "%.2f s, the sheets %.2f s, the blocks of cells %.2f s, the hand-over %.2f s; each call timed on its "
              "own), Calc's store as .xls and close %.2f s\n",
              oursSeconds[mid], calls.sum(), calls.newBook, calls.sheets, calls.cells, calls.handOver, stores[mid]);
  const auto& st = scriptSteps[unoanchor::medianTurn(theirSeconds)];
  std::printf("the script's median run %.2f s: the new workbook %.2f s, the CSV read and put in %.2f s, stored as "
              ".xls %.2f s, close %.2f s\n",
              st.total, st.open, st.put, st.store, st.close);
  const double cells = static_cast<double>(kRows + 1) * kCols;
  const double oursMedian = unoanchor::median(oursSeconds), theirMedian = unoanchor::median(theirSeconds);
  const std::string verdict = benchrun::floorVerdict(oursMedian, theirMedian, theirMedian, "the script", "the script");
  std::printf("BENCH zeltoexcel-run %.2f s vs uno-script %.2f s, floor uno-script %.2f s (race at a floor: %.0f cells "
              "into a new workbook in the running Calc, stored as an .xls file and closed; ours ZeltoExcel's run from "
              "our data-sheet file and the store, the script python3-uno from CSV with csv, float(), one setDataArray "
              "per 10,000 rows, storeToURL; the script the floor too, the least any program does through Calc's "
              "interface for the same cells: ours holds 10 %% ahead of it or within 10 %% of it; the script warmed "
              "and set as ours: connected once and run once untimed in its process before its turns, undo and "
              "row-height fitting paused for its block writes as ours pauses them; no Calc start in either; medians "
              "of %d in turns, best %.2f s vs %.2f s; %s)\n",
              oursMedian, theirMedian, theirMedian, cells, kTurns, unoanchor::best(oursSeconds),
              unoanchor::best(theirSeconds), verdict.c_str());
  std::error_code ec;
  fs::current_path(fs::temp_directory_path());
  if (benchrun::floorTermHeld(oursMedian, theirMedian, theirMedian, "", "").empty()) {
    std::printf("behind: the node's run is more than 10 %% behind the python3-uno script\n");
    return 1;
  }
  return 0;
}
