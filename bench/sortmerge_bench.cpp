// The sort node's and the merge node's library runs as the node-run server
// of an installed workbench makes them (the work memory of the system
// parameters, the thread rule of every parallel loop), on binary data-sheet
// files of 10 million rows, beside DuckDB on the same rows at its own
// defaults and sort + join doing the join on the same rows as comma-separated
// text, in the same run; and the sort within 64 MB beside GNU sort given the
// same 64 MB, and the merge with its memory setting at 64 MB, limits whose
// peaks are held within 64 MB and the allowance.  Every side's result is checked row by row against
// ours (every row compared, or DuckDB's hash of every row in order:
// bench/RowHash.h) before the lines print; a difference, or ours behind an
// anchor of a race, fails the benchmark.  Each timer holds its side's read of
// its stored form and the result made where the next step reads it: ours a
// result sheet in memory, as the server hands it on, DuckDB's a TEMP table
// in its session's memory (not written into its database file).  Ours and
// DuckDB run five times each, in turns, and each DuckDB line judges on the
// medians, printed beside the bests; the other anchors best of two of each,
// in the same turns.
#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/DuckDb.h"
#include "bench/FilterTable.h"
#include "bench/Installed.h"
#include "bench/RowHash.h"
#include "bench/Samples.h"

namespace {

constexpr int kRows = 10000000;
// Turns of ours and DuckDB on each race, judged on the medians.
constexpr int kTurns = 5;
// Turns of the other anchors (GNU sort, sort + join) and of the sort within
// 64 MB, the first of the turns above: best of these.
constexpr int kRounds = 2;
// Where both sides leave their result, said on the DuckDB lines.
constexpr const char* kResultEnd =
    "both results in memory where the next step reads them: ours a result sheet, DuckDB's a TEMP table";

// k1 in 0..999, k2 pseudo-random, v the row number.
bool makeSortTable(const std::string& qdt, const std::string& csv) {
  dslib::DataSheet sheet(int64_t(256));
  if (!sheet.create(3, {"k1", "k2", "v"}, {2, 2, 2}, kRows)) return false;
  std::FILE* text = std::fopen(csv.c_str(), "w");
  if (!text) return false;
  uint64_t state = 99;
  int32_t row[3];
  for (int r = 0; r < kRows; ++r) {
    row[0] = static_cast<int32_t>(benchdata::valueOf(state) * 1000);
    row[1] = static_cast<int32_t>(benchdata::valueOf(state) * 1e9);
    row[2] = r;
    if (!sheet.append_row(row)) return false;
    std::fprintf(text, "%d,%d,%d\n", row[0], row[1], row[2]);
  }
  std::fclose(text);
  return sheet.finish() && sheet.write_to_binary_file(qdt);
}

// key a permutation of 0..n-1 (step `step`), one value column.
bool makeKeyTable(const std::string& qdt, const std::string& csv, int64_t step, const char* value) {
  dslib::DataSheet sheet(int64_t(256));
  if (!sheet.create(2, {"key", value}, {2, 2}, kRows)) return false;
  std::FILE* text = std::fopen(csv.c_str(), "w");
  if (!text) return false;
  int32_t row[2];
  for (int r = 0; r < kRows; ++r) {
    row[0] = static_cast<int32_t>((int64_t(r) * step) % kRows);
    row[1] = r;
    if (!sheet.append_row(row)) return false;
    std::fprintf(text, "%d,%d\n", row[0], row[1]);
  }
  std::fclose(text);
  return sheet.finish() && sheet.write_to_binary_file(qdt);
}

std::string header(const char* method) {
  return std::string("## ") + method + "\r\nfunction=" + method + "\r\nkey=1\r\nicon_name=n\r\nmemo=\r\n";
}

// Every row of the sheet in order, 32-bit integer cells.
template <size_t Columns>
bool rowsOf(dslib::DataSheet& sheet, std::vector<std::array<int32_t, Columns>>& rows) {
  if (sheet.column_count() != Columns) return false;
  rows.resize(size_t(sheet.row_count()));
  for (int r = 0; r < sheet.row_count(); ++r)
    if (!sheet.get_row(r, rows[size_t(r)].data())) return false;
  return true;
}

template <size_t Columns>
rowhash::Hash hashOf(const std::vector<std::array<int32_t, Columns>>& rows) {
  rowhash::Hash h;
  for (const auto& r : rows) {
    if constexpr (Columns == 3) h.add({r[0], r[1], r[2]});
    else h.add({r[0], r[1]});
  }
  return h;
}

// A text file of "a,b,c" lines against the rows, every one in order.
bool sameRows(const std::string& csv, const std::vector<std::array<int32_t, 3>>& rows) {
  std::FILE* in = std::fopen(csv.c_str(), "r");
  if (!in) return false;
  long long a, b, c;
  size_t r = 0;
  bool same = true;
  for (; same && std::fscanf(in, "%lld,%lld,%lld", &a, &b, &c) == 3; ++r)
    same = r < rows.size() && rows[r][0] == a && rows[r][1] == b && rows[r][2] == c;
  std::fclose(in);
  return same && r == rows.size();
}

// k1 ascending, k2 descending within k1.
bool keyOrdered(const std::vector<std::array<int32_t, 3>>& rows) {
  for (size_t r = 1; r < rows.size(); ++r) {
    const auto &p = rows[r - 1], &q = rows[r];
    if (q[0] < p[0] || (q[0] == p[0] && q[1] > p[1])) return false;
  }
  return true;
}

// DuckDB's side checked by the hash of every row in order.
bool sameAsDuckDb(const duckdbrun::Run& duck, const rowhash::Hash& ours) {
  return !duck.rows.empty() && rowhash::fromCells(duck.rows[0]) == ours;
}

// DuckDB's sort keeps no order among equal keys: its keys checked in order,
// its whole rows in any order.
bool sameSortAsDuckDb(const duckdbrun::Run& duck, const std::vector<std::array<int32_t, 3>>& rows) {
  rowhash::Hash keys, whole;
  whole.inOrder = false;
  for (const auto& r : rows) {
    keys.add({r[0], r[1]});
    whole.add({r[0], r[1], r[2]});
  }
  if (duck.rows.empty() || duck.rows[0].size() != 6) return false;
  const auto& c = duck.rows[0];
  return rowhash::fromCells({c[0], c[1], c[2]}) == keys && rowhash::fromCells({c[3], c[4], c[5]}) == whole;
}

// One race's turns against DuckDB: each side's seconds per turn, and
// DuckDB's last run (its settings, its check rows) with its highest peak.
struct DuckRace {
  std::vector<double> ours, duck;
  duckdbrun::Run last;
};

// DuckDB's turn `turn` of kTurns, its timed part run once in a process of
// its own: the tables loaded (untimed) before the first, kept for the next,
// its result checked after the last.  False when it failed (the message in
// race.last).
bool duckTurn(DuckRace& race, const std::string& dir, const std::string& load, const std::string& timed,
              const std::string& check, int turn) {
  const bool first = turn == 0, last = turn == kTurns - 1;
  duckdbrun::Run run = duckdbrun::run(dir, first ? load : "", timed, last ? check : "", 1, !last);
  if (run.state != duckdbrun::State::ran) {
    race.last = std::move(run);
    return false;
  }
  race.duck.push_back(run.seconds);
  run.peakMb = std::max(run.peakMb, race.last.peakMb);
  race.last = std::move(run);
  return true;
}

// "M s (best B s)" of a side's turns.
std::string medianNote(const std::vector<double>& seconds) {
  char text[80];
  std::snprintf(text, sizeof text, "%.3f s (best %.3f s)", benchrun::median(seconds), benchrun::best(seconds));
  return text;
}

// The DuckDB race line, judged on the medians; false when ours is behind.
bool printDuckRace(const char* name, const DuckRace& race, const std::string& ours) {
  const double mine = benchrun::median(race.ours), theirs = benchrun::median(race.duck);
  std::printf("BENCH %s %.3f s vs duckdb %.3f s (medians of %d turns each, in turns, judged on them: ours %s, duckdb "
              "%s; %s; %s; %s)\n",
              name, mine, theirs, kTurns, medianNote(race.ours).c_str(), medianNote(race.duck).c_str(), ours.c_str(),
              duckdbrun::threadNote(race.last).c_str(), kResultEnd);
  return mine <= theirs;
}

// The merge's races at the work memory (sort + join, DuckDB) and its limit
// within 64 MB; false when a run fails, a row differs, a race is lost or a
// peak is over its ceiling.
bool mergeLines(const std::string& dir, int workMb, PluginEntryFn* merge1) {
  using benchrun::Clock;
  int status = 0;
  auto fail = [&](const char* what) {
    std::printf("%s\n", what);
    status = 1;
  };
  // Inner join of two tables on a key that is unique in each.
  const std::string a = dir + "/a.qdt", b = dir + "/b.qdt", ac = dir + "/a.csv", bc = dir + "/b.csv";
  if (!makeKeyTable(a, ac, 7, "a") || !makeKeyTable(b, bc, 13, "b")) return std::printf("cannot make the data\n"), false;
  auto paramsAt = [&](int memoryMb) {
    const std::string path = dir + "/merge" + std::to_string(memoryMb) + ".ifo";
    std::ofstream(path, std::ios::binary)
        << header("Merge") << "入力データ数=2\r\nマージ方法=列\r\nオプション=マージキー列指定\r\nマッチしない行を含む=00\r\n"
        << "キー列=key,key\r\n出力列選択1=11,key,a\r\n出力列選択2=01,b\r\nmax_memory=" << memoryMb
        << "\r\ninput_qdt_file1=" << a << "\r\ninput_qdt_file2=" << b << "\r\ninput1=key,2,key,2,a,2\r\ninput2=key,2,b,2\r\n";
    return path;
  };
  const std::string mergeParams = paramsAt(workMb);
  const std::string join = "export LC_ALL=C; sort -S 256M -T '" + dir + "' -t, -k1,1 '" + ac + "' > '" + dir +
                           "/as.csv' && sort -S 256M -T '" + dir + "' -t, -k1,1 '" + bc + "' > '" + dir +
                           "/bs.csv' && join -t, '" + dir + "/as.csv' '" + dir + "/bs.csv' > '" + dir + "/joined.csv'";
  // Ours and DuckDB in turns (DuckDB gives the joined rows in key order, as
  // the merge node does); sort + join in the first kRounds of them.
  const std::string duckJoinLoad =
      "CREATE TABLE a AS SELECT * FROM read_csv('" + ac +
      "', header = false, columns = {'key': 'INTEGER', 'a': 'INTEGER'}); "
      "CREATE TABLE b AS SELECT * FROM read_csv('" + bc + "', header = false, columns = {'key': 'INTEGER', 'b': 'INTEGER'})";
  const std::string duckJoinSql =
      "CREATE OR REPLACE TEMP TABLE j AS SELECT a.key, a.a, b.b FROM a JOIN b ON a.key = b.key ORDER BY a.key";
  DuckRace mergeRace;
  bool duckJoinRan = true;
  double joinSec = 1e30, mergePeak = 0;
  std::vector<std::array<int32_t, 3>> mergedRows;
  for (int turn = 0; turn < kTurns; ++turn) {
    double taken = 0;
    std::unique_ptr<dslib::DataSheet> merged(benchrun::call(merge1, dir, mergeParams, {0, 0}, workMb, taken));
    if (!merged || merged->row_count() != kRows || merged->column_count() != 3)
      return std::printf("the merge failed\n"), false;
    mergePeak = std::max(mergePeak, benchrun::lastCallPeakMb);
    mergeRace.ours.push_back(taken);
    if (turn == 0 && !rowsOf(*merged, mergedRows)) return std::printf("cannot read the merged rows\n"), false;
    merged.reset();
    duckJoinRan = duckJoinRan && duckTurn(mergeRace, dir, duckJoinLoad, duckJoinSql, rowhash::sql("j", {"key", "a", "b"}), turn);
    if (turn >= kRounds) continue;
    const auto t = Clock::now();
    if (std::system(join.c_str()) != 0) return std::printf("sort + join failed\n"), false;
    joinSec = std::min(joinSec, benchrun::seconds(t));
  }
  // The same merge within 64 MB, once: every row against the race's.
  double smallSec = 0;
  std::vector<std::array<int32_t, 3>> smallRows;
  {
    std::unique_ptr<dslib::DataSheet> merged(benchrun::call(merge1, dir, paramsAt(64), {0, 0}, 64, smallSec));
    if (!merged || merged->row_count() != kRows || !rowsOf(*merged, smallRows))
      return std::printf("the merge within 64 MB failed\n"), false;
  }
  const double smallPeak = benchrun::lastCallPeakMb;
  // join's rows come in the text order of the keys: in key order they must
  // be ours one by one.
  std::vector<std::array<int32_t, 3>> joinRows;
  if (std::FILE* in = std::fopen((dir + "/joined.csv").c_str(), "r")) {
    int k, x, y;
    while (std::fscanf(in, "%d,%d,%d", &k, &x, &y) == 3) joinRows.push_back({k, x, y});
    std::fclose(in);
  }
  std::filesystem::remove_all(dir);
  std::sort(joinRows.begin(), joinRows.end());
  bool ordered = true;
  for (size_t r = 1; r < mergedRows.size() && ordered; ++r) ordered = mergedRows[r - 1][0] < mergedRows[r][0];
  if (mergedRows.size() != size_t(kRows) || !ordered) fail("dsMerge1's rows are wrong or out of key order");
  if (joinRows != mergedRows) fail("the joined rows of dsMerge1 and sort + join differ");
  if (smallRows != mergedRows) fail("the joined rows of dsMerge1 within 64 MB and at the work memory differ");
  if (duckJoinRan) {
    if (!sameAsDuckDb(mergeRace.last, hashOf<3>(mergedRows))) fail("the joined rows of dsMerge1 and DuckDB differ");
  } else {
    std::printf("DuckDB: %s\n", mergeRace.last.message.c_str());
    status = 1;
  }
  // Against sort + join, ours' best of the same turns.
  const double mergeSec = benchrun::best({mergeRace.ours.begin(), mergeRace.ours.begin() + kRounds});
  std::printf("two %d-row tables on one key, rows agree one by one: dsMerge1 %.3f s (%d MB), sort + join %.3f s\n",
              kRows, mergeSec, workMb, joinSec);
  std::printf("BENCH dsMerge1 %.2f Mrows/s vs sort+join %.2f Mrows/s (%s; sort given 256 MB at its default threads)\n",
              kRows / mergeSec / 1e6, kRows / joinSec / 1e6, benchrun::oursNote(workMb, mergePeak).c_str());
  if (mergeSec > joinSec) fail("dsMerge1 is behind sort + join");
  if (duckJoinRan && !printDuckRace("dsMerge1", mergeRace, benchrun::oursNote(workMb, mergePeak)))
    fail("dsMerge1 is behind DuckDB on the medians");
  std::printf("BENCH dsMerge1-64MB %.2f Mrows/s vs sort+join %.2f Mrows/s (limit: ours held to a memory setting of 64 "
              "MB, once; %s)\n",
              kRows / smallSec / 1e6, kRows / joinSec / 1e6, benchrun::peakNote(smallPeak, 64).c_str());
  if (!benchrun::peakWithin("dsMerge1", mergePeak, workMb)) status = 1;
  if (!benchrun::peakWithin("dsMerge1-64MB", smallPeak, 64)) status = 1;
  return status == 0;
}

}  // namespace


