// The pivot-table node's summary: the script the node writes (read the
// data-sheet file, summarise by two keys with a count, a sum and a mean,
// write the CSV file) run by kbxScript on 1,000,000 rows, beside sqlite3
// importing the same rows as CSV and grouping them.  Both start from the CSV
// file: ours makes the data-sheet file the node reads first.  Both in rows
// per second; the groups are checked by value, and a difference or ours
// slower fails the run.
#include <algorithm>
#include <unistd.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/Installed.h"
#include "bench/ScratchFolder.h"
#include "bench/TableCheck.h"
#include "nodeservers/sheetbridge/PivotRun.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace sheetbridge::pivot;

namespace {

constexpr int kRows = 1000000;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

int64_t lines(const fs::path& path) {
  std::ifstream in(path);
  int64_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// The node's summary rows (A, B, sum, mean, count) against sqlite3's (A, B,
// SUM, AVG, COUNT), matched by key: the same groups, the same counts, sums
// and means within rounding (the two add in different orders).
bool sameGroups(const tablecheck::Rows& own, const tablecheck::Rows& sql, std::string& why) {
  std::map<std::pair<std::string, std::string>, const std::vector<std::string>*> bySql;
  for (const auto& row : sql)
    if (row.size() == 5) bySql[{row[0], row[1]}] = &row;
  if (own.size() != sql.size() || bySql.size() != sql.size()) {
    why = "groups " + std::to_string(own.size()) + " vs " + std::to_string(sql.size());
    return false;
  }
  auto close = [](const std::string& a, const std::string& b) {
    const double x = std::strtod(a.c_str(), nullptr), y = std::strtod(b.c_str(), nullptr);
    return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(y));
  };
  for (const auto& row : own) {
    auto it = row.size() == 5 ? bySql.find({row[0], row[1]}) : bySql.end();
    if (it == bySql.end()) {
      why = "group " + (row.empty() ? std::string() : row[0]) + " not in sqlite3's";
      return false;
    }
    const auto& s = *it->second;
    if (row[4] != s[4] || !close(row[2], s[2]) || !close(row[3], s[3])) {
      why = "group " + row[0] + "," + row[1] + ": " + row[2] + "," + row[3] + "," + row[4] + " vs " + s[2] + "," +
            s[3] + "," + s[4];
      return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  const int workMb = benchrun::workMemoryMb();
  const fs::path dir = fs::temp_directory_path() / ("kbx-pivot-bench." + std::to_string(::getpid()));
  benchscratch::removeAtEnd(dir.string());
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string runner = "'" + std::string(KBX_BUILD_ROOT) + "/Cmd/kbxScript' '" + dir.string() + "' ";
  const fs::path csv = dir / "table.csv", qdt = dir / "table.qdt", out = dir / "summary.csv";
  {
    std::ofstream f(csv, std::ios::binary);
    f << "A,B,x\n";
    uint64_t state = 11;
    for (int i = 0; i < kRows; ++i) {
      auto next = [&state] { return (state = state * 6364136223846793005ULL + 1442695040888963407ULL) >> 33; };
      const uint64_t a = next() % 50, b = next() % 20;
      f << "g" << a << ',' << b << ',' << (next() % 100000) / 100.0 << '\n';
    }
  }
  // Both sides start from the CSV file: ours makes the data-sheet file the
  // node reads (as a data node holds it), sqlite3 imports it into a new
  // database.  Best of three of each, in turns.
  std::ofstream(dir / "make.txt", std::ios::binary)
      << "a=read_file(\"" << csv.string() << "\");\r\ndump_to_file(a,\"" << qdt.string() << "\");\r\n";
  // The node's items: A as row field, B as column field; the count, the
  // sum and the mean of x.
  PivotItems items;
  items.all = {"A", "B", "x.合計", "x.平均", std::string(kCountItem) + "."};
  items.data = {"x", "x", kCountItem};
  items.counts = {1, 1, 0, 3};
  std::ofstream(dir / "pivot.txt", std::ios::binary) << summaryScript(items, qdt.string(), true, out.string(), workMb);
  const std::string sql = "sqlite3 '" + (dir / "db.sqlite").string() +
                          "' '.mode csv' 'CREATE TABLE t(A TEXT, B INTEGER, x REAL);' '.import --skip 1 \"" +
                          csv.string() + "\" t' 'SELECT A, B, SUM(x), AVG(x), COUNT(*) FROM t GROUP BY A, B;' > '" +
                          (dir / "sql.csv").string() + "'";
  double makeSec = 0, summarySec = 0, ownSec = 1e30, sqlSec = 1e30;
  const std::string memoryArgument = " " + std::to_string(workMb) + " > /dev/null";
  for (int run = 0; run < 3; ++run) {
    auto t = Clock::now();
    if (std::system((runner + "'" + (dir / "make.txt").string() + "'" + memoryArgument).c_str()) != 0 ||
        !fs::exists(qdt))
      return std::printf("cannot make the data-sheet file\n"), 1;
    const double make = seconds(t);
    t = Clock::now();
    if (std::system((runner + "'" + (dir / "pivot.txt").string() + "'" + memoryArgument).c_str()) != 0)
      return std::printf("the summary script failed\n"), 1;
    const double summary = seconds(t);
    if (make + summary < ownSec) ownSec = make + summary, makeSec = make, summarySec = summary;

    fs::remove(dir / "db.sqlite");
    t = Clock::now();
    if (std::system(sql.c_str()) != 0) return std::printf("sqlite3 failed\n"), 1;
    sqlSec = std::min(sqlSec, seconds(t));
  }
  std::printf("CSV into the data-sheet file %.3f s, the summary script %.3f s\n", makeSec, summarySec);
  const int64_t ownGroups = lines(out) - 1;

  const int64_t sqlGroups = lines(dir / "sql.csv");
  std::string why;
  const bool same = sameGroups(tablecheck::readCsv(out.string(), true), tablecheck::readCsv((dir / "sql.csv").string(), false), why);
  fs::remove_all(dir);
  if (ownGroups != sqlGroups || ownGroups != 1000)
    return std::printf("the group counts differ: %lld vs %lld\n", (long long)ownGroups, (long long)sqlGroups), 1;
  if (!same) return std::printf("the summaries differ: %s\n", why.c_str()), 1;
  std::printf("%d rows, %lld groups, each with the same count, sum and mean: summary (CSV into the data-sheet file and "
              "the script) %.3f s, sqlite3 (import + GROUP BY) %.3f s\n",
              kRows, (long long)ownGroups, ownSec, sqlSec);
  std::printf("BENCH pivot-summary %.0f rows/s vs sqlite3-groupby %.0f rows/s (%s)\n", kRows / ownSec, kRows / sqlSec,
              benchrun::workMemoryNote(workMb).c_str());
  if (ownSec > sqlSec) return std::printf("behind the anchor\n"), 1;
  return 0;
}
