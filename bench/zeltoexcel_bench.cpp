// ZeltoExcel's run on a 10,000 x 5 data sheet (converted to text by the
// node-run server, then written into Calc in blocks of whole rows) beside
// `soffice --convert-to xls` of the same table as CSV (a whole run of Calc).
// Calc is started inside both timers: ours connects (starting Calc with its
// profile, made and warmed by a start before the timer) and runs the node;
// the converter's run starts its own Calc (its profile warmed on a small
// file first).  Both in cells per second; the workbook the node filled and
// the anchor's file agree cell by cell (read back through Calc) before the
// figures print, and the program fails when they differ or the node is
// behind.
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "NodeRunTestKit.h"
#include "bench/ScratchFolder.h"
#include "model/NodeIOCommon.h"
#include "framework/FrameworkStart.h"
#include "framework/modDLL.h"
#include "nodeservers/zelto/ZeltoStart.h"
#include "SofficeConvert.h"
#include "platform/Process.h"
#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcOffice.h"

using namespace automation;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 5;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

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
  // The anchor first, before the node's Calc starts, so that the two do not
  // share the machine.
  const double convertSeconds = benchrun::timedSofficeConvert(KBX_LO_PROGRAM "/soffice", dir, csv);
  if (convertSeconds < 0) {
    std::fprintf(stderr, "soffice --convert-to failed\n");
    return 1;
  }
  try {
    spreadsheet::connectOffice();  // makes and warms Calc's profile; ended again before the timer
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Calc does not start: %s\n", e.what());
    return 1;
  }
  spreadsheet::releaseOffice();

  ObjectPtr node = createObjectOrThrow("ZeltoExcel.clsStart");
  put(node, "dllRunNode", Variant(kit.server()));
  Args load{Variant(property),
            Variant(int32_t{1}),
            Variant(makeArray(std::vector<std::string>{qdt, "", ""})),
            Variant(makeArray(std::vector<int32_t>(3))),
            Variant(int32_t{-1}),
            Variant(makeArray(std::vector<std::string>(2))),
            Variant(makeArray(std::vector<int32_t>(2))),
            Variant("")};
  if (!call(node, "loadObject", load).toBool()) {
    std::fprintf(stderr, "loadObject failed\n");
    return 1;
  }
  const auto t0 = Clock::now();
  bool ran = false;
  try {
    spreadsheet::connectOffice();
    ran = call(node, "run").toBool();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the run failed: %s\n", e.what());
  }
  const double runSeconds = seconds(t0);
  const long calcPid = spreadsheet::officeProcessId();
  call(node, "disconnection");
  node.reset();
  // The node's sheet and the anchor's file, read through the same Calc.
  std::vector<Variant> ours, anchor;
  std::string why;
  try {
    auto books = spreadsheet::CalcBook::openBooks();
    if (books.empty() || !books.front()->sheet(0)) throw std::runtime_error("the node left no workbook");
    ours = books.front()->sheet(0)->values(1, 1, kRows + 2, kCols + 1);
    for (auto& book : books) book->close();
    auto converted = spreadsheet::CalcBook::open((dir / "out/table.xls").string(), false);
    anchor = converted->sheet(0)->values(1, 1, kRows + 2, kCols + 1);
    converted->close();
  } catch (const std::exception& e) {
    why = e.what();
  }
  spreadsheet::releaseOffice();  // this program's hold on Calc, so that nothing makes its profile again
  if (calcPid > 0 && platform::process::isRunning(calcPid)) platform::process::stop(calcPid);
  if (!ran) {
    std::fprintf(stderr, "run failed\n");
    return 1;
  }
  if (why.empty() && ours != anchor) {
    for (size_t i = 0; i < ours.size(); ++i)
      if (!(ours[i] == anchor[i])) {
        why = "row " + std::to_string(i / (kCols + 1) + 1) + ", column " + std::to_string(i % (kCols + 1) + 1) +
              ": " + ours[i].toString() + " vs " + anchor[i].toString();
        break;
      }
  }
  if (why.empty() && (ours[static_cast<size_t>(kRows) * (kCols + 1)].isEmpty() || !ours[kCols].isEmpty() ||
                      !ours.back().isEmpty()))
    why = "the sheet does not hold exactly the table";
  if (!why.empty()) {
    std::fprintf(stderr, "the sheets differ: %s\n", why.c_str());
    return 1;
  }

  const double cells = static_cast<double>(kRows + 1) * kCols;
  std::printf("%.0f cells: ZeltoExcel run %.2f s, soffice --convert-to %.2f s\n", cells, runSeconds, convertSeconds);
  std::printf("BENCH zeltoexcel-run %.0f cells/s vs soffice-convert %.0f cells/s (Calc started in both timers; %s)\n",
              cells / runSeconds,
              cells / convertSeconds, runSeconds <= convertSeconds ? "ours ahead" : "ours BEHIND");
  std::error_code ec;
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir, ec);
  return runSeconds <= convertSeconds ? 0 : 1;
}
