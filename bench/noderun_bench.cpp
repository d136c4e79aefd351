// The cost of a plug-in run through the node-run server: a sheet of 2 million
// rows (integer, real and string columns) goes into a routine that hands it
// back, in the routine's own process, and returns as a new handle.  The
// anchor is the least such a run must move: the same sheet read from its file
// and written back in one process.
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
    kbxtest::ExportRun r = kit.runExport(probe, "handBack", in);
    run += ms(t);
    if (r.result != 0 || r.lngArgs[0] == 0) {
      std::fprintf(stderr, "run failed: %d\n", r.result);
      return 1;
    }
    kit.deleteSheet(r.lngArgs[0]);
  }
  run /= kRuns;
  std::printf("run through the server: %.1f ms; read and write in one process: %.1f ms\n", run,
              anchor);
  std::printf("BENCH noderun-sheet-run %.1f ms vs inprocess-read-write %.1f ms\n", run, anchor);
  fs::remove_all(work);
  return 0;
}
