// Samples 10 % of a 10-million-row data sheet at random through the sampling
// export and compares the time with `shuf -n` drawing as many lines from the
// same rows as text into a file, both measured in this run, best of three.
//   sample-10pct-qdt (a race): the export reads the data-sheet file and its
//     result is written to a data-sheet file, as shuf reads its text and
//     writes its lines;
//   sample-10pct-sheet (a limit): the export on a sheet already in memory,
//     its result left in memory; shuf has no such start;
//   sample-10pct-qdt-64MB (a limit): the file-to-file export once with its
//     memory setting at 64 MB, its peak within 64 MB and the allowance.
// Both samples are checked, outside the timers, to be rows of the input,
// each drawn once; the program fails when one is not or the file-to-file
// export is slower than shuf.
#include <dlfcn.h>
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
#include "bench/Installed.h"
#include "bench/ScratchFolder.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace fs = std::filesystem;
using dslib::DataSheet;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 10000000;
constexpr int kSample = kRows / 10;
constexpr int kRepeats = 3;
constexpr int kSmallMb = 64;  // the small memory setting of the 64 MB line

double seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string label(int r) { return "cat" + std::to_string(r % 1000) + "_値"; }

// The rows as a data-sheet file and as comma-separated text.
bool makeInputs(const std::string& qdt, const std::string& text) {
  DataSheet sheet(1000);
  if (!sheet.create(3, {"id", "value", "label"}, {2, 3, 1}, kRows)) return false;
  sheet.begin_strings();
  FILE* out = std::fopen(text.c_str(), "wb");
  if (!out) return false;
  char row[16];
  for (int r = 0; r < kRows; ++r) {
    int32_t id = r;
    double v = r * 0.5;
    std::string s = label(r);
    int32_t code = sheet.intern_string(s.c_str(), 2);
    std::memcpy(row, &id, 4);
    std::memcpy(row + 4, &v, 8);
    std::memcpy(row + 12, &code, 4);
    if (!sheet.append_row(row)) return false;
    std::fprintf(out, "%d,%g,%s\n", id, v, s.c_str());
  }
  std::fclose(out);
  sheet.end_strings();
  return sheet.finish() && sheet.write_to_binary_file(qdt);
}

bool rowsAreInputRows(DataSheet& out);

// One call of the export; the input sheet (or null for the file) in slot 0;
// the result written to `outFile` when one is named.  Gives the seconds of
// the call and the write; the output's row count goes to `rows` (-1 on
// failure or when a row is wrong, checked after the timer), and the call's
// peak memory, above what the process held before it, raises `peakMb`.
double sample(PluginEntryFn* fn, DataSheet* input, const std::string& params, const std::string& outFile,
              int& rows, double& peakMb) {
  int16_t intArgs[4] = {};
  double dblArgs[4] = {};
  intptr_t lngArgs[4] = {reinterpret_cast<intptr_t>(input), 0, 0, 0};
  benchrun::resetPeakMemory();
  const auto t = Clock::now();
  fn(intArgs, dblArgs, lngArgs, params.c_str(), "", nullptr);
  auto* out = reinterpret_cast<DataSheet*>(lngArgs[0]);
  const bool written = out && (outFile.empty() || out->write_to_binary_file(outFile));
  const double taken = seconds(t);
  peakMb = std::max(peakMb, benchrun::peakMemoryMb());
  rows = out && written ? out->row_count() : -1;
  if (out && !rowsAreInputRows(*out)) rows = -1;
  delete out;
  return taken;
}

// Every sampled row is a row of the input (value and label as its id gives
// them), each drawn once.  The columns are read whole (get_column_values):
// the sample's window is a few rows (its memory is "max_memory" taken as
// bytes), and a cell outside it is a read of the row store of its own.
bool rowsAreInputRows(DataSheet& out) {
  const int rows = out.row_count();
  std::vector<int32_t> ids(rows), codes(rows);
  std::vector<double> values(rows);
  if (rows > 0 && (!out.get_column_values(0, 0, rows, ids.data()) || !out.get_column_values(1, 0, rows, values.data()) ||
                   !out.get_column_values(2, 0, rows, codes.data()))) {
    std::fprintf(stderr, "the sample's columns cannot be read\n");
    return false;
  }
  std::vector<bool> seen(kRows, false);
  char buffer[1024];
  for (int r = 0; r < rows; ++r) {
    const int32_t id = ids[r];
    const char* text = out.get_column_string(2, codes[r], buffer);
    if (id < 0 || id >= kRows || seen[id] || values[r] != id * 0.5 || !text || label(id) != text) {
      std::fprintf(stderr, "sampled row %d is no row of the input, or drawn twice\n", r + 1);
      return false;
    }
    seen[id] = true;
  }
  return true;
}

// The same of shuf's lines: kSample distinct lines of the input text.
bool shufLinesAreInputRows(const std::string& path) {
  std::vector<bool> seen(kRows, false);
  std::ifstream in(path, std::ios::binary);
  std::string line;
  int n = 0;
  char text[64];
  while (std::getline(in, line)) {
    const long id = std::strtol(line.c_str(), nullptr, 10);
    if (id < 0 || id >= kRows || seen[id]) return false;
    std::snprintf(text, sizeof text, "%ld,%g,", id, id * 0.5);
    if (line != text + label(static_cast<int>(id))) return false;
    seen[id] = true;
    ++n;
  }
  return n == kSample;
}

