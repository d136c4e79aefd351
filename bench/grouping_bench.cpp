// The grouping node's run as the node-run server makes it: the export
// `grouping` of ScriptPlug reads a 10-million-row binary data-sheet file and
// appends two group columns through the script engine, a numeric column cut
// into 5 intervals and a text column's 8 values put into 3 sets; the result
// sheet is written to a data-sheet file inside the timer.  Beside it, in the
// same run, awk bins the same rows from comma-separated text into a file, and
// DuckDB at its default threads adds the same two columns to the same rows,
// held in its own database file, into a new table of that file (ours on the
// Ours runs as an installed workbench runs it (the work memory of the system
// parameters, the loader host's heap settings, the thread rule of every
// parallel loop), DuckDB at its defaults.  Ours' written file is read back
// and checked row by row against awk's lines (every cell); DuckDB's rows by
// the hash of every row in order (id, key and both groups: bench/RowHash.h)
// and its groups by their rows and the sum of their ids.  A difference, or
// ours behind awk or DuckDB, fails.  The export runs once more with its
// memory setting at 64 MB (grouping-export-64MB, a limit): every row against
// awk's and the race's, its peak within 64 MB and the allowance.
#include <dlfcn.h>

#include <chrono>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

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
constexpr int64_t kSmallMb = 64;  // the small memory setting of the 64 MB line
const char* kKeys[] = {"s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7"};

using benchrun::seconds;

// The row hash's whole numbers of a row: its id, the key's digit (s0..s7),
// the interval's digit (G1..G5) and the set's letter (A..C).
void addRow(rowhash::Hash& h, int64_t id, const std::string& k, const std::string& xGroup, const std::string& kGroup) {
  auto last = [](const std::string& t) -> int64_t { return t.empty() ? -1 : t.back(); };
  h.add({id, last(k) - '0', last(xGroup) - '0', kGroup.empty() ? -1 : int64_t(kGroup[0])});
}

// Per group name: its rows and the sum of their ids.
struct Group {
  int64_t rows = 0, ids = 0;
  bool operator==(const Group&) const = default;
};
using Groups = std::map<std::string, Group>;

// id (integer), x (real in [0, 1000)) and k (one of the eight keys), as a
// data-sheet file and as text.
bool makeTable(const std::string& qdt, const std::string& csv, int64_t budgetMb) {
  dslib::DataSheet sheet(budgetMb);
  if (!sheet.create(3, {"id", "x", "k"}, {2, 3, 1}, kRows)) return false;
  std::FILE* text = std::fopen(csv.c_str(), "w");
  if (!text) return false;
  std::fprintf(text, "id,x,k\n");
  sheet.begin_strings();
  uint64_t state = 12345;
  std::vector<char> row(sheet.row_width());
  for (int r = 0; r < kRows; ++r) {
    const double x = benchdata::valueOf(state) * 1000;
    const char* key = kKeys[static_cast<int>(benchdata::valueOf(state) * 8)];
    const int32_t code = sheet.intern_string(key, 2);
    std::memcpy(row.data() + sheet.cell_offset(0), &r, 4);
    std::memcpy(row.data() + sheet.cell_offset(1), &x, 8);
    std::memcpy(row.data() + sheet.cell_offset(2), &code, 4);
    if (!sheet.append_row(row.data())) return false;
    std::fprintf(text, "%d,%.17g,%s\n", r, x, key);
  }
  sheet.end_strings();
  std::fclose(text);
  return sheet.finish() && sheet.write_to_binary_file(qdt);
}

