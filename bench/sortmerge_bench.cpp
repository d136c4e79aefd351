// The sort node's and the merge node's library runs as the node-run server
// makes them, on binary data-sheet files of 10 million rows, beside GNU sort
// (same memory) and sort + join doing the same work on the same rows as
// comma-separated text, and beside DuckDB on the same rows, in the same run.
// Every side's result is checked by value against ours (rows, key order,
// sums) before the lines print; a difference, or ours behind an anchor,
// fails the benchmark.  Each timer holds its side's read of its stored form
// and the result written (ours a result sheet in memory, as the server hands
// it on); best of two of each, in turns.  Every side runs at its default
// threads: ours on the idle cores (at most eight), GNU sort and DuckDB at
// their own settings.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/BenchRun.h"
#include "bench/DuckDb.h"
#include "bench/FilterTable.h"

namespace {

constexpr int kRows = 10000000;
constexpr int kRounds = 2;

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

// What the sides' sorted rows are compared by: the sums of the columns and of
// each key weighted by its row's position, so that a row out of place shows.
struct SortSums {
  int64_t rows = 0, k1 = 0, k2 = 0, v = 0, placedK1 = 0, placedK2 = 0, disorders = 0;
  void add(int32_t a, int32_t b, int32_t c) {
    const int64_t place = rows % 100;
    k1 += a;
    k2 += b;
    v += c;
    placedK1 += place * a;
    placedK2 += place * b;
    ++rows;
  }
  bool operator==(const SortSums&) const = default;
};

// The joined rows (key, a, b): sums that change when a pairing is wrong,
// and the keys out of ascending order.
struct JoinSums {
  int64_t rows = 0, key = 0, a = 0, b = 0, keyB = 0, aB = 0, disorders = 0;
  int64_t last = INT64_MIN;
  void add(int64_t k, int64_t x, int64_t y) {
    if (k < last) ++disorders;
    last = k;
    key += k;
    a += x;
    b += y;
    keyB += (k % 1000) * y;
    aB += (x % 1000) * y;
    ++rows;
  }
  bool sameValues(const JoinSums& o) const {
    return rows == o.rows && key == o.key && a == o.a && b == o.b && keyB == o.keyB && aB == o.aB;
  }
};

bool sortSumsOf(dslib::DataSheet& sheet, SortSums& sums) {
  int32_t row[3], prev[3] = {INT32_MIN, 0, 0};
  for (int r = 0; r < sheet.row_count(); ++r) {
    if (!sheet.get_row(r, row)) return false;
    if (r > 0 && (row[0] < prev[0] || (row[0] == prev[0] && row[1] > prev[1]))) ++sums.disorders;
    std::memcpy(prev, row, sizeof row);
    sums.add(row[0], row[1], row[2]);
  }
  return true;
}

// GNU sort is stable as ours is: its lines must be our rows in the same order.
bool sameSortedRows(dslib::DataSheet& sheet, const std::string& csv) {
  std::FILE* in = std::fopen(csv.c_str(), "r");
  if (!in) return false;
  int32_t row[3];
  int a, b, c;
  bool same = true;
  int r = 0;
  for (; same && std::fscanf(in, "%d,%d,%d", &a, &b, &c) == 3; ++r)
    same = r < sheet.row_count() && sheet.get_row(r, row) && row[0] == a && row[1] == b && row[2] == c;
  std::fclose(in);
  return same && r == sheet.row_count();
}

int64_t cell(const std::vector<std::string>& row, size_t i) { return i < row.size() ? std::stoll(row[i]) : -1; }

}  // namespace


