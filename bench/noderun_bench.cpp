// The cost of a plug-in run through the node-run server, a limit (no other
// program runs our plug-ins): a sheet of 2 million rows (integer, real and
// string columns) is read from its file by the server, a routine in the
// server's host process makes a new sheet of it (integers + 1, reals * 2,
// texts copied) and the result is written to a file by the server.  Beside
// it, the same work in one process: the file read, the same new sheet made,
// written.  Both best of five, in turns.  The two written files must agree
// cell by cell (the program fails when they do not); the line prints the
// ratio, with no goal.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "NodeRunTestKit.h"
#include "bench/ScratchFolder.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 2000000;
constexpr int kRuns = 5;

double ms(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// False when the sheet cannot be made or written.
bool writeSheet(const std::string& path) {
  dslib::DataSheet sheet(dslib::DataSheet::budget_bytes(1000));
  if (!sheet.create(3, {"n", "x", "s"}, {2, 3, 1}, kRows)) return false;
  sheet.begin_strings();
  std::vector<int32_t> n(kRows);
  std::vector<double> x(kRows);
  for (int r = 0; r < kRows; ++r) {
    n[r] = r;
    x[r] = r * 0.5;
  }
  if (!sheet.fill_column(0, n.data()) || !sheet.fill_column(1, x.data())) return false;
  for (int r = 0; r < kRows; ++r)
    if (!sheet.set_string_cell(r, 2, ("cat" + std::to_string(r % 1000)).c_str())) return false;
  sheet.end_strings();
  return sheet.finish() && sheet.write_to_binary_file(path);
}

// The routine's work done in this process: a new sheet of `in` with
// integers + 1, reals * 2 and the texts copied.  False when a cell cannot be
// read or written.
bool transformInto(dslib::DataSheet& in, dslib::DataSheet& out) {
  const int rows = in.row_count(), cols = in.column_count();
  if (!out.create(cols, in.column_names(), in.column_types(), rows)) return false;
  out.begin_strings();
  for (int c = 0; c < cols; ++c) {
    bool ok = true;
    if (in.column_type(c) == dslib::kStringColumn) {
      for (int r = 0; r < rows && ok; ++r) ok = out.set_string_cell(r, c, in.string_cell(r, c).c_str());
    } else if (in.column_type(c) == dslib::kIntegerColumn) {
      std::vector<int32_t> v(rows);
      for (int r = 0; r < rows && ok; ++r) {
        ok = in.get_int_cell(r, c, &v[r]);
        ++v[r];
      }
      ok = ok && out.fill_column(c, v.data());
    } else {
      std::vector<double> v(rows);
      for (int r = 0; r < rows && ok; ++r) {
        ok = in.get_real_cell(r, c, &v[r]);
        v[r] *= 2;
      }
      ok = ok && out.fill_column(c, v.data());
    }
    if (!ok) return false;
  }
  out.end_strings();
  return out.finish();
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
  benchscratch::removeAtEnd(work);
  fs::create_directories(work + "/temp/ds");
  ::setenv("ROOTDIR", work.c_str(), 1);
  const std::string qdt = work + "/in.qdt";
  if (!writeSheet(qdt)) return std::fprintf(stderr, "the input cannot be made\n"), 1;

  kbxtest::NodeRunTestKit kit(work);
  const std::string probe = std::string(KBX_PROBE_PLUGIN_DIR) + "/NodeRunProbe.so";
  double anchor = 1e30, run = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    auto t = Clock::now();
    {
      dslib::DataSheet sheet(dslib::DataSheet::budget_bytes(1000)), made(dslib::DataSheet::budget_bytes(1000));
      if (!sheet.read_from_binary_file(qdt)) return std::fprintf(stderr, "the input cannot be read\n"), 1;
      if (!transformInto(sheet, made)) return std::fprintf(stderr, "the sheet cannot be made in process\n"), 1;
      if (!made.write_to_binary_file(work + "/copy.qdt")) return std::fprintf(stderr, "the copy cannot be written\n"), 1;
    }
    anchor = std::min(anchor, ms(t));

    t = Clock::now();
    const int32_t in = kit.readQdt(qdt);
    // Waited for as the workbench's progress window waits: a poll, then a
    // millisecond's rest.  The routine takes the input over and frees it.
    kit.startExport(probe, "passThrough", {0}, {0.0}, {in});
    kbxtest::ExportRun r = kit.waitExport(std::chrono::seconds(120), std::chrono::milliseconds(1));
    if (r.result != 0 || r.lngArgs.empty() || r.lngArgs[0] == 0 || r.lngArgs[0] == in)
      return std::fprintf(stderr, "run failed: %d\n", r.result), 1;
    const bool written = kit.writeQdt(r.lngArgs[0], work + "/back.qdt") == 0;
    kit.deleteSheet(r.lngArgs[0]);
    run = std::min(run, ms(t));
    if (!written) return std::fprintf(stderr, "the sheet made by the run cannot be written\n"), 1;
  }
  if (const std::string why = sameSheets(work + "/copy.qdt", work + "/back.qdt"); !why.empty()) {
    std::fprintf(stderr, "the run's sheet differs from the one made in process: %s\n", why.c_str());
    return 1;
  }
  std::printf("read, make and write through the server: %.1f ms; in one process: %.1f ms\n", run, anchor);
  std::printf("BENCH noderun-sheet-run %.1f ms vs inprocess-read-make-write %.1f ms (limit: %.2f x, the "
              "server's own cost; no other program runs our plug-ins)\n",
              run, anchor, run / anchor);
  fs::remove_all(work);
  return 0;
}
