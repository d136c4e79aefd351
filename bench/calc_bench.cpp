// 10,000 x 5 cells written into a new workbook, then saved as .xls, each
// side as its best user writes it: ours through the automation link, one
// Cells(r, 1).Resize(rows, 5).Value call of an array of rows per block of
// 1,000 rows, beside a Python script doing the same through Calc's own
// interface into the same running Calc, one setDataArray call per block over
// Calc's bridge, then storeToURL as .xls.  The same cells written one
// Cells(r, c).Value call each print beside them, a limit (one call a cell
// is our link's own way; no peer is raced doing it).  Neither timer holds a
// process start or
// Calc's start; the script times itself from the new workbook to the stored
// file.  Best of three each, in turns.  Both in cells per second.  Both
// workbooks are read back as text by Calc and must agree before the figures
// print; the program fails when they differ or ours is behind.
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
for first in range(1, rows + 1, block):
    last = min(rows, first + block - 1)
    data = tuple(("row%d" % r,) + tuple(r * 0.5 + c for c in range(2, cols + 1)) for r in range(first, last + 1))
    sheet.getCellRangeByPosition(0, first - 1, cols - 1, last - 1).setDataArray(data)
doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "MS Excel 97"),))
print("%.6f" % (time.perf_counter() - t0), flush=True)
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
  double callSeconds = 1e30, blockSeconds = 1e30, scriptSeconds = 1e30;
  // A new workbook, its cells written by `write`, saved as `path`: the
  // seconds taken.
  auto timedBook = [&](const std::string& path, const std::function<void(const ObjectPtr&)>& write) {
    fs::remove(path);
    const auto t0 = Clock::now();
    ObjectPtr book = call(get(app, "Workbooks").toObject(), "Add").toObject();
    write(get(book, "Worksheets", {1}).toObject());
    call(book, "SaveAs", Args().add("Filename", path));
    const double taken = seconds(t0);
    call(book, "Close", Args().add("SaveChanges", false));
    return taken;
  };
  for (int turn = 0; turn < 3; ++turn) {
    const double ours = timedBook(blocks, [](const ObjectPtr& sheet) {
      for (int first = 1; first <= kRows; first += kBlockRows) {
        const int last = std::min(kRows, first + kBlockRows - 1);
        ObjectPtr first1 = get(sheet, "Cells", {first, 1}).toObject();
        ObjectPtr block = call(first1, "Resize", {last - first + 1, kCols}).toObject();
        put(block, "Value", blockValue(first, last));
      }
    });
    blockSeconds = std::min(blockSeconds, ours);
    const double perCell = timedBook(saved, [](const ObjectPtr& sheet) {
      for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c) put(get(sheet, "Cells", {r, c}).toObject(), "Value", cellValue(r, c));
    });
    callSeconds = std::min(callSeconds, perCell);

    fs::remove(scripted);
    const std::string command = python + " '" + script.string() + "' '" + pipe + "' '" + scripted + "' " +
                                std::to_string(kRows) + " " + std::to_string(kCols) + " " + std::to_string(kBlockRows);
    std::FILE* out = ::popen(command.c_str(), "r");
    double s = -1;
    if (!out || std::fscanf(out, "%lf", &s) != 1) s = -1;
    if (out && ::pclose(out) != 0) s = -1;
    if (s < 0 || !fs::exists(scripted)) {
      std::fprintf(stderr, "the script's writes failed\n");
      return 1;
    }
    scriptSeconds = std::min(scriptSeconds, s);
    std::printf("turn %d: blocks and save %.2f s, calls and save %.2f s, the script's blocks and store %.2f s\n",
                turn + 1, ours, perCell, s);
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
  std::printf("%d cells, every cell alike in the three workbooks: blocks and save %.2f s, calls and save %.2f s, the "
              "script's blocks and store %.2f s\n",
              kRows * kCols, blockSeconds, callSeconds, scriptSeconds);
  std::printf("BENCH calc-cells %.0f cells/s vs uno-script-setDataArray %.0f cells/s (race: the same cells into the "
              "same running Calc from a new workbook to its .xls stored, each side as its best user writes it, one "
              "call per block of %d rows: ours Cells(r, 1).Resize(%d, %d).Value of an array of rows through the "
              "automation link, the script setDataArray through Calc's bridge; no process start in either timer; "
              "best of three each, in turns)\n",
              cells / blockSeconds, cells / scriptSeconds, kBlockRows, kBlockRows, kCols);
  std::printf("BENCH calc-cells-one-call-a-cell %.0f cells/s (limit: the same cells one Cells(r, c).Value call each "
              "through the automation link, the link sending them to Calc in blocks; no peer is raced writing a cell "
              "a call)\n",
              cells / callSeconds);
  if (blockSeconds > scriptSeconds) {
    std::printf("behind: the blocks are slower than the script's\n");
    return 1;
  }
  return 0;
}
