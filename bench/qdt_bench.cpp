// Writes and reads a binary data-sheet file of 10 million rows (an integer, a
// real and a string column) and compares the read rate with `cat` of the same
// file to /dev/null; reports the peak resident memory of a paged sheet beside
// its memory budget.  The paged read is timed as loading the file and then
// bringing every window of rows into memory once, so that it reads what cat
// reads.  cat is started without a shell: it reads every byte of the file
// into its buffer (read(2)) and writes it to /dev/null, which keeps nothing.
// Both reads and cat run five times in turns on the same cached file; the
// best runs are compared and the medians printed beside them.  Every row of
// every read is checked against the values written, outside the timers.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/MemoryCeiling.h"
#include "bench/Samples.h"
#include "bench/ScratchFolder.h"
#include "platform/ProgramRun.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using dslib::DataSheet;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 10000000;
constexpr int64_t kPagedBudget = 16000000;  // bytes
constexpr int64_t kMemoryBudget = 1000;     // megabytes
constexpr int kTurns = 5;

double seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Peak resident memory of the process in megabytes (VmHWM).
double peakRssMb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

std::string category(int r) { return "cat" + std::to_string(r % 1000) + "_値"; }

bool build(DataSheet& sheet) {
  if (!sheet.create(3, {"id", "value", "label"}, {2, 3, 1}, kRows)) return false;
  sheet.begin_strings();
  char row[16];
  for (int r = 0; r < kRows; ++r) {
    int32_t id = r;
    double v = r * 0.5;
    int32_t s = sheet.intern_string(category(r).c_str(), 2);
    std::memcpy(row, &id, 4);
    std::memcpy(row + 4, &v, 8);
    std::memcpy(row + 12, &s, 4);
    if (!sheet.append_row(row)) return false;
  }
  sheet.end_strings();
  return sheet.finish();
}

bool verify(DataSheet& sheet) {
  if (sheet.row_count() != kRows) return false;
  for (int r = 0; r < kRows; ++r) {
    // A paged sheet's window is moved on a window at a time, not read cell by cell beside it.
    if (r % sheet.window_capacity() == 0 && !sheet.load_window(r)) return false;
    int32_t id;
    double v;
    if (!sheet.get_int_cell(r, 0, &id) || id != r) return false;
    if (!sheet.get_real_cell(r, 1, &v) || v != r * 0.5) return false;
    if (sheet.string_cell(r, 2) != category(r)) return false;
  }
  return true;
}

// Starts a new measure of the peak resident memory.
void resetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The seconds of one cat of the file to /dev/null, cat started without a
// shell; negative when cat failed.
double catSeconds(const std::string& path) {
  platform::process::StartOptions options;
  options.stdoutFile = "/dev/null";
  const auto t = Clock::now();
  const auto end = platform::process::runToEnd({"cat", path}, options);
  const double taken = seconds(t);
  if (!end.ok()) return std::fprintf(stderr, "%s\n", platform::process::failureText(end).c_str()), -1;
  return taken;
}

}  // namespace

