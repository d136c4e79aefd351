// 10,000 x 5 cells written into a new workbook one Cells(r, c).Value call
// each, then saved as .xls, beside `soffice --convert-to xls` of the same
// table as CSV (a whole run of Calc, as a user would convert it).  Both in
// cells per second.  Both workbooks are read back as text by Calc and must
// agree before the figures print.  The line is a limit: it shows what one
// call per cell costs against a whole conversion, with no goal (the calls
// are the client's chosen way, not the same job as a conversion).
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
  // The scratch folder goes with the run, whichever way it ends.
  struct Scratch {
    fs::path path;
    ~Scratch() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } scratch{dir};
  ::setenv("KBX_CALC_PROFILE", (dir / "profile").c_str(), 1);
  ::setenv("KBX_CALC_PIPE", ("kbx-bench-" + std::to_string(::getpid())).c_str(), 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("KBX_CALC_LOG");
  setRegistrationFolder(std::string(KBX_BUILD_ROOT) + "/Automation");

  // The same table as CSV for the converter.
  const fs::path csv = dir / "table.csv";
  {
    std::ofstream out(csv);
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c) out << cellValue(r, c).toString() << (c == kCols ? "\n" : ",");
  }

  try {
    spreadsheet::connectOffice();  // Calc's start is not timed
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Calc does not start: %s\n", e.what());
    return 1;
  }
  ObjectPtr app = createObject("Excel.Application");
  if (!app) {
    std::fprintf(stderr, "cannot create Excel.Application\n");
    return 1;
  }
  const auto t0 = Clock::now();
  ObjectPtr book = call(get(app, "Workbooks").toObject(), "Add").toObject();
  ObjectPtr sheet = get(book, "Worksheets", {1}).toObject();
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) put(get(sheet, "Cells", {r, c}).toObject(), "Value", cellValue(r, c));
  const std::string saved = (dir / "out" / "calls.xls").string();
  fs::remove(saved);
  call(book, "SaveAs", Args().add("Filename", saved));
  const double callSeconds = seconds(t0);
  std::printf("calls and save: %.2f s\n", callSeconds);
  std::fflush(stdout);
  call(book, "Close", Args().add("SaveChanges", false));
  call(app, "Quit");
  app.reset();
  spreadsheet::releaseOffice();

  const double convertSeconds = benchrun::timedSofficeConvert(KBX_LO_PROGRAM "/soffice", dir, csv);
  if (convertSeconds < 0) {
    std::fprintf(stderr, "soffice --convert-to failed\n");
    return 1;
  }
  // Both workbooks hold the same cells: each converted back to text by Calc.
  const std::string calls = (dir / "out" / "calls.xls").string(), converted = (dir / "out" / "table.xls").string();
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
  const std::string ours = text(back / "calls" / "calls.csv"), theirs = text(back / "anchor" / "table.csv");
  if (ours.empty() || ours != theirs) {
    std::fprintf(stderr, "the workbooks differ (%zu and %zu bytes as text)\n", ours.size(), theirs.size());
    return 1;
  }
  const double cells = static_cast<double>(kRows) * kCols;
  std::printf("%d cells: calls and save %.2f s, soffice --convert-to %.2f s\n", kRows * kCols, callSeconds,
              convertSeconds);
  std::printf("BENCH calc-cells %.0f cells/s (limit: one automation call a cell into a running Calc, no peer "
              "does this job; soffice-convert, Calc's start included, %.0f cells/s beside it)\n",
              cells / callSeconds, cells / convertSeconds);
  return 0;
}
