// 10,000 x 5 cells written into a new workbook one Cells(r, c).Value call
// each, then saved as .xls, beside a Python script doing the same through
// Calc's own interface into the same running Calc: a new workbook, one
// getCellByPosition and one setValue or setString call a cell over Calc's
// bridge, then storeToURL as .xls.  Neither timer holds a process start or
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
#include <sstream>
#include <string>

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

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

Variant cellValue(int r, int c) {
  if (c == 1) return Variant("row" + std::to_string(r));
  return Variant(r * 0.5 + c);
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
pipe, out, rows, cols = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
local = uno.getComponentContext()
resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
t0 = time.perf_counter()
doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
sheet = doc.Sheets.getByIndex(0)
for r in range(1, rows + 1):
    for c in range(1, cols + 1):
        cell = sheet.getCellByPosition(c - 1, r - 1)
        if c == 1:
            cell.setString("row%d" % r)
        else:
            cell.setValue(r * 0.5 + c)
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
  const std::string saved = (dir / "out" / "calls.xls").string(), scripted = (dir / "out" / "script.xls").string();
  const char* pipe = std::getenv("KBX_CALC_PIPE");
  double callSeconds = 1e30, scriptSeconds = 1e30;
  for (int turn = 0; turn < 3; ++turn) {
    fs::remove(saved);
    const auto t0 = Clock::now();
    ObjectPtr book = call(get(app, "Workbooks").toObject(), "Add").toObject();
    ObjectPtr sheet = get(book, "Worksheets", {1}).toObject();
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) put(get(sheet, "Cells", {r, c}).toObject(), "Value", cellValue(r, c));
    call(book, "SaveAs", Args().add("Filename", saved));
    const double ours = seconds(t0);
    callSeconds = std::min(callSeconds, ours);
    call(book, "Close", Args().add("SaveChanges", false));

    fs::remove(scripted);
    const std::string command = python + " '" + script.string() + "' '" + pipe + "' '" + scripted + "' " +
                                std::to_string(kRows) + " " + std::to_string(kCols);
    std::FILE* out = ::popen(command.c_str(), "r");
    double s = -1;
    if (!out || std::fscanf(out, "%lf", &s) != 1) s = -1;
    if (out && ::pclose(out) != 0) s = -1;
    if (s < 0 || !fs::exists(scripted)) {
      std::fprintf(stderr, "the script's calls failed\n");
      return 1;
    }
    scriptSeconds = std::min(scriptSeconds, s);
    std::printf("turn %d: calls and save %.2f s, the script's %.2f s\n", turn + 1, ours, s);
    std::fflush(stdout);
  }
  call(app, "Quit");
  app.reset();
  spreadsheet::releaseOffice();
  calcGoes.release();

  // Both workbooks hold the same cells: each converted back to text by Calc.
  const std::string& calls = saved;
  const std::string& converted = scripted;
  benchrun::SofficeConverter reader(KBX_LO_PROGRAM "/soffice", dir);  // its profile, warmed up
  const fs::path back = dir / "back";
  fs::create_directories(back / "calls");
  fs::create_directories(back / "anchor");
  const std::string profile = (dir / "convert-profile").string();
  if (benchrun::sofficeConvert(KBX_LO_PROGRAM "/soffice", profile, (back / "calls").string(), calls, "csv") != 0 ||
      benchrun::sofficeConvert(KBX_LO_PROGRAM "/soffice", profile, (back / "anchor").string(), converted, "csv") != 0) {
    std::fprintf(stderr, "the workbooks cannot be read back\n");
    return 1;
  }
  auto text = [](const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  const std::string ours = text(back / "calls" / "calls.csv"), theirs = text(back / "anchor" / "script.csv");
  if (ours.empty() || ours != theirs) {
    std::fprintf(stderr, "the workbooks differ (%zu and %zu bytes as text)\n", ours.size(), theirs.size());
    return 1;
  }
  const double cells = static_cast<double>(kRows) * kCols;
  std::printf("%d cells: calls and save %.2f s, the script's calls and store %.2f s\n", kRows * kCols, callSeconds,
              scriptSeconds);
  std::printf("BENCH calc-cells %.0f cells/s vs uno-script-calls %.0f cells/s (race: one call a cell into the same "
              "running Calc from a new workbook to its .xls stored, ours through the automation link, the script "
              "through Calc's bridge; no process start in either timer; best of three each, in turns)\n",
              cells / callSeconds, cells / scriptSeconds);
  if (callSeconds > scriptSeconds) {
    std::printf("behind: the calls are slower than the script's\n");
    return 1;
  }
  return 0;
}