int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  using benchrun::Clock;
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

  // Sort on k1 ascending, k2 descending within 64 MB.
  const std::string sortParams = dir + "/sort.ifo";
  std::ofstream(sortParams, std::ios::binary) << header("Sort") << "sort_key=k1,昇順,k2,降順\r\ninput_qdt_file=" << qdt
                                              << "\r\nmax_memory=64\r\ninput=k1,2,k2,2\r\n";
  const std::string gnu = "LC_ALL=C sort -s -S 64M -T '" + dir + "' -t, -k1,1n -k2,2nr '" + csv + "' > '" + dir +
                          "/sorted.csv'";
  // Best of kRounds of each, in turns.
  double sortSec = 1e30, gnuSec = 1e30;
  dslib::DataSheet* sorted = nullptr;
  for (int round = 0; round < kRounds; ++round) {
    delete sorted;
    double taken = 0;
    sorted = benchrun::call(sort1, dir, sortParams, {0}, 64, taken);
    if (!sorted || sorted->row_count() != kRows) return std::printf("the sort failed\n"), 1;
    sortSec = std::min(sortSec, taken);
    const auto t = Clock::now();
    if (std::system(gnu.c_str()) != 0) return std::printf("sort failed\n"), 1;
    gnuSec = std::min(gnuSec, benchrun::seconds(t));
  }
  const auto duckSort = duckdbrun::run(
      dir,
      "CREATE TABLE t AS SELECT * FROM read_csv('" + csv +
          "', header = false, columns = {'k1': 'INTEGER', 'k2': 'INTEGER', 'v': 'INTEGER'})",
      "CREATE OR REPLACE TABLE s AS SELECT * FROM t ORDER BY k1, k2 DESC",
      "SELECT count(*), sum(k1), sum(k2), sum(v), sum((n % 100) * k1), sum((n % 100) * k2), "
      "count(*) FILTER (WHERE p1 > k1 OR (p1 = k1 AND p2 < k2)) "
      "FROM (SELECT k1, k2, v, row_number() OVER () - 1 AS n, lag(k1) OVER () AS p1, lag(k2) OVER () AS p2 FROM s)",
      kRounds);
  SortSums ours;
  if (!sortSumsOf(*sorted, ours)) return std::printf("cannot read the sorted rows\n"), 1;
  if (ours.disorders != 0) fail("dsSort1's rows are out of key order");
  if (!sameSortedRows(*sorted, dir + "/sorted.csv")) fail("the rows of dsSort1 and sort differ");
  delete sorted;
  if (duckSort.state == duckdbrun::State::ran) {
    const auto& r = duckSort.rows.empty() ? std::vector<std::string>() : duckSort.rows[0];
    const SortSums theirs{cell(r, 0), cell(r, 1), cell(r, 2), cell(r, 3), cell(r, 4), cell(r, 5), cell(r, 6)};
    if (!(theirs == ours)) fail("the sorted rows of dsSort1 and DuckDB differ");
  } else if (duckSort.state == duckdbrun::State::failed) {
    std::printf("DuckDB: %s\n", duckSort.message.c_str());
    status = 1;
  }
  std::printf("%d rows on two keys in 64 MB, rows agree by value: dsSort1 %.3f s, sort %.3f s\n", kRows, sortSec,
              gnuSec);
  std::printf("BENCH dsSort1 %.2f Mrows/s vs sort-S64M %.2f Mrows/s (ours on the idle cores, at most 8, sort at its default threads)\n",
              kRows / sortSec / 1e6, kRows / gnuSec / 1e6);
  if (sortSec > gnuSec) fail("dsSort1 is behind sort");
  if (duckSort.state == duckdbrun::State::ran) {
    std::printf("BENCH dsSort1 %.3f s vs duckdb %.3f s (ours on the idle cores, at most 8, %s)\n", sortSec, duckSort.seconds,
                duckdbrun::threadNote(duckSort).c_str());
    if (sortSec > duckSort.seconds) fail("dsSort1 is behind DuckDB");
  }
  std::filesystem::remove(csv);
  std::filesystem::remove(qdt);
  std::filesystem::remove(dir + "/sorted.csv");

  // Inner join of two tables on a key that is unique in each.
  const std::string a = dir + "/a.qdt", b = dir + "/b.qdt", ac = dir + "/a.csv", bc = dir + "/b.csv";
  if (!makeKeyTable(a, ac, 7, "a") || !makeKeyTable(b, bc, 13, "b")) return std::printf("cannot make the data\n"), 1;
  const std::string mergeParams = dir + "/merge.ifo";
  std::ofstream(mergeParams, std::ios::binary)
      << header("Merge") << "入力データ数=2\r\nマージ方法=列\r\nオプション=マージキー列指定\r\nマッチしない行を含む=00\r\n"
      << "キー列=key,key\r\n出力列選択1=11,key,a\r\n出力列選択2=01,b\r\nmax_memory=256\r\ninput_qdt_file1=" << a
      << "\r\ninput_qdt_file2=" << b << "\r\ninput1=key,2,key,2,a,2\r\ninput2=key,2,b,2\r\n";
  const std::string join = "export LC_ALL=C; sort -S 256M -T '" + dir + "' -t, -k1,1 '" + ac + "' > '" + dir +
                           "/as.csv' && sort -S 256M -T '" + dir + "' -t, -k1,1 '" + bc + "' > '" + dir +
                           "/bs.csv' && join -t, '" + dir + "/as.csv' '" + dir + "/bs.csv' > '" + dir + "/joined.csv'";
  double mergeSec = 1e30, joinSec = 1e30;
  dslib::DataSheet* merged = nullptr;
  for (int round = 0; round < kRounds; ++round) {
    delete merged;
    double taken = 0;
    merged = benchrun::call(merge1, dir, mergeParams, {0, 0}, 256, taken);
    if (!merged || merged->row_count() != kRows || merged->column_count() != 3)
      return std::printf("the merge failed\n"), 1;
    mergeSec = std::min(mergeSec, taken);
    const auto t = Clock::now();
    if (std::system(join.c_str()) != 0) return std::printf("sort + join failed\n"), 1;
    joinSec = std::min(joinSec, benchrun::seconds(t));
  }
  JoinSums mergeSums;
  for (int r = 0; r < merged->row_count(); ++r) {
    int32_t row[3];
    if (!merged->get_row(r, row)) return std::printf("cannot read the merged rows\n"), 1;
    mergeSums.add(row[0], row[1], row[2]);
  }
  delete merged;
  // DuckDB gives the joined rows in key order, as the merge node does.
  const auto duckJoin = duckdbrun::run(
      dir,
      "CREATE TABLE a AS SELECT * FROM read_csv('" + ac +
          "', header = false, columns = {'key': 'INTEGER', 'a': 'INTEGER'}); "
          "CREATE TABLE b AS SELECT * FROM read_csv('" + bc +
          "', header = false, columns = {'key': 'INTEGER', 'b': 'INTEGER'})",
      "CREATE OR REPLACE TABLE j AS SELECT a.key, a.a, b.b FROM a JOIN b ON a.key = b.key ORDER BY a.key",
      "SELECT count(*), sum(key), sum(a), sum(b), sum((key % 1000)::BIGINT * b), sum((a % 1000)::BIGINT * b), "
      "count(*) FILTER (WHERE p > key) FROM (SELECT key, a, b, lag(key) OVER () AS p FROM j)",
      kRounds);
  JoinSums joinSums;  // join's rows come in the text order of the keys
  if (std::FILE* in = std::fopen((dir + "/joined.csv").c_str(), "r")) {
    long long k, x, y;
    while (std::fscanf(in, "%lld,%lld,%lld", &k, &x, &y) == 3) joinSums.add(k, x, y);
    std::fclose(in);
  }
  std::filesystem::remove_all(dir);
  if (mergeSums.rows != kRows || mergeSums.disorders != 0) fail("dsMerge1's rows are wrong or out of key order");
  if (!mergeSums.sameValues(joinSums)) fail("the joined rows of dsMerge1 and sort + join differ");
  if (duckJoin.state == duckdbrun::State::ran) {
    const auto& r = duckJoin.rows.empty() ? std::vector<std::string>() : duckJoin.rows[0];
    JoinSums theirs;
    theirs.rows = cell(r, 0);
    theirs.key = cell(r, 1);
    theirs.a = cell(r, 2);
    theirs.b = cell(r, 3);
    theirs.keyB = cell(r, 4);
    theirs.aB = cell(r, 5);
    if (!mergeSums.sameValues(theirs) || cell(r, 6) != 0) fail("the joined rows of dsMerge1 and DuckDB differ");
  } else if (duckJoin.state == duckdbrun::State::failed) {
    std::printf("DuckDB: %s\n", duckJoin.message.c_str());
    status = 1;
  }
  std::printf("two %d-row tables on one key, rows agree by value: dsMerge1 %.3f s, sort + join %.3f s\n", kRows,
              mergeSec, joinSec);
  std::printf("BENCH dsMerge1 %.2f Mrows/s vs sort+join %.2f Mrows/s (ours on the idle cores, at most 8, sort at its default threads)\n",
              kRows / mergeSec / 1e6, kRows / joinSec / 1e6);
  if (mergeSec > joinSec) fail("dsMerge1 is behind sort + join");
  if (duckJoin.state == duckdbrun::State::ran) {
    std::printf("BENCH dsMerge1 %.3f s vs duckdb %.3f s (ours on the idle cores, at most 8, %s)\n", mergeSec, duckJoin.seconds,
                duckdbrun::threadNote(duckJoin).c_str());
    if (mergeSec > duckJoin.seconds) fail("dsMerge1 is behind DuckDB");
  }
  return status;
}
