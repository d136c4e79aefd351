// 10,000 x 5 cells written into a new workbook, then saved as .xls, each
// side as its best user writes it: ours through the automation link, one
// Cells(r, 1).Resize(rows, 5).Value call of an array of rows per block of
// 1,000 rows, beside a Python script doing the same through Calc's own
// interface into the same running Calc, one setDataArray call per block over
// Calc's bridge, then storeToURL as .xls.  The same cells written one
// Cells(r, c).Value call each print beside them, a limit (one call a cell
// is our link's own way; no peer is raced writing a cell a call).  Neither
// timer holds a process start or Calc's start; the script times itself from
// the new workbook to the stored file.  Both warmed up by one untimed run
// (Calc's first new workbook and its .xls filter's loading fall in neither
// side's turns); then five runs each, in turns; the
// medians race, the bests print beside them, and both sides' steps print
// for their median runs.  All in cells per second.  The workbooks are read
// back as text by Calc and must agree before the figures print; the program
// fails when they differ or ours' median is behind.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SofficeConvert.h"
#include "bench/Samples.h"
#include "bench/ScratchFolder.h"
#include "platform/Process.h"
#include "platform/ScopeGuard.h"
#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcOffice.h"

using namespace automation;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 5;
constexpr int kBlockRows = 1000;  // the script's rows per setDataArray
constexpr int kTurns = 5;

// The seconds of one side's run: the new workbook, the cells put in, the
// workbook stored, and the whole.
struct Steps {
  double book = 0, put = 0, store = 0, total = 0;
};

// The run whose whole is the median of `runs` (the upper one of an even
// count).
const Steps& medianRun(const std::vector<Steps>& runs) {
  std::vector<double> totals;
  for (const Steps& s : runs) totals.push_back(s.total);
  const double mid = benchrun::median(totals);
  for (const Steps& s : runs)
    if (s.total == mid) return s;
  return runs.front();
}

