// The summary node's library run (合計 and 平均 by one key) as the node-run
// server of an installed workbench makes it (the work memory of the system
// parameters, the thread rule of every parallel loop), from a binary
// data-sheet file of 10 million rows, beside awk over the same rows as
// comma-separated text, sqlite3 GROUP BY on the same rows in its own database
// file and DuckDB at its defaults on the same rows in its own database file,
// in the same run. Every side's groups, each of the result's rows (count, sum,
// mean per key), are checked against ours by value before the lines print.
// Each timer holds its side's read of its stored form and the grouping (our
// result sheet in memory, awk's file, sqlite3's and DuckDB's new table); best
// of three of each, in turns (DuckDB's three rounds in its own run).  The
// summary runs once more with its memory setting at 64 MB (dsSummary1-64MB, a
// limit): every group against the race's, its peak within 64 MB and the
// allowance.
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "bench/BenchRun.h"
#include "bench/DuckDb.h"
#include "bench/FilterTable.h"
#include "bench/Installed.h"

namespace {

constexpr int kRows = 10000000;
constexpr int kGroups = 1000;
constexpr int kSmallMb = 64;  // the small memory setting of the 64 MB line

bool makeTable(const std::string& qdt, const std::string& csv) {
  dslib::DataSheet sheet(int64_t(256));
  if (!sheet.create(2, {"k", "x"}, {2, 3}, kRows)) return false;
  std::FILE* text = std::fopen(csv.c_str(), "w");
  if (!text) return false;
  uint64_t state = 7;
  char row[12];
  for (int r = 0; r < kRows; ++r) {
    const int32_t k = static_cast<int32_t>(benchdata::valueOf(state) * kGroups);
    const double x = benchdata::valueOf(state) * 100;
    std::memcpy(row, &k, 4);
    std::memcpy(row + 4, &x, 8);
    if (!sheet.append_row(row)) return false;
    std::fprintf(text, "%d,%.17g\n", k, x);
  }
  std::fclose(text);
  return sheet.finish() && sheet.write_to_binary_file(qdt);
}

struct Group {
  int64_t count = 0;
  double sum = 0, mean = 0;
};
using Groups = std::map<int, Group>;

// "key,count,sum,mean" lines (sep between cells) into groups.
bool readGroups(std::istream& in, char sep, Groups& out) {
  for (std::string line; std::getline(in, line);) {
    std::istringstream cells(line);
    std::string k, n, s, m;
    if (!std::getline(cells, k, sep) || !std::getline(cells, n, sep) || !std::getline(cells, s, sep) ||
        !std::getline(cells, m, sep))
      return false;
    out[std::stoi(k)] = {std::stoll(n), std::strtod(s.c_str(), nullptr), std::strtod(m.c_str(), nullptr)};
  }
  return true;
}

// The first key whose group differs, or -1 when the two agree.
int firstDifference(const Groups& ours, const Groups& other) {
  if (ours.size() != other.size()) return ours.empty() ? 0 : ours.begin()->first;
  for (const auto& [k, g] : ours) {
    auto it = other.find(k);
    if (it == other.end() || it->second.count != g.count || !duckdbrun::sameReal(it->second.sum, g.sum) ||
        !duckdbrun::sameReal(it->second.mean, g.mean))
      return k;
  }
  return -1;
}

// The node's parameter file at a memory setting.
std::string summaryParams(const std::string& dir, const std::string& qdt, int memoryMb) {
  const std::string params = dir + "/summary" + std::to_string(memoryMb) + ".ifo";
  std::ofstream(params, std::ios::binary)
      << "## Summary\r\nfunction=集計\r\nkey=1\r\nicon_name=n\r\nmemo=\r\n集計方法=サマリ\r\nサマリ項目=合計,平均\r\n"
      << "集計キー列名=k\r\n集計対象列名=x\r\n結果形式=リスト\r\ninput_qdt_file=" << qdt
      << "\r\nmax_memory=" << memoryMb << "\r\ninput=k,2,x,3\r\n";
  return params;
}

// The groups of the node's result sheet.
Groups groupsOf(dslib::DataSheet& out) {
  Groups groups;
  out.reopen();
  for (int r = 0; r < out.row_count(); ++r) {
    int32_t k = 0, n = 0;
    Group g;
    out.get_int_cell(r, 0, &k);
    out.get_int_cell(r, 1, &n);
    out.get_real_cell(r, 2, &g.sum);
    out.get_real_cell(r, 3, &g.mean);
    g.count = n;
    groups[k] = g;
  }
  return groups;
}

}  // namespace