int main() {
  fs::path work = fs::temp_directory_path() / ("kbx-qdt-bench-" + std::to_string(::getpid()));
  benchscratch::removeAtEnd(work.string());
  fs::create_directories(work / "temp" / "ds");
  ::setenv("ROOTDIR", work.c_str(), 1);
  const std::string path = (work / "bench.qdt").string();
  int status = 0;

  // Paged: build, write and read with a 16 MB budget.
  auto t = Clock::now();
  double writeRate = 0, pagedRate = 0, memoryRate = 0, mb = 0;
  {
    DataSheet sheet(kPagedBudget);
    if (!build(sheet)) return std::fprintf(stderr, "build failed\n"), 1;
    double buildSeconds = seconds(t);
    t = Clock::now();
    if (!sheet.write_to_binary_file(path)) return std::fprintf(stderr, "write failed\n"), 1;
    double writeSeconds = seconds(t);
    mb = fs::file_size(path) / 1e6;
    writeRate = mb / writeSeconds;
    std::printf("built %d rows in %.2f s; wrote %.1f MB in %.2f s\n", kRows, buildSeconds, mb,
                writeSeconds);
  }
  // In turns: cat, the paged read (a 16 MB budget) and the read in memory
  // (a budget that holds every row), each read checked after its timer.
  std::vector<double> catTimes, pagedTimes, memoryTimes;
  double pagedPeak = 0, memoryPeak = 0;
  for (int turn = 0; turn < kTurns; ++turn) {
    const double catTaken = catSeconds(path);
    if (catTaken < 0) return 1;
    catTimes.push_back(catTaken);
    {
      resetPeakRss();
      DataSheet sheet(kPagedBudget);
      t = Clock::now();
      if (!sheet.read_from_binary_file(path)) return std::fprintf(stderr, "paged read failed\n"), 1;
      char row[16];
      for (int r = 0; r < kRows; r += sheet.window_capacity())
        if (!sheet.get_row(r, row)) return std::fprintf(stderr, "paged window failed\n"), 1;
      pagedTimes.push_back(seconds(t));
      if (sheet.all_in_memory() || !verify(sheet)) status = 1, std::fprintf(stderr, "paged sheet wrong\n");
    }
    pagedPeak = std::max(pagedPeak, peakRssMb());
    {
      DataSheet sheet(kMemoryBudget);
      benchrun::resetPeakMemory();
      t = Clock::now();
      if (!sheet.read_from_binary_file(path)) return std::fprintf(stderr, "read failed\n"), 1;
      memoryTimes.push_back(seconds(t));
      memoryPeak = std::max(memoryPeak, benchrun::peakMemoryMb());
      if (!sheet.all_in_memory() || !verify(sheet)) status = 1, std::fprintf(stderr, "sheet wrong\n");
    }
  }
  using benchrun::best;
  using benchrun::median;
  const double cat = mb / best(catTimes), catMedian = mb / median(catTimes);
  pagedRate = mb / best(pagedTimes);
  memoryRate = mb / best(memoryTimes);
  const double pagedMedian = mb / median(pagedTimes), memoryMedian = mb / median(memoryTimes);
  fs::remove_all(work);

  const double budgetMb = kPagedBudget / 1e6;
  std::printf("read in memory %.0f MB/s, paged %.0f MB/s, cat %.0f MB/s; paged peak %.1f MB, budget %.0f MB\n",
              memoryRate, pagedRate, cat, pagedPeak, budgetMb);
  std::printf("goal: in-memory read >= cat/4 (%s); paged read >= 0.8 cat (%s); paged peak <= budget + 4 MB (%s)\n",
              memoryRate * 4 >= cat ? "met" : "missed", pagedRate >= 0.8 * cat ? "met" : "missed",
              pagedPeak <= budgetMb + 4 ? "met" : "missed");
  const std::string turns = "best of " + std::to_string(kTurns) + " in turns; medians";
  std::printf("BENCH qdt-read-memory %.0f MB/s vs cat %.0f MB/s (limit: floor cat/4; %s %.0f and %.0f MB/s; cat "
              "reads every byte into its buffer, started without a shell; at a budget of %lld MB, %s)\n",
              memoryRate, cat, turns.c_str(), memoryMedian, catMedian, static_cast<long long>(kMemoryBudget),
              benchrun::peakNote(memoryPeak, kMemoryBudget).c_str());
  std::printf("BENCH qdt-read-paged %.0f MB/s vs cat %.0f MB/s (limit: floor 0.8 x cat; %s %.0f and %.0f MB/s; cat "
              "reads every byte into its buffer, started without a shell; ours brings every window of rows into "
              "memory)\n",
              pagedRate, cat, turns.c_str(), pagedMedian, catMedian);
  std::printf("BENCH qdt-write-paged %.0f MB/s vs cat %.0f MB/s (limit: no goal; cat only moves bytes)\n", writeRate, cat);
  std::printf("BENCH qdt-paged-peak-rss %.1f MB vs budget %.0f MB (limit: ceiling budget + 4 MB)\n", pagedPeak, budgetMb);
  if (memoryRate * 4 < cat || pagedRate < 0.8 * cat) status = 1;
  if (!benchrun::peakWithin("qdt-paged-peak-rss", pagedPeak, budgetMb, 0, 4)) status = 1;
  if (!benchrun::peakWithin("qdt-read-memory", memoryPeak, double(kMemoryBudget))) status = 1;
  return status;
}