std::vector<double> totals(const std::vector<Steps>& runs) {
  std::vector<double> out;
  for (const Steps& s : runs) out.push_back(s.total);
  return out;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

Variant cellValue(int r, int c) {
  if (c == 1) return Variant("row" + std::to_string(r));
  return Variant(r * 0.5 + c);
}

// Rows first..last as the array of rows a Range's Value takes.
Variant blockValue(int first, int last) {
  std::vector<Variant> rows;
  for (int r = first; r <= last; ++r) {
    std::vector<Variant> line;
    for (int c = 1; c <= kCols; ++c) line.push_back(cellValue(r, c));
    rows.emplace_back(SafeArray(0, std::move(line)));
  }
  return Variant(SafeArray(0, std::move(rows)));
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("kbx-calc-bench." + std::to_string(::getpid()));
  benchscratch::removeAtEnd(dir.string());
  fs::create_directories(dir / "out");
  ::setenv("KBX_CALC_PROFILE", (dir / "profile").c_str(), 1);
  ::setenv("KBX_CALC_PIPE", ("kbx-bench-" + std::to_string(::getpid())).c_str(), 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("KBX_CALC_LOG");
  setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");

  try {
    spreadsheet::connectOffice();  // Calc's start is not timed
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Calc does not start: %s\n", e.what());
    return 1;
  }
  // Calc is let go however the program ends, a failed turn included.
  auto calcGoes = platform::onScopeExit([] { spreadsheet::releaseOffice(); });
  // The script of the anchor, run by the system's Python (which has Calc's
  // module).
  const fs::path script = dir / "cells.py";
  std::ofstream(script) << R"(import os, sys, time, uno
from com.sun.star.beans import PropertyValue
def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p
pipe, out, rows, cols, block = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
t0 = time.perf_counter()
doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
sheet = doc.Sheets.getByIndex(0)
t1 = time.perf_counter()
for first in range(1, rows + 1, block):
    last = min(rows, first + block - 1)
    data = tuple(("row%d" % r,) + tuple(r * 0.5 + c for c in range(2, cols + 1)) for r in range(first, last + 1))
    sheet.getCellRangeByPosition(0, first - 1, cols - 1, last - 1).setDataArray(data)
t2 = time.perf_counter()
doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "MS Excel 97"),))
t3 = time.perf_counter()
print("%.6f %.6f %.6f %.6f" % (t1 - t0, t2 - t1, t3 - t2, t3 - t0), flush=True)
doc.close(True)
# Out without Python's teardown: the bridge's writer thread may still run
# when the interpreter takes its objects down, and crash the script.
os._exit(0)
)";
  const std::string python = "/usr/bin/python3";
  if (std::system((python + " -c 'import uno' 2>/dev/null").c_str()) != 0) {
    std::fprintf(stderr, "the anchor cannot run: %s has no uno module (Debian package python3-uno)\n", python.c_str());
    return 1;
  }
  ObjectPtr app = createObject("Excel.Application");
  if (!app) {
    std::fprintf(stderr, "cannot create Excel.Application\n");
    return 1;
  }
  const std::string saved = (dir / "out" / "calls.xls").string(), scripted = (dir / "out" / "script.xls").string(),
                    blocks = (dir / "out" / "blocks.xls").string();
  const char* pipe = std::getenv("KBX_CALC_PIPE");
  std::vector<Steps> oursRuns, callRuns, scriptRuns;
  // A new workbook, its cells written by `write`, saved as `path`: the
  // seconds of its steps.
  auto timedBook = [&](const std::string& path, const std::function<void(const ObjectPtr&)>& write) {
    fs::remove(path);
    Steps s;
    const auto t0 = Clock::now();
    ObjectPtr book = call(get(app, "Workbooks").toObject(), "Add").toObject();
    ObjectPtr sheet = get(book, "Worksheets", {1}).toObject();
    s.book = seconds(t0);
    const auto t1 = Clock::now();
    write(sheet);
    s.put = seconds(t1);
    const auto t2 = Clock::now();
    call(book, "SaveAs", Args().add("Filename", path));
    s.store = seconds(t2);
    s.total = seconds(t0);
    call(book, "Close", Args().add("SaveChanges", false));
    return s;
  };
  auto writeBlocks = [](const ObjectPtr& sheet) {
    for (int first = 1; first <= kRows; first += kBlockRows) {
      const int last = std::min(kRows, first + kBlockRows - 1);
      ObjectPtr first1 = get(sheet, "Cells", {first, 1}).toObject();
      ObjectPtr block = call(first1, "Resize", {last - first + 1, kCols}).toObject();
      put(block, "Value", blockValue(first, last));
    }
  };
  // One run of the script, in a process of its own: the seconds it timed.
  auto runScript = [&](Steps& s) {
    fs::remove(scripted);
    const std::string command = python + " '" + script.string() + "' '" + pipe + "' '" + scripted + "' " +
                                std::to_string(kRows) + " " + std::to_string(kCols) + " " + std::to_string(kBlockRows);
    std::FILE* out = ::popen(command.c_str(), "r");
    bool ran = out && std::fscanf(out, "%lf %lf %lf %lf", &s.book, &s.put, &s.store, &s.total) == 4;
    if (out && ::pclose(out) != 0) ran = false;
    if (!ran || !fs::exists(scripted)) std::fprintf(stderr, "the script's writes failed\n");
    return ran && fs::exists(scripted);
  };
  // Both warmed up by one untimed run: Calc's first new workbook and the
  // loading of its .xls filter fall in neither side's turns.
  timedBook(blocks, writeBlocks);
  if (Steps warm; !runScript(warm)) return 1;
  for (int turn = 0; turn < kTurns; ++turn) {
    oursRuns.push_back(timedBook(blocks, writeBlocks));
    callRuns.push_back(timedBook(saved, [](const ObjectPtr& sheet) {
      for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) put(get(sheet, "Cells", {r, c}).toObject(), "Value", cellValue(r, c));
    }));

    Steps s;
    if (!runScript(s)) return 1;
    scriptRuns.push_back(s);
    std::printf("turn %d: blocks and save %.2f s, calls and save %.2f s, the script's blocks and store %.2f s\n",
                turn + 1, oursRuns.back().total, callRuns.back().total, s.total);
    std::fflush(stdout);
  }
  call(app, "Quit");
  app.reset();
  spreadsheet::releaseOffice();
  calcGoes.release();

  // Both workbooks hold the same cells: each converted back to text by Calc.
  benchrun::SofficeConverter reader(KBX_LO_PROGRAM "/soffice", dir);  // its profile, warmed up
  const fs::path back = dir / "back";
  const std::string profile = (dir / "convert-profile").string();
  // The three workbooks hold the same cells: each converted back to text by
  // Calc.
  auto text = [&](const std::string& book) {
    const fs::path folder = back / fs::path(book).stem();
    fs::create_directories(folder);
    if (benchrun::sofficeConvert(KBX_LO_PROGRAM "/soffice", profile, folder.string(), book, "csv") != 0)
      return std::string();
    std::ifstream in(folder / (fs::path(book).stem().string() + ".csv"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string byBlocks = text(blocks), byCalls = text(saved), theirs = text(scripted);
  if (theirs.empty() || byBlocks != theirs || byCalls != theirs) {
    std::fprintf(stderr, "the workbooks differ (%zu, %zu and %zu bytes as text: blocks, calls, the script's)\n",
                 byBlocks.size(), byCalls.size(), theirs.size());
    return 1;
  }
  const double cells = static_cast<double>(kRows) * kCols;
  const double blockSeconds = benchrun::median(totals(oursRuns)), scriptSeconds = benchrun::median(totals(scriptRuns)),
               callSeconds = benchrun::median(totals(callRuns));
  const Steps &oursMid = medianRun(oursRuns), &theirMid = medianRun(scriptRuns);
  std::printf("%d cells, every cell alike in the three workbooks; medians of %d: blocks and save %.2f s, calls and "
              "save %.2f s, the script's blocks and store %.2f s\n",
              kRows * kCols, kTurns, blockSeconds, callSeconds, scriptSeconds);
  std::printf("ours' median run %.3f s: the new workbook %.3f s, the blocks %.3f s, SaveAs %.3f s; the script's "
              "median run %.3f s: the new workbook %.3f s, the blocks %.3f s, storeToURL %.3f s\n",
              oursMid.total, oursMid.book, oursMid.put, oursMid.store, theirMid.total, theirMid.book, theirMid.put,
              theirMid.store);
  std::printf("BENCH calc-cells %.0f cells/s vs uno-script-setDataArray %.0f cells/s (race: the same cells into the "
              "same running Calc from a new workbook to its .xls stored, each side as its best user writes it, one "
              "call per block of %d rows: ours Cells(r, 1).Resize(%d, %d).Value of an array of rows through the "
              "automation link, the script setDataArray through Calc's bridge; no process start in either timer; "
              "both warmed up by one untimed run; medians of %d in turns, best %.0f vs %.0f cells/s)\n",
              cells / blockSeconds, cells / scriptSeconds, kBlockRows, kBlockRows, kCols, kTurns,
              cells / benchrun::best(totals(oursRuns)), cells / benchrun::best(totals(scriptRuns)));
  std::printf("BENCH calc-cells-one-call-a-cell %.0f cells/s (limit: the same cells one Cells(r, c).Value call each "
              "through the automation link, the link sending them to Calc in blocks; no peer is raced writing a cell "
              "a call; median of %d, best %.0f cells/s)\n",
              cells / callSeconds, kTurns, cells / benchrun::best(totals(callRuns)));
  if (blockSeconds > scriptSeconds) {
    std::printf("behind: ours' median is slower than the script's\n");
    return 1;
  }
  return 0;
}