// The export's parameter file at a memory setting.
std::string samplingParams(const fs::path& work, const std::string& qdt, int memoryMb) {
  const std::string params = (work / ("sampling" + std::to_string(memoryMb) + ".par")).string();
  std::ofstream p(params, std::ios::binary);
  p << "##Sampling\nfunction=サンプリング\nkey=1\nicon_name=bench\nmemo=\n"
    << "サンプリング方法=ランダム\nサンプル数=10%\nオプション=7\n選択列名=id,value,label\n"
    << "キー列名=\ninput_qdt_file=" << qdt << "\nmax_memory=" << memoryMb << "\n"
    << "input=id,2,value,3,label,1\n";
  return params;
}

}  // namespace

int main() {
  fs::path work = fs::temp_directory_path() / ("kbx-sample-bench-" + std::to_string(::getpid()));
  benchscratch::removeAtEnd(work.string());
  fs::create_directories(work / "temp" / "ds");
  ::setenv("ROOTDIR", work.c_str(), 1);
  const std::string qdt = (work / "rows.qdt").string();
  const std::string text = (work / "rows.txt").string();

  void* lib = ::dlopen(SAMPLE_PLUG_PATH, RTLD_NOW | RTLD_LOCAL);
  auto* fn = lib ? reinterpret_cast<PluginEntryFn*>(::dlsym(lib, "sampling")) : nullptr;
  if (!fn) return std::fprintf(stderr, "cannot load %s\n", SAMPLE_PLUG_PATH), 1;
  if (!makeInputs(qdt, text)) return std::fprintf(stderr, "cannot build the inputs\n"), 1;
  const std::string params = samplingParams(work, qdt, benchrun::workMemoryMb());

  int status = 0;
  double fromFile = 1e9, inMemory = 1e9, shuf = 1e9, filePeakMb = 0, sheetPeakMb = 0;
  for (int i = 0; i < kRepeats; ++i) {
    int rows = 0;
    fromFile = std::min(fromFile, sample(fn, nullptr, params, (work / "sample.qdt").string(), rows, filePeakMb));
    if (rows != kSample) status = 1, std::fprintf(stderr, "file sample has %d rows\n", rows);

    auto* sheet = new DataSheet(benchrun::workMemoryMb());
    if (!sheet->read_from_binary_file(qdt)) return std::fprintf(stderr, "read failed\n"), 1;
    sheet->finish();
    inMemory = std::min(inMemory, sample(fn, sheet, params, "", rows, sheetPeakMb));
    if (rows != kSample) status = 1, std::fprintf(stderr, "sheet sample has %d rows\n", rows);

    const std::string shufOut = (work / "shuf.txt").string();
    std::string cmd = "shuf -n " + std::to_string(kSample) + " '" + text + "' > '" + shufOut + "'";
    const auto t = Clock::now();
    if (std::system(cmd.c_str()) != 0) return std::fprintf(stderr, "shuf failed\n"), 1;
    shuf = std::min(shuf, seconds(t));
    if (!shufLinesAreInputRows(shufOut)) status = 1, std::fprintf(stderr, "shuf's lines are not the input's\n");
  }
  // The same export from the file within 64 MB, once: its rows checked as
  // above.
  int smallRows = 0;
  double smallPeakMb = 0;
  const double small = sample(fn, nullptr, samplingParams(work, qdt, kSmallMb), (work / "sample64.qdt").string(),
                              smallRows, smallPeakMb);
  if (smallRows != kSample) status = 1, std::fprintf(stderr, "the sample within 64 MB has %d rows\n", smallRows);
  fs::remove_all(work);

  std::printf("10%% of %d rows: file to file %.3f s, sheet in memory %.3f s, shuf -n %.3f s\n", kRows,
              fromFile, inMemory, shuf);
  std::printf("goal: file to file faster than shuf (%s); every row of both samples is an input row, drawn once\n",
              fromFile < shuf ? "met" : "missed");
  if (fromFile >= shuf) status = 1;
  const int workMb = benchrun::workMemoryMb();
  std::printf("BENCH sample-10pct-qdt %.3f s vs shuf-n %.3f s (ours at the work memory of %d MB, %s)\n", fromFile,
              shuf, workMb, benchrun::peakNote(filePeakMb, workMb).c_str());
  if (!benchrun::peakWithin("sample-10pct-qdt", filePeakMb, workMb)) status = 1;
  std::printf("BENCH sample-10pct-qdt-64MB %.3f s vs shuf-n %.3f s (limit: ours held to a memory setting of 64 MB, "
              "once, from the file to a file; %s)\n",
              small, shuf, benchrun::peakNote(smallPeakMb, kSmallMb).c_str());
  if (!benchrun::peakWithin("sample-10pct-qdt-64MB", smallPeakMb, kSmallMb)) status = 1;
  std::printf("BENCH sample-10pct-sheet %.3f s (limit: the sheet already in memory and its sample left there; "
              "shuf has no such start)\n",
              inMemory);
  return status;
}