// The node's parameter file at a memory setting.
std::string groupingParams(const std::string& dir, const std::string& qdt, int64_t memoryMb) {
  const std::string params = dir + "/grouping" + std::to_string(memoryMb) + ".ifo";
  std::ofstream(params, std::ios::binary)
      << "## Grouping\r\nfunction=Grouping\r\nkey=1\r\nicon_name=grouping\r\nmemo=\r\n指定列数=2\r\n"
      << "指定列1=x,数値,x.Grp,20,5,-inf,G1,200,G2,400,G3,600,G4,800,G5\r\n"
      << "指定列2=k,カテゴリ,k.Grp,3,s0,A,s1,A,s2,A,s3,B,s4,B,s5,B,s6,C,s7,C\r\n"
      << "input_qdt_file=" << qdt << "\r\nmax_memory=" << memoryMb << "\r\ninput=x,3,k,1\r\n";
  return params;
}

// One run of the grouping export at a memory setting, its result written to
// `resultQdt`: its seconds, its peak raised to the highest of the runs;
// false, with a line, when it failed.
bool runGrouping(PluginEntryFn* grouping, const std::string& dir, const std::string& params, int64_t memoryMb,
                 const std::string& resultQdt, double& taken, double& peak) {
  const std::string result = dir + "/temp/runDllResult.txt", stop = dir + "/temp/stop.txt",
                    statusFile = dir + "/temp/status.txt";
  dslib::KbxRunStatus status("grouping", statusFile.c_str(), result.c_str(), stop.c_str(), nullptr, 0, 0, memoryMb);
  int16_t intArgs[4] = {-1, 0, 0, 0};
  double dblArgs[4] = {};
  intptr_t lngArgs[4] = {};
  benchrun::resetPeakMemory();
  const auto t = Clock::now();
  grouping(intArgs, dblArgs, lngArgs, params.c_str(), "", &status);
  auto* out = reinterpret_cast<dslib::DataSheet*>(lngArgs[0]);
  const bool written = out && out->write_to_binary_file(resultQdt);
  taken = seconds(t);
  peak = std::max(peak, benchrun::peakMemoryMb());
  const bool ok = intArgs[0] == 0 && out && out->column_count() == 5 && written;
  delete out;
  if (!ok)
    std::printf("the grouping run failed (result %d%s)\n", status.result, out && !written ? ", its result not written" : "");
  return ok;
}

// Ours' written rows against awk's lines, cell by cell, the groups of both
// and ours' hash of every row in order gathered; empty, or what differs.
std::string compareWithAwk(const std::string& resultQdt, const std::string& awkOut, int64_t memoryMb, Groups& ours,
                           Groups& byAwk, rowhash::Hash& oursInOrder) {
  std::string why;
  dslib::DataSheet sheet(memoryMb);
  if (!sheet.read_from_binary_file(resultQdt) || sheet.column_count() != 5)
    return "the grouping's written file cannot be read";
  std::ifstream in(awkOut);
  std::string line;
  for (int r = 0; r < sheet.row_count(); ++r) {
    int32_t id = 0;
    double x = 0;
    sheet.get_int_cell(r, 0, &id);
    sheet.get_real_cell(r, 1, &x);
    std::string row = sheet.string_cell(r, 2) + "," + sheet.string_cell(r, 3) + "," + sheet.string_cell(r, 4);
    addRow(oursInOrder, id, sheet.string_cell(r, 2), sheet.string_cell(r, 3), sheet.string_cell(r, 4));
    for (int c = 3; c < 5; ++c) {
      Group& g = ours[sheet.string_cell(r, c)];
      ++g.rows;
      g.ids += id;
    }
    if (!std::getline(in, line)) {
      if (why.empty()) why = "awk wrote fewer rows";
      continue;
    }
    char* end = nullptr;
    const int64_t theirId = std::strtoll(line.c_str(), &end, 10);
    const double theirX = std::strtod(end + 1, &end);
    const size_t last = line.rfind(','), before = line.rfind(',', last - 1);
    for (const std::string& name : {line.substr(last + 1), line.substr(before + 1, last - before - 1)}) {
      ++byAwk[name].rows;
      byAwk[name].ids += theirId;
    }
    if (why.empty() && (theirId != id || theirX != x || row != std::string(end + 1)))
      why = "row " + std::to_string(r + 1) + ": " + std::to_string(id) + "," + row + " vs awk's " + line;
  }
  if (std::getline(in, line) && why.empty()) why = "awk wrote more rows";
  return why;
}

}  // namespace

