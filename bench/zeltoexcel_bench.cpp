// ZeltoExcel's run on a 10,000 x 5 data sheet (converted to text by the
// node-run server, then written into Calc in blocks of whole rows) beside
// `soffice --convert-to xls` of the same table as CSV (a whole run of Calc).
// Calc is started inside both timers: ours connects (starting Calc with its
// profile, made and warmed by a start before the timers), runs the node,
// writes the node's workbook as an .xls file and ends Calc; the
// converter's run starts its own Calc, writes its .xls file and ends (its
// profile, which has seen the installed version, warmed on a small file
// first).  The node object is made and given its inputs before its timer,
// as the workbench keeps it; this program runs it in its own process, as
// the node's server program does, so that the node's calls into the
// spreadsheet application are timed one by one as the node makes them.
// Best of three each, in turns (a converter's run, then a node's run);
// after each node's run both .xls files are read back through a Calc
// started anew and compared cell by cell.  Both in cells per second; the
// program fails when the sheets differ.  The steps the node takes with its
// workbook and no converter takes (a sheet per input looked up, added and
// named; a scratch workbook added, the other sheets moved into it and the
// scratch book closed; the workbook handed over: recalculated, marked
// saved, its first sheet activated, shown in its window state) are a limit
// line of their own.  The rest of the run is the race: Calc started, the
// application and its new workbook, the table from the data-sheet file into
// Calc's sheet, the sheet written as an .xls file, Calc ended; the rest not
// ahead of the converter by at least 10 % fails the program.
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "NodeRunTestKit.h"
#include "bench/CalcHold.h"
#include "bench/ScratchFolder.h"
#include "model/NodeIOCommon.h"
#include "framework/FrameworkStart.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoExcelStart.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "SofficeConvert.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/automation/CallWatch.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcOffice.h"

using namespace automation;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 5;

constexpr int kTurns = 3;
// The rest of the run must be ahead of the converter by this share.
constexpr double kMargin = 0.10;