int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  using benchrun::Clock;
  const int workMb = benchrun::workMemoryMb();
  const std::string dir = benchrun::scratchRoot("sortmerge_bench");
  const std::string qdt = dir + "/sort.qdt", csv = dir + "/sort.csv";
  std::printf("making %d rows ...\n", kRows);
  if (!makeSortTable(qdt, csv)) return std::printf("cannot make the data\n"), 1;

  PluginEntryFn* sort1 = benchrun::loadExport(KBX_CMD_DIR, "Pellmond", "dsSort1");
  PluginEntryFn* merge1 = benchrun::loadExport(KBX_CMD_DIR, "Pellmond", "dsMerge1");
  if (!sort1 || !merge1) return 1;
  int status = 0;
  auto fail = [&](const char* what) {
    std::printf("%s\n", what);
    status = 1;
  };

  // Sort on k1 ascending, k2 descending: at the work memory (the race), and
  // within 64 MB (the limit, beside GNU sort given the same memory).
  auto sortParams = [&](int memoryMb) {
    const std::string path = dir + "/sort" + std::to_string(memoryMb) + ".ifo";
    std::ofstream(path, std::ios::binary) << header("Sort") << "sort_key=k1,昇順,k2,降順\r\ninput_qdt_file=" << qdt
                                          << "\r\nmax_memory=" << memoryMb << "\r\ninput=k1,2,k2,2\r\n";
    return path;
  };
  const std::string raceParams = sortParams(workMb), limitParams = sortParams(64);
  const std::string gnu = "LC_ALL=C sort -s -S 64M -T '" + dir + "' -t, -k1,1n -k2,2nr '" + csv + "' > '" + dir +
                          "/sorted.csv'";
  // Ours and DuckDB in turns; the sort within 64 MB and GNU sort in the
  // first kRounds of them, best of those.
  const std::string duckLoad = "CREATE TABLE t AS SELECT * FROM read_csv('" + csv +
                               "', header = false, columns = {'k1': 'INTEGER', 'k2': 'INTEGER', 'v': 'INTEGER'})";
  const std::string duckSortSql = "CREATE OR REPLACE TEMP TABLE s AS SELECT * FROM t ORDER BY k1, k2 DESC";
  const std::string duckSortCheck =
      "SELECT * FROM (" + rowhash::sql("s", {"k1", "k2"}) + "), (" + rowhash::sql("s", {"k1", "k2", "v"}, false) + ")";
  DuckRace sortRace;
  bool duckSortRan = true;
  double limitSec = 1e30, gnuSec = 1e30, sortPeak = 0, limitPeak = 0;
  std::vector<std::array<int32_t, 3>> sortedRows, limitRows;
  for (int turn = 0; turn < kTurns; ++turn) {
    double taken = 0;
    std::unique_ptr<dslib::DataSheet> sorted(benchrun::call(sort1, dir, raceParams, {0}, workMb, taken));
    if (!sorted || sorted->row_count() != kRows) return std::printf("the sort failed\n"), 1;
    sortPeak = std::max(sortPeak, benchrun::lastCallPeakMb);  // the highest of the runs
    sortRace.ours.push_back(taken);
    if (turn == 0 && !rowsOf(*sorted, sortedRows)) return std::printf("cannot read the sorted rows\n"), 1;
    sorted.reset();
    duckSortRan = duckSortRan && duckTurn(sortRace, dir, duckLoad, duckSortSql, duckSortCheck, turn);
    if (turn >= kRounds) continue;
    sorted.reset(benchrun::call(sort1, dir, limitParams, {0}, 64, taken));
    if (!sorted || sorted->row_count() != kRows) return std::printf("the sort within 64 MB failed\n"), 1;
    limitPeak = std::max(limitPeak, benchrun::lastCallPeakMb);
    limitSec = std::min(limitSec, taken);
    if (turn == 0 && !rowsOf(*sorted, limitRows)) return std::printf("cannot read the sorted rows\n"), 1;
    sorted.reset();
    const auto t = Clock::now();
    if (std::system(gnu.c_str()) != 0) return std::printf("sort failed\n"), 1;
    gnuSec = std::min(gnuSec, benchrun::seconds(t));
  }
  if (!keyOrdered(sortedRows)) fail("dsSort1's rows are out of key order");
  // GNU sort is stable as ours is: its lines must be our rows in the same order.
  if (!sameRows(dir + "/sorted.csv", sortedRows)) fail("the rows of dsSort1 and sort differ");
  if (limitRows != sortedRows) fail("the rows of dsSort1 within 64 MB and at the work memory differ");
  limitRows.clear();
  limitRows.shrink_to_fit();
  if (duckSortRan) {
    if (!sameSortAsDuckDb(sortRace.last, sortedRows)) fail("the sorted rows of dsSort1 and DuckDB differ");
  } else {
    std::printf("DuckDB: %s\n", sortRace.last.message.c_str());
    status = 1;
  }
  sortedRows.clear();
  sortedRows.shrink_to_fit();
  std::printf("%d rows on two keys, rows agree one by one: dsSort1 %.3f s (%d MB), %.3f s (64 MB), sort -S 64M %.3f s "
              "(best of %d each, in turns)\n",
              kRows, benchrun::best({sortRace.ours.begin(), sortRace.ours.begin() + kRounds}), workMb, limitSec, gnuSec,
              kRounds);
  if (duckSortRan && !printDuckRace("dsSort1", sortRace, benchrun::oursNote(workMb, sortPeak)))
    fail("dsSort1 is behind DuckDB on the medians");
  std::printf("BENCH dsSort1-64MB %.2f Mrows/s vs sort-S64M %.2f Mrows/s (limit: ours held within a budget of 64 MB, "
              "its sorted runs on disk, on %s, %s; GNU sort given the same 64 MB at its default threads)\n",
              kRows / limitSec / 1e6, kRows / gnuSec / 1e6, platform::loopThreadsNote().c_str(),
              benchrun::peakNote(limitPeak, 64).c_str());
  if (!benchrun::peakWithin("dsSort1", sortPeak, workMb)) status = 1;
  if (!benchrun::peakWithin("dsSort1-64MB", limitPeak, 64)) status = 1;
  std::filesystem::remove(csv);
  std::filesystem::remove(qdt);
  std::filesystem::remove(dir + "/sorted.csv");

  if (!mergeLines(dir, workMb, merge1)) status = 1;
  return status;
}
