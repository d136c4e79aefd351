// The filter node's run as the node-run server makes it: the export
// `filtering` of ScriptPlug reads a 10-million-row binary data-sheet file,
// keeps the rows of a numeric condition through the script engine, and the
// result sheet is written to a data-sheet file, all inside the timer.  Beside
// it, in the same run, awk filters the same rows from the same data as
// comma-separated text into a file, and DuckDB at its default threads filters
// the same rows, held in its own database file, into a new table of that file.
// One condition, then two.  Ours runs as an installed workbench runs it (the
// work memory of the system parameters, the loader host's heap settings),
// DuckDB at its defaults.  Ours' written file is read back and checked row by
// row against awk's lines (id, x and y of every kept row); DuckDB's kept rows
// by the hash of every kept row in order (bench/RowHash.h: its id, and x and
// y as whole numbers, x times 2^53 as it was drawn, y's millionths rounded
// down) and the sums of their cells.  The first condition runs once more with
// its memory setting at 64 MB (filtering-export-64MB, a limit): its rows
// against awk's, its peak within 64 MB and the allowance.
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/DuckDb.h"
#include "bench/FilterTable.h"
#include "bench/Installed.h"
#include "bench/RowHash.h"
#include "bench/ScratchFolder.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 10000000;
constexpr int kRounds = 3;
constexpr int64_t kSmallMb = 64;  // the small memory setting of the 64 MB line

using benchrun::seconds;

// What the kept rows are checked by: their count and the sums of their cells.
struct Kept {
  int64_t rows = 0, ids = 0;
  double xs = 0, ys = 0;
  rowhash::Hash rowsInOrder;
  bool operator==(const Kept& o) const {
    return rows == o.rows && ids == o.ids && duckdbrun::sameReal(xs, o.xs) && duckdbrun::sameReal(ys, o.ys) &&
           rowsInOrder == o.rowsInOrder;
  }
};

// A row's cells as whole numbers for the hash, in DuckDB's SQL and here: x
// times 2^53 (exact: it was drawn so), y's millionths rounded down.
const std::vector<std::string> kHashColumns = {"id", "floor(x * 9007199254740992)", "floor(y * 1000000)"};
void addRow(rowhash::Hash& hash, int32_t id, double x, double y) {
  hash.add({id, static_cast<int64_t>(std::floor(x * 9007199254740992.0)), static_cast<int64_t>(std::floor(y * 1e6))});
}

// The kept rows of ours' written file against awk's lines, row by row (awk
// prints the text's own digits, which read back as the very doubles); the
// sums of both, and the first row that differs in `why`.
bool sameRows(const std::string& qdt, const std::string& awkLines, int64_t budgetMb, Kept& ours, Kept& byAwk,
              std::string& why) {
  dslib::DataSheet sheet(budgetMb);
  if (!sheet.read_from_binary_file(qdt)) return why = "ours' file cannot be read", false;
  std::ifstream in(awkLines);
  std::string line;
  bool same = true;
  for (int r = 0; r < sheet.row_count(); ++r) {
    int32_t id = 0;
    double x = 0, y = 0;
    sheet.get_int_cell(r, 0, &id);
    sheet.get_real_cell(r, 1, &x);
    sheet.get_real_cell(r, 2, &y);
    ours.ids += id;
    addRow(ours.rowsInOrder, id, x, y);
    ours.xs += x;
    ours.ys += y;
    ++ours.rows;
    if (!std::getline(in, line)) {
      if (same) why = "awk kept fewer rows";
      same = false;
      continue;
    }
    char* end = nullptr;
    const int64_t theirId = std::strtoll(line.c_str(), &end, 10);
    const double theirX = std::strtod(end + 1, &end), theirY = std::strtod(end + 1, &end);
    byAwk.ids += theirId;
    byAwk.xs += theirX;
    byAwk.ys += theirY;
    ++byAwk.rows;
    if (same && (theirId != id || theirX != x || theirY != y))
      same = false, why = "row " + std::to_string(r + 1) + ": " + std::to_string(id) + " vs awk's " + line;
  }
  if (std::getline(in, line)) {
    if (same) why = "awk kept more rows";
    same = false;
  }
  return same;
}

void print(const char* who, const Kept& k) {
  std::printf("  %-8s %lld rows, ids %lld, x %.10g, y %.10g\n", who, static_cast<long long>(k.rows),
              static_cast<long long>(k.ids), k.xs, k.ys);
}