int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  const int64_t budgetMb = benchrun::workMemoryMb();
  const std::string dir = benchrun::scratchRoot("grouping_bench");
  ::setenv("ROOTDIR_CMD", KBX_CMD_DIR, 1);
  const std::string qdt = dir + "/data.qdt", csv = dir + "/data.csv";
  std::printf("making %d rows ...\n", kRows);
  if (!makeTable(qdt, csv, budgetMb)) {
    std::printf("cannot make the data\n");
    return 1;
  }
  const std::string params = groupingParams(dir, qdt, budgetMb);

  void* lib = ::dlopen((std::string(KBX_CMD_DIR) + "/ScriptPlug.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  auto* grouping = lib ? reinterpret_cast<PluginEntryFn*>(::dlsym(lib, "grouping")) : nullptr;
  if (!grouping) {
    std::printf("cannot load ScriptPlug.so: %s\n", ::dlerror());
    return 1;
  }
  std::ofstream(dir + "/temp/stop.txt") << "0";

  const std::string resultQdt = dir + "/result.qdt";
  const std::string awk =
      "awk -F, 'BEGIN{OFS=\",\"; s[\"s0\"]=s[\"s1\"]=s[\"s2\"]=\"A\"; s[\"s3\"]=s[\"s4\"]=s[\"s5\"]=\"B\"; "
      "s[\"s6\"]=s[\"s7\"]=\"C\"} NR>1 {x=$2+0; g=x<200?\"G1\":x<400?\"G2\":x<600?\"G3\":x<800?\"G4\":\"G5\"; "
      "print $0,g,s[$3]}' '" + csv + "' > '" + dir + "/awk.out'";
  double exportSec = 1e30, awkSec = 1e30, exportPeak = 0;
  Groups ours, byAwk, byDuck;
  rowhash::Hash oursInOrder;
  for (int round = 0; round < 2; ++round) {
    double taken = 0;
    if (!runGrouping(grouping, dir, params, budgetMb, resultQdt, taken, exportPeak)) return 1;
    exportSec = std::min(exportSec, taken);
    const auto t = Clock::now();
    if (std::system(awk.c_str()) != 0) return std::printf("awk failed\n"), 1;
    awkSec = std::min(awkSec, seconds(t));
  }
  // Ours' written rows against awk's lines, cell by cell; the groups of both.
  const std::string why = compareWithAwk(resultQdt, dir + "/awk.out", budgetMb, ours, byAwk, oursInOrder);
  // The same export within 64 MB, once: every row against the race's.
  double smallSec = 0, smallPeak = 0;
  Groups smallGroups, awkAgain;
  rowhash::Hash smallInOrder;
  if (!runGrouping(grouping, dir, groupingParams(dir, qdt, kSmallMb), kSmallMb, resultQdt, smallSec, smallPeak))
    return 1;
  const std::string smallWhy =
      compareWithAwk(resultQdt, dir + "/awk.out", kSmallMb, smallGroups, awkAgain, smallInOrder);
  // DuckDB: the same two group columns added into a new table of its
  // database file, as ours writes its data-sheet file and awk its text.
  const auto duck = duckdbrun::run(
      dir,
      "CREATE TABLE t AS SELECT * FROM read_csv('" + csv +
          "', header = true, columns = {'id': 'INTEGER', 'x': 'DOUBLE', 'k': 'VARCHAR'})",
      "CREATE OR REPLACE TABLE g AS SELECT *, CASE WHEN x < 200 THEN 'G1' WHEN x < 400 THEN 'G2' WHEN x < 600 THEN "
      "'G3' WHEN x < 800 THEN 'G4' ELSE 'G5' END AS \"x.Grp\", CASE WHEN k IN ('s0', 's1', 's2') THEN 'A' WHEN k IN "
      "('s3', 's4', 's5') THEN 'B' WHEN k IN ('s6', 's7') THEN 'C' END AS \"k.Grp\" FROM t",
      "SELECT u.grp, count(*), sum(u.id), h.* FROM (SELECT \"x.Grp\" AS grp, id FROM g UNION ALL SELECT \"k.Grp\", id "
      "FROM g) AS u, (" +
          rowhash::sql("g", {"id", "ascii(right(k, 1)) - 48", "ascii(right(\"x.Grp\", 1)) - 48", "ascii(\"k.Grp\")"}) +
          ") AS h GROUP BY ALL",
      2);
  fs::remove_all(dir);
  rowhash::Hash duckInOrder{-1};
  if (duck.state == duckdbrun::State::ran)
    for (const auto& row : duck.rows) {
      if (row.size() != 6) continue;
      byDuck[row[0]] = {std::stoll(row[1]), std::stoll(row[2])};
      duckInOrder = rowhash::fromCells({row[3], row[4], row[5]});
    }
  for (const auto& [group, g] : ours)
    std::printf("%s: grouping %lld rows (ids %lld), awk %lld (%lld), DuckDB %lld (%lld)\n", group.c_str(),
                static_cast<long long>(g.rows), static_cast<long long>(g.ids), static_cast<long long>(byAwk[group].rows),
                static_cast<long long>(byAwk[group].ids), static_cast<long long>(byDuck[group].rows),
                static_cast<long long>(byDuck[group].ids));
  if (!why.empty()) return std::printf("the rows of the grouping and awk differ: %s\n", why.c_str()), 1;
  if (!smallWhy.empty() || !(smallInOrder == oursInOrder))
    return std::printf("the rows of the grouping within 64 MB differ: %s\n", smallWhy.c_str()), 1;
  if (ours.size() != 8 || ours != byAwk) return std::printf("the groups of the grouping and awk differ\n"), 1;
  if (duck.state != duckdbrun::State::ran) return std::printf("DuckDB: %s\n", duck.message.c_str()), 1;
  if (ours != byDuck || !(oursInOrder == duckInOrder))
    return std::printf("the rows or groups of the grouping and DuckDB differ\n"), 1;
  std::printf("%d rows: grouping export %.3f s, awk %.3f s\n", kRows, exportSec, awkSec);
  const std::string oursNote = benchrun::oursNote(int(budgetMb), exportPeak);
  std::printf("BENCH grouping-export %.2f Mrows/s vs awk %.2f Mrows/s (result written to a file both; %s)\n",
              kRows / exportSec / 1e6, kRows / awkSec / 1e6, oursNote.c_str());
  std::printf("BENCH grouping-export %.3f s vs duckdb %.3f s (result written into each one's own file; %s; %s)\n",
              exportSec, duck.seconds, oursNote.c_str(), duckdbrun::threadNote(duck).c_str());
  std::printf("BENCH grouping-export-64MB %.2f Mrows/s vs awk %.2f Mrows/s (limit: ours held to a memory setting of 64 "
              "MB, once, its result written to a file; %s)\n",
              kRows / smallSec / 1e6, kRows / awkSec / 1e6, benchrun::peakNote(smallPeak, kSmallMb).c_str());
  int status = 0;
  if (exportSec > awkSec) status = 1, std::printf("the grouping is behind awk\n");
  if (exportSec > duck.seconds)
    status = 1, std::printf("the grouping is behind DuckDB\n");
  if (!benchrun::peakWithin("grouping-export", exportPeak, double(budgetMb))) status = 1;
  if (!benchrun::peakWithin("grouping-export-64MB", smallPeak, double(kSmallMb))) status = 1;
  return status;
}