int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  using benchrun::Clock;
  const int workMb = benchrun::workMemoryMb();
  const std::string dir = benchrun::scratchRoot("summary_bench");
  const std::string qdt = dir + "/data.qdt", csv = dir + "/data.csv";
  std::printf("making %d rows ...\n", kRows);
  if (!makeTable(qdt, csv)) return std::printf("cannot make the data\n"), 1;
  PluginEntryFn* summary = benchrun::loadExport(KBX_CMD_DIR, "StatSummary", "dsSummary1");
  if (!summary) return 1;
  const std::string params = summaryParams(dir, qdt, workMb);
  const std::string awk = "awk -F, '{s[$1]+=$2; c[$1]++} END {for (k in s) printf \"%d,%d,%.17g,%.17g\\n\", k, c[k], "
                          "s[k], s[k]/c[k]}' '" + csv + "' > '" + dir + "/awk.csv'";
  const std::string db = dir + "/db.sqlite";
  const std::string load = "sqlite3 '" + db + "' '.mode csv' 'CREATE TABLE t(k INTEGER, x REAL);' '.import \"" + csv +
                           "\" t'";
  if (std::system(load.c_str()) != 0) return std::printf("sqlite3 import failed\n"), 1;
  const std::string group = "sqlite3 '" + db +
                            "' 'DROP TABLE IF EXISTS s; CREATE TABLE s AS SELECT k, COUNT(*) AS n, SUM(x) AS s, "
                            "AVG(x) AS a FROM t GROUP BY k;'";
  // Best of three of ours, awk and sqlite3, in turns.
  double ownSec = 1e30, awkSec = 1e30, sqlSec = 1e30, ownPeak = 0;
  dslib::DataSheet* out = nullptr;
  for (int round = 0; round < 3; ++round) {
    delete out;
    double taken = 0;
    out = benchrun::call(summary, dir, params, {0}, workMb, taken);
    if (!out || out->row_count() != kGroups || out->column_count() != 4) return std::printf("the summary failed\n"), 1;
    ownPeak = std::max(ownPeak, benchrun::lastCallPeakMb);  // the highest of the runs
    ownSec = std::min(ownSec, taken);
    auto t = Clock::now();
    if (std::system(awk.c_str()) != 0) return std::printf("awk failed\n"), 1;
    awkSec = std::min(awkSec, benchrun::seconds(t));
    t = Clock::now();
    if (std::system(group.c_str()) != 0) return std::printf("sqlite3 failed\n"), 1;
    sqlSec = std::min(sqlSec, benchrun::seconds(t));
  }
  const Groups ours = groupsOf(*out);
  delete out;
  // The same summary within 64 MB, once: every group against the race's.
  double smallSec = 0;
  out = benchrun::call(summary, dir, summaryParams(dir, qdt, kSmallMb), {0}, kSmallMb, smallSec);
  const double smallPeak = benchrun::lastCallPeakMb;
  if (!out || out->row_count() != kGroups || out->column_count() != 4)
    return std::printf("the summary within 64 MB failed\n"), 1;
  const Groups small = groupsOf(*out);
  delete out;

  // awk: the same groups from the text, every value printed exactly.
  const std::string dump = "sqlite3 -separator , '" + db + "' \"SELECT k, n, printf('%.17g', s), printf('%.17g', a) "
                           "FROM s\" > '" + dir + "/sql.csv'";
  if (std::system(dump.c_str()) != 0) return std::printf("sqlite3 failed\n"), 1;

  // DuckDB, its own database file; the groups into a table in memory.
  const auto duck = duckdbrun::run(
      dir, "CREATE TABLE t AS SELECT * FROM read_csv('" + csv + "', header = false, columns = {'k': 'INTEGER', 'x': 'DOUBLE'})",
      "CREATE OR REPLACE TEMP TABLE s AS SELECT k, COUNT(*) AS n, SUM(x) AS s, AVG(x) AS a FROM t GROUP BY k",
      "SELECT k, n, s, a FROM s", 3);

  Groups awkGroups, sqlGroups, duckGroups;
  std::ifstream awkIn(dir + "/awk.csv"), sqlIn(dir + "/sql.csv");
  const bool read = readGroups(awkIn, ',', awkGroups) && readGroups(sqlIn, ',', sqlGroups);
  std::filesystem::remove_all(dir);
  if (!read) return std::printf("cannot read the anchors' groups\n"), 1;
  int status = 0;
  auto check = [&](const char* who, const Groups& theirs) {
    const int k = firstDifference(ours, theirs);
    if (k >= 0) {
      std::printf("the groups of dsSummary1 and %s differ (key %d)\n", who, k);
      status = 1;
    }
  };
  if (ours.size() != kGroups) return std::printf("dsSummary1 made %zu groups\n", ours.size()), 1;
  check("awk", awkGroups);
  if (firstDifference(ours, small) >= 0) std::printf("the groups of dsSummary1 within 64 MB differ\n"), status = 1;
  check("sqlite3", sqlGroups);
  if (duck.state == duckdbrun::State::ran) {
    for (const auto& row : duck.rows)
      if (row.size() == 4) duckGroups[std::stoi(row[0])] = {std::stoll(row[1]), std::strtod(row[2].c_str(), nullptr),
                                                            std::strtod(row[3].c_str(), nullptr)};
    check("DuckDB", duckGroups);
  } else if (duck.state == duckdbrun::State::failed) {
    std::printf("DuckDB: %s\n", duck.message.c_str());
    status = 1;
  }
  if (status) return status;
  std::printf("%d rows, %d keys, groups agree by value: dsSummary1 %.3f s, awk %.3f s, sqlite3 GROUP BY %.3f s\n", kRows,
              kGroups, ownSec, awkSec, sqlSec);
  const std::string oursNote = benchrun::oursNote(workMb, ownPeak);
  std::printf("BENCH dsSummary1 %.2f Mrows/s vs awk %.2f Mrows/s (%s)\n", kRows / ownSec / 1e6, kRows / awkSec / 1e6,
              oursNote.c_str());
  std::printf("BENCH dsSummary1 %.2f Mrows/s vs sqlite3-groupby %.2f Mrows/s (%s; sqlite3 at its defaults)\n",
              kRows / ownSec / 1e6, kRows / sqlSec / 1e6, oursNote.c_str());
  if (ownSec > awkSec || ownSec > sqlSec) status = 1;
  if (duck.state == duckdbrun::State::ran) {
    std::printf("BENCH dsSummary1 %.3f s vs duckdb %.3f s (%s; %s)\n", ownSec, duck.seconds, oursNote.c_str(),
                duckdbrun::threadNote(duck).c_str());
    if (ownSec > duck.seconds) status = 1;
  }
  std::printf("BENCH dsSummary1-64MB %.2f Mrows/s vs awk %.2f Mrows/s (limit: ours held to a memory setting of 64 MB, "
              "once; %s)\n",
              kRows / smallSec / 1e6, kRows / awkSec / 1e6, benchrun::peakNote(smallPeak, kSmallMb).c_str());
  if (status) std::printf("dsSummary1 is behind an anchor\n");
  if (!benchrun::peakWithin("dsSummary1", ownPeak, workMb)) status = 1;
  if (!benchrun::peakWithin("dsSummary1-64MB", smallPeak, kSmallMb)) status = 1;
  return status;
}