struct Condition {
  const char* line;    // the BENCH line's name
  const char* script;  // the node's 定義
  const char* awk;     // the same on the text's fields
  const char* sql;     // the same in SQL
};

}  // namespace

int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  const int64_t budgetMb = benchrun::workMemoryMb();
  const std::string dir = benchrun::scratchRoot("filtering_bench");
  ::setenv("ROOTDIR_CMD", KBX_CMD_DIR, 1);
  const std::string qdt = dir + "/data.qdt", csv = dir + "/data.csv";
  std::printf("making %d rows ...\n", kRows);
  if (!benchdata::makeFilterTable(qdt, csv, kRows, budgetMb)) {
    std::printf("cannot make the data\n");
    return 1;
  }
  void* lib = ::dlopen((std::string(KBX_CMD_DIR) + "/ScriptPlug.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  auto* filtering = lib ? reinterpret_cast<PluginEntryFn*>(::dlsym(lib, "filtering")) : nullptr;
  if (!filtering) {
    std::printf("cannot load ScriptPlug.so: %s\n", ::dlerror());
    return 1;
  }
  // The status object keeps the file names' addresses: they live to the end.
  const std::string result = dir + "/temp/runDllResult.txt", stop = dir + "/temp/stop.txt",
                    statusFile = dir + "/temp/status.txt";
  std::ofstream(stop) << "0";
  const std::string load = "CREATE TABLE t AS SELECT * FROM read_csv('" + csv +
                           "', header = true, columns = {'id': 'INTEGER', 'x': 'DOUBLE', 'y': 'DOUBLE'})";
  bool loaded = false;

  const Condition conditions[] = {
      {"filtering-export", "table(\"x\")>0.5", "$2>0.5", "x > 0.5"},
      {"filtering-export-2cond", "table(\"x\")>0.5 & table(\"y\")<500", "$2>0.5 && $3<500", "x > 0.5 AND y < 500"},
  };
  bool differ = false, behind = false, overMemory = false;
  std::string lines, smallLines;
  // One run of the filter node's export at a memory setting, its result
  // written to resultQdt: its seconds and peak, or false when it failed.
  const std::string resultQdt = dir + "/result.qdt";
  auto runFilter = [&](const std::string& params, int64_t memoryMb, double& taken, double& peak) {
    dslib::KbxRunStatus runStatus("filtering", statusFile.c_str(), result.c_str(), stop.c_str(), nullptr, 0, 0,
                                  memoryMb);
    int16_t intArgs[4] = {-1, 0, 0, 0};
    double dblArgs[4] = {};
    intptr_t lngArgs[4] = {};
    benchrun::resetPeakMemory();
    auto t = Clock::now();
    filtering(intArgs, dblArgs, lngArgs, params.c_str(), "", &runStatus);
    auto* out = reinterpret_cast<dslib::DataSheet*>(lngArgs[0]);
    const bool written = out && out->write_to_binary_file(resultQdt);
    taken = seconds(t);
    peak = std::max(peak, benchrun::peakMemoryMb());  // the highest of the runs
    delete out;
    if (intArgs[0] != 0 || runStatus.result != 0 || !out || !written) {
      std::printf("the filtering run failed (result %d%s)\n", runStatus.result,
                  out && !written ? ", its result not written" : "");
      return false;
    }
    return true;
  };
  auto filterParams = [&](const Condition& c, int64_t memoryMb) {
    const std::string params = dir + "/filter" + std::to_string(memoryMb) + ".ifo";
    std::ofstream(params, std::ios::binary)
        << "## Filtering\r\nfunction=Filtering\r\nkey=1\r\nicon_name=filter\r\nmemo=\r\n定義=\r\n$$$start\r\n"
        << c.script << "\r\n$$$end\r\nmax_memory=" << memoryMb << "\r\ninput_qdt_file=" << qdt << "\r\n";
    return params;
  };
  for (const Condition& c : conditions) {
    const std::string params = filterParams(c, budgetMb);
    const std::string awk = std::string("awk -F, 'NR>1 && ") + c.awk + "' '" + csv + "' > '" + dir + "/awk.out'";
    double exportSec = 1e30, awkSec = 1e30, exportPeak = 0;
    for (int round = 0; round < kRounds; ++round) {
      double taken = 0;
      if (!runFilter(params, budgetMb, taken, exportPeak)) return 1;
      exportSec = std::min(exportSec, taken);
      const auto t = Clock::now();
      if (std::system(awk.c_str()) != 0) return std::printf("awk failed\n"), 1;
      awkSec = std::min(awkSec, seconds(t));
    }
    Kept ours, byAwk;
    std::string why;
    if (!sameRows(resultQdt, dir + "/awk.out", budgetMb, ours, byAwk, why))
      std::printf("the kept rows of the filter and awk differ: %s\n", why.c_str()), differ = true;
    // The first condition again within 64 MB, once: its rows against awk's.
    if (&c == &conditions[0]) {
      double taken = 0, peak = 0;
      Kept small, awkAgain;
      std::string smallWhy;
      if (!runFilter(filterParams(c, kSmallMb), kSmallMb, taken, peak)) return 1;
      if (!sameRows(resultQdt, dir + "/awk.out", kSmallMb, small, awkAgain, smallWhy))
        std::printf("the kept rows of the filter within 64 MB and awk differ: %s\n", smallWhy.c_str()), differ = true;
      char text[500];
      std::snprintf(text, sizeof text,
                    "BENCH %s-64MB %.2f Mrows/s vs awk %.2f Mrows/s (limit: ours held to a memory setting of 64 MB, "
                    "once, its result written to a file; %s)\n",
                    c.line, kRows / taken / 1e6, kRows / awkSec / 1e6, benchrun::peakNote(peak, kSmallMb).c_str());
      smallLines += text;
      std::string name = std::string(c.line) + "-64MB";
      overMemory = !benchrun::peakWithin(name.c_str(), peak, kSmallMb) || overMemory;
    }
    fs::remove(dir + "/awk.out");
    fs::remove(resultQdt);

    // DuckDB writes the kept rows into a new table of its database file, as
    // ours writes its data-sheet file and awk its text.
    const auto duck = duckdbrun::run(dir, loaded ? "" : load,
                                     std::string("CREATE OR REPLACE TABLE f AS SELECT * FROM t WHERE ") + c.sql,
                                     "SELECT count(*), sum(id), sum(x), sum(y), h.* FROM f, (" +
                                         rowhash::sql("f", kHashColumns) + ") AS h GROUP BY ALL",
                                     kRounds,
                                     &c != &conditions[std::size(conditions) - 1]);
    if (duck.state == duckdbrun::State::ran) loaded = true;

    std::printf("%s: %s\n", c.line, c.script);
    print("filter", ours);
    print("awk", byAwk);
    if (duck.state == duckdbrun::State::ran) {
      Kept byDuck;
      if (duck.rows.size() == 1 && duck.rows[0].size() == 7)
        byDuck = {std::stoll(duck.rows[0][0]), std::stoll(duck.rows[0][1]), std::strtod(duck.rows[0][2].c_str(), nullptr),
                  std::strtod(duck.rows[0][3].c_str(), nullptr),
                  rowhash::fromCells({duck.rows[0][4], duck.rows[0][5], duck.rows[0][6]})};
      print("DuckDB", byDuck);
      if (!(byDuck == ours)) std::printf("the kept rows of the filter and DuckDB differ\n"), differ = true;
    } else {
      std::printf("DuckDB: %s\n", duck.message.c_str());
      differ = true;
    }
    std::printf("%d rows: filtering export %.3f s, awk %.3f s\n", kRows, exportSec, awkSec);
    char text[700];
    const std::string oursNote = benchrun::oursNote(int(budgetMb), exportPeak);
    std::snprintf(text, sizeof text, "BENCH %s %.2f Mrows/s vs awk %.2f Mrows/s (result written to a file both; %s)\n",
                  c.line, kRows / exportSec / 1e6, kRows / awkSec / 1e6, oursNote.c_str());
    lines += text;
    behind = behind || exportSec > awkSec;
    overMemory = !benchrun::peakWithin(c.line, exportPeak, double(budgetMb)) || overMemory;
    if (duck.state == duckdbrun::State::ran) {
      std::snprintf(text, sizeof text,
                    "BENCH %s %.3f s vs duckdb %.3f s (result written into each one's own file; %s; %s)\n",
                    c.line, exportSec, duck.seconds, oursNote.c_str(), duckdbrun::threadNote(duck).c_str());
      lines += text;
      behind = behind || exportSec > duck.seconds;
    }
  }
  fs::remove_all(dir);
  if (differ) return std::printf("the filter failed a value check\n"), 1;
  std::fputs(lines.c_str(), stdout);
  std::fputs(smallLines.c_str(), stdout);
  if (behind) return std::printf("the filter is behind an anchor\n"), 1;
  return overMemory ? 1 : 0;
}