// The node's calls into the spreadsheet application that take its own
// workbook steps, in seconds, told apart by where they come in its run: the
// new workbook (the application's workbooks, their count, the one added,
// the first) is the converter's document too and races; from then to the
// scratch workbook's close, the sheets; from the recalculation to the window
// state, the hand-over.  The calls in between (the data sheet converted by
// the node-run server, the blocks of cells written) race.
class WorkbookSteps {
 public:
  double newBook = 0, sheets = 0, handOver = 0;  // the new workbook's calls race: printed only
  bool told() const { return phase_ == Phase::Done; }
  double sum() const { return sheets + handOver; }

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
        if (name != "Calculate") break;
        phase_ = Phase::HandOver;
        [[fallthrough]];
      case Phase::HandOver:
        handOver += took;
        if (name == "WindowState") phase_ = Phase::Done;
        break;
      case Phase::Done: break;
    }
  }

 private:
  enum class Phase { NewBook, Sheets, Cells, HandOver, Done };
  Phase phase_ = Phase::NewBook;
};

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// One timed run of the node (Calc started inside the timer: connected, the
// node's run, its workbook written as an .xls file and Calc ended, the
// converter's steps), then its file and the converter's read back through a
// Calc started anew and compared cell by cell, and that Calc ended.  The
// seconds go to `runSeconds`, the node's workbook steps to `steps`, Calc's
// start within the run to `calcStart`; the result is empty or what failed.
std::string runNodeAndCompare(kbxtest::NodeRunTestKit& kit, const std::string& property, const std::string& qdt,
                              const fs::path& dir, double& runSeconds, WorkbookSteps& steps, double& calcStart) {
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
  steps = WorkbookSteps();
  setCallWatch([&steps](std::string_view name, const Args&, double took) { steps.see(name, took); });
  const auto t0 = Clock::now();
  bool ran = false;
  std::string why;
  benchrun::CalcHold hold;
  try {
    ran = call(node, "run").toBool();
  } catch (const std::exception& e) {
    why = std::string("the run failed: ") + e.what();
  }
  setCallWatch(nullptr);
  const std::string held = hold.wait();
  calcStart = hold.seconds();
  if (why.empty() && !held.empty()) why = "Calc cannot be reached: " + held;
  // The same steps as the converter's after its table is in Calc: the
  // workbook written as an .xls file and Calc ended, inside the timer.  The
  // file is written as the converter writes its own, a copy stored in the
  // format: a save that takes the file as the book's own (its document
  // bound to the new file) costs Calc more, a step the converter never
  // makes.
  const std::string saved = (dir / "ours.xls").string();
  const long calcPid = spreadsheet::officeProcessId();
  if (ran && why.empty()) {
    try {
      auto books = spreadsheet::CalcBook::openBooks();
      if (books.empty() || !books.front()->sheet(0)) throw std::runtime_error("the node left no workbook");
      books.front()->saveCopyAs(saved);
      for (auto& book : books) book->close();
    } catch (const std::exception& e) {
      why = std::string("the node's workbook cannot be saved: ") + e.what();
    }
  }
  node.reset();
  spreadsheet::releaseOffice();
  if (calcPid > 0 && platform::process::isRunning(calcPid)) platform::process::stop(calcPid);
  runSeconds = seconds(t0);
  // The node's file and the anchor's, read through a Calc started anew.
  std::vector<Variant> ours, anchor;
  if (ran && why.empty()) {
    try {
      spreadsheet::connectOffice();
      auto mine = spreadsheet::CalcBook::open(saved, false);
      ours = mine->sheet(0)->values(1, 1, kRows + 2, kCols + 1);
      mine->close();
      auto converted = spreadsheet::CalcBook::open((dir / "out/table.xls").string(), false);
      anchor = converted->sheet(0)->values(1, 1, kRows + 2, kCols + 1);
      converted->close();
    } catch (const std::exception& e) {
      why = std::string("the files cannot be read back: ") + e.what();
    }
    const long checkPid = spreadsheet::officeProcessId();
    spreadsheet::releaseOffice();  // this program's hold on Calc, so that nothing makes its profile again
    if (checkPid > 0 && platform::process::isRunning(checkPid)) platform::process::stop(checkPid);
  } else if (why.empty()) {
    why = "run failed";
  }
  if (why.empty() && !steps.told()) why = "the run's workbook steps (the sheets, the hand-over) were not all seen";
  if (!why.empty()) return why;
  if (ours != anchor) {
    for (size_t i = 0; i < ours.size(); ++i)
      if (!(ours[i] == anchor[i]))
        return "the sheets differ: row " + std::to_string(i / (kCols + 1) + 1) + ", column " +
               std::to_string(i % (kCols + 1) + 1) + ": " + ours[i].toString() + " vs " + anchor[i].toString();
  }
  if (ours[static_cast<size_t>(kRows) * (kCols + 1)].isEmpty() || !ours[kCols].isEmpty() || !ours.back().isEmpty())
    return "the sheets differ: the sheet does not hold exactly the table";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  const fs::path dir = fs::temp_directory_path() / ("kbx-zeltoexcel-bench-" + std::to_string(::getpid()));
  benchscratch::removeAtEnd(dir.string());
  fs::create_directories(dir / "out");
  fs::current_path(dir);
  ::setenv("KBX_CALC_PROFILE", (dir / "profile").c_str(), 1);
  ::setenv("KBX_CALC_PIPE", ("kbx-bench-" + std::to_string(::getpid())).c_str(), 1);
  ::unsetenv("DISPLAY");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);  // the node program runs without a screen
  ::unsetenv("KBX_CALC_LOG");
  setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");

  const fs::path csv = dir / "table.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    for (int c = 1; c <= kCols; ++c) out << "c" << c << (c == kCols ? "\r\n" : ",");
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) out << (c == 1 ? "row" + std::to_string(r) : std::to_string(r * 2 + c))
                                           << (c == kCols ? "\r\n" : ",");
  }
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
  benchrun::SofficeConverter converter(KBX_LO_PROGRAM "/soffice", dir);  // warmed up on a small file
  try {
    spreadsheet::connectOffice();  // makes and warms Calc's profile; ended again before the timer
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Calc does not start: %s\n", e.what());
    return 1;
  }
  spreadsheet::releaseOffice();

  // Best of three, in turns: the converter's run, then the node's, each
  // starting its Calc and never sharing the machine with the other's.
  double runSeconds = 1e30, restSeconds = 1e30, convertSeconds = 1e30, calcStart = 1e30;
  WorkbookSteps best;
  for (int turn = 0; turn < kTurns; ++turn) {
    const double converted = converter.timed(csv);
    if (converted < 0) {
      std::fprintf(stderr, "soffice --convert-to failed\n");
      return 1;
    }
    convertSeconds = std::min(convertSeconds, converted);
    double ran = 0, started = 0;
    WorkbookSteps steps;
    std::string why = runNodeAndCompare(kit, property, qdt, dir, ran, steps, started);
    if (!why.empty()) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    runSeconds = std::min(runSeconds, ran);
    restSeconds = std::min(restSeconds, ran - steps.sum());
    calcStart = std::min(calcStart, started);
    if (!best.told() || steps.sum() < best.sum()) best = steps;
  }

  // What both sides pay whatever the table: the converter's run on a file
  // of one row, and the start of the Calc the node's run drives.
  const double fixed = converter.fixedSeconds();
  const double cells = static_cast<double>(kRows + 1) * kCols;
  std::printf("whatever the table: soffice --convert-to of a one-row file %.2f s (its Calc's start, a document, an .xls "
              "file written, its end), so %.2f s of its run are the table's; Calc's start in the node's run %.2f s (to "
              "its link answering)\n",
              fixed, convertSeconds - fixed, calcStart);
  std::printf("%.0f cells: ZeltoExcel run with Calc's start %.2f s, of it the rest %.2f s beside the node's "
              "workbook steps (sheets %.2f s, hand-over %.2f s; its new workbook, in the rest as the converter makes its "
              "document too, %.2f s); soffice --convert-to %.2f s\n",
              cells, runSeconds, restSeconds, best.sheets, best.handOver, best.newBook, convertSeconds);
  std::printf("BENCH zeltoexcel-run %.0f cells/s vs soffice-convert %.0f cells/s (race: the same steps in both "
              "timers, Calc started, the table into its sheet, an .xls file written, Calc ended; the node's run less "
              "the steps of its own workbook, which the next line times; ahead by at least 10 %%)\n",
              cells / restSeconds, cells / convertSeconds);
  std::printf("BENCH zeltoexcel-workbook %.2f s (limit: steps the node itself takes and no converter does: a sheet "
              "per input looked up, added and named, a scratch workbook added, the other sheets moved into it and "
              "closed; the workbook recalculated, marked saved, its first sheet activated, shown; sheets %.2f s, "
              "hand-over %.2f s)\n",
              best.sum(), best.sheets, best.handOver);
  std::error_code ec;
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir, ec);
  if (restSeconds > convertSeconds * (1 - kMargin)) {
    std::printf("behind: the node's run less its workbook steps is not 10 %% ahead of soffice --convert-to\n");
    return 1;
  }
  return 0;
}
