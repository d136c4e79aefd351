// Samples 10 % of a 10-million-row data sheet at random through the sampling
// export and compares the time with `shuf -n` drawing as many lines from the
// same rows as text into a file, both measured in this run.  Both samples
// are checked to be rows of the input, each drawn once; the program fails
// when one is not or the export is slower than shuf.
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

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace fs = std::filesystem;
using dslib::DataSheet;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 10000000;
constexpr int kSample = kRows / 10;
constexpr int kRepeats = 3;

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

// One call of the export; the input sheet (or null for the file) in slot 0.
// Gives the output's row count, -1 on failure or when a row is wrong.
int sample(PluginEntryFn* fn, DataSheet* input, const std::string& params) {
  int16_t intArgs[4] = {};
  double dblArgs[4] = {};
  intptr_t lngArgs[4] = {reinterpret_cast<intptr_t>(input), 0, 0, 0};
  fn(intArgs, dblArgs, lngArgs, params.c_str(), "", nullptr);
  auto* out = reinterpret_cast<DataSheet*>(lngArgs[0]);
  if (!out) return -1;
  int rows = out->row_count();
  if (!rowsAreInputRows(*out)) rows = -1;
  delete out;
  return rows;
}

// Every sampled row is a row of the input (value and label as its id gives
// them), each drawn once.
bool rowsAreInputRows(DataSheet& out) {
  std::vector<bool> seen(kRows, false);
  for (int r = 0; r < out.row_count(); ++r) {
    int32_t id = -1;
    double v = 0;
    if (!out.get_int_cell(r, 0, &id) || id < 0 || id >= kRows || seen[id] || !out.get_real_cell(r, 1, &v) ||
        v != id * 0.5 || out.string_cell(r, 2) != label(id)) {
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

}  // namespace

int main() {
  fs::path work = fs::temp_directory_path() / ("kbx-sample-bench-" + std::to_string(::getpid()));
  fs::create_directories(work / "temp" / "ds");
  ::setenv("ROOTDIR", work.c_str(), 1);
  const std::string qdt = (work / "rows.qdt").string();
  const std::string text = (work / "rows.txt").string();
  const std::string params = (work / "sampling.par").string();

  void* lib = ::dlopen(SAMPLE_PLUG_PATH, RTLD_NOW | RTLD_LOCAL);
  auto* fn = lib ? reinterpret_cast<PluginEntryFn*>(::dlsym(lib, "sampling")) : nullptr;
  if (!fn) return std::fprintf(stderr, "cannot load %s\n", SAMPLE_PLUG_PATH), 1;
  if (!makeInputs(qdt, text)) return std::fprintf(stderr, "cannot build the inputs\n"), 1;
  {
    std::ofstream p(params, std::ios::binary);
    p << "##Sampling\nfunction=サンプリング\nkey=1\nicon_name=bench\nmemo=\n"
      << "サンプリング方法=ランダム\nサンプル数=10%\nオプション=7\n選択列名=id,value,label\n"
      << "キー列名=\ninput_qdt_file=" << qdt << "\nmax_memory=1000\n"
      << "input=id,2,value,3,label,1\n";
  }

  int status = 0;
  double fromFile = 1e9, inMemory = 1e9, shuf = 1e9;
  for (int i = 0; i < kRepeats; ++i) {
    auto t = Clock::now();
    int rows = sample(fn, nullptr, params);
    fromFile = std::min(fromFile, seconds(t));
    if (rows != kSample) status = 1, std::fprintf(stderr, "file sample has %d rows\n", rows);

    auto* sheet = new DataSheet(1000);
    if (!sheet->read_from_binary_file(qdt)) return std::fprintf(stderr, "read failed\n"), 1;
    sheet->finish();
    t = Clock::now();
    rows = sample(fn, sheet, params);
    inMemory = std::min(inMemory, seconds(t));
    if (rows != kSample) status = 1, std::fprintf(stderr, "sheet sample has %d rows\n", rows);

    const std::string shufOut = (work / "shuf.txt").string();
    std::string cmd = "shuf -n " + std::to_string(kSample) + " '" + text + "' > '" + shufOut + "'";
    t = Clock::now();
    if (std::system(cmd.c_str()) != 0) return std::fprintf(stderr, "shuf failed\n"), 1;
    shuf = std::min(shuf, seconds(t));
    if (!shufLinesAreInputRows(shufOut)) status = 1, std::fprintf(stderr, "shuf's lines are not the input's\n");
  }
  fs::remove_all(work);

  std::printf("10%% of %d rows: from the file %.3f s, sheet in memory %.3f s, shuf -n %.3f s\n",
              kRows, fromFile, inMemory, shuf);
  std::printf("goal: faster than shuf (%s); every row of both samples is an input row, drawn once\n",
              fromFile < shuf && inMemory < shuf ? "met" : "missed");
  if (fromFile >= shuf || inMemory >= shuf) status = 1;
  std::printf("BENCH sample-10pct-qdt %.3f s vs shuf-n %.3f s\n", fromFile, shuf);
  std::printf("BENCH sample-10pct-sheet %.3f s vs shuf-n %.3f s\n", inMemory, shuf);
  return status;
}
