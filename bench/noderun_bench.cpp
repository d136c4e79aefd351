// The cost of a plug-in run through the node-run server: a sheet of 2 million
// rows (integer, real and string columns) goes into a routine that hands it
// back, in the routine's own process, and returns as a new handle.  The
// anchor is the least such a run must move: the same sheet read from its file
// and written back in one process.  The sheet handed back must equal the
// input cell by cell; the program fails when it does not, or when the run
// takes more than 1.2 times the anchor.
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "NodeRunTestKit.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 2000000;
constexpr int kRuns = 5;
constexpr double kGoal = 1.2;  // the run at most this many times the anchor

double ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void writeSheet(const std::string& path) {
  dslib::DataSheet sheet(dslib::DataSheet::budget_bytes(1000));
  sheet.create(3, {"n", "x", "s"}, {2, 3, 1}, kRows);
  sheet.begin_strings();
  std::vector<int32_t> n(kRows);
  std::vector<double> x(kRows);
  for (int r = 0; r < kRows; ++r) {
    n[r] = r;
    x[r] = r * 0.5;
  }
  sheet.fill_column(0, n.data());
  sheet.fill_column(1, x.data());
  for (int r = 0; r < kRows; ++r)
    sheet.set_string_cell(r, 2, ("cat" + std::to_string(r % 1000)).c_str());
  sheet.end_strings();
  sheet.finish();
  sheet.write_to_binary_file(path);
}

// Empty when the two data-sheet files hold the same columns and cells; else
// the first difference.
std::string sameSheets(const std::string& a, const std::string& b) {
  dslib::DataSheet x(dslib::DataSheet::budget_bytes(1000)), y(dslib::DataSheet::budget_bytes(1000));
  if (!x.read_from_binary_file(a) || !y.read_from_binary_file(b)) return "a file cannot be read";
  if (x.row_count() != y.row_count() || x.column_names() != y.column_names() || x.column_types() != y.column_types())
    return "the shapes differ";
  for (int r = 0; r < x.row_count(); ++r)
    for (int c = 0; c < x.column_count(); ++c) {
      bool same;
      if (x.column_type(c) == dslib::kStringColumn) {
        same = x.string_cell(r, c) == y.string_cell(r, c);
      } else if (x.column_type(c) == dslib::kIntegerColumn) {
        int32_t u = 0, v = 1;
        same = x.get_int_cell(r, c, &u) && y.get_int_cell(r, c, &v) && u == v;
      } else {
        double u = 0, v = 1;
        same = x.get_real_cell(r, c, &u) && y.get_real_cell(r, c, &v) && u == v;
      }
      if (!same) return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1);
    }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::string work = fs::absolute("noderun-bench").string();
  fs::create_directories(work + "/temp/ds");
  ::setenv("ROOTDIR", work.c_str(), 1);
  const std::string qdt = work + "/in.qdt";
  writeSheet(qdt);

  double anchor = 0;
  for (int i = 0; i < kRuns; ++i) {
    auto t = Clock::now();
    dslib::DataSheet sheet(dslib::DataSheet::budget_bytes(1000));
    sheet.read_from_binary_file(qdt);
    sheet.write_to_binary_file(work + "/copy.qdt");
    anchor += ms(t);
  }
  anchor /= kRuns;

  kbxtest::NodeRunTestKit kit(work);
  const int32_t in = kit.readQdt(qdt);
  const std::string probe = std::string(KBX_PROBE_PLUGIN_DIR) + "/NodeRunProbe.so";
  double run = 0;
  for (int i = 0; i < kRuns; ++i) {
    auto t = Clock::now();
    // Waited for as the workbench's progress window waits: a poll, then a
    // millisecond's rest.
    kit.startExport(probe, "handBack", {0}, {0.0}, {in});
    kbxtest::ExportRun r = kit.waitExport(std::chrono::seconds(60), std::chrono::milliseconds(1));
    run += ms(t);
    if (r.result != 0 || r.lngArgs[0] == 0) {
      std::fprintf(stderr, "run failed: %d\n", r.result);
      return 1;
    }
    if (i == 0 && kit.writeQdt(r.lngArgs[0], work + "/back.qdt") != 0) {
      std::fprintf(stderr, "the sheet handed back cannot be written\n");
      return 1;
    }
    kit.deleteSheet(r.lngArgs[0]);
  }
  run /= kRuns;
  if (const std::string why = sameSheets(qdt, work + "/back.qdt"); !why.empty()) {
    std::fprintf(stderr, "the sheet handed back differs: %s\n", why.c_str());
    return 1;
  }
  std::printf("run through the server: %.1f ms; read and write in one process: %.1f ms\n", run,
              anchor);
  const bool ahead = run <= kGoal * anchor;
  std::printf("BENCH noderun-sheet-run %.1f ms vs inprocess-read-write %.1f ms (%.2f x, goal %.1f x: %s)\n", run,
              anchor, run / anchor, kGoal, ahead ? "met" : "NOT MET");
  fs::remove_all(work);
  return ahead ? 0 : 1;
}
