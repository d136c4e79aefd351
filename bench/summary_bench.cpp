// The summary node's library run (合計 and 平均 by one key) as the node-run
// server makes it, on a binary data-sheet file of 10 million rows, beside awk
// and sqlite3 GROUP BY doing the same on the same rows as comma-separated
// text, in the same run.
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/BenchRun.h"
#include "bench/FilterTable.h"

namespace {

constexpr int kRows = 10000000;
constexpr int kGroups = 1000;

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

}  // namespace

int main() {
  using benchrun::Clock;
  const std::string dir = benchrun::scratchRoot("summary_bench");
  const std::string qdt = dir + "/data.qdt", csv = dir + "/data.csv";
  std::printf("making %d rows ...\n", kRows);
  if (!makeTable(qdt, csv)) return std::printf("cannot make the data\n"), 1;
  PluginEntryFn* summary = benchrun::loadExport(KBX_CMD_DIR, "StatSummary", "dsSummary1");
  if (!summary) return 1;
  const std::string params = dir + "/summary.ifo";
  std::ofstream(params, std::ios::binary)
      << "## Summary\r\nfunction=集計\r\nkey=1\r\nicon_name=n\r\nmemo=\r\n集計方法=サマリ\r\nサマリ項目=合計,平均\r\n"
      << "集計キー列名=k\r\n集計対象列名=x\r\n結果形式=リスト\r\ninput_qdt_file=" << qdt
      << "\r\nmax_memory=512\r\ninput=k,2,x,3\r\n";
  double ownSec = 0;
  dslib::DataSheet* out = benchrun::call(summary, dir, params, {0}, 512, ownSec);
  if (!out || out->row_count() != kGroups) return std::printf("the summary failed\n"), 1;
  delete out;

  auto t = Clock::now();
  const std::string awk = "awk -F, '{s[$1]+=$2; c[$1]++} END {for (k in s) print k \",\" s[k] \",\" s[k]/c[k]}' '" +
                          csv + "' > '" + dir + "/awk.csv'";
  if (std::system(awk.c_str()) != 0) return std::printf("awk failed\n"), 1;
  const double awkSec = benchrun::seconds(t);
  t = Clock::now();
  const std::string sql = "sqlite3 '" + dir + "/db.sqlite' '.mode csv' 'CREATE TABLE t(k INTEGER, x REAL);' "
                          "'.import \"" + csv + "\" t' "
                          "'SELECT k, SUM(x), AVG(x) FROM t GROUP BY k;' > '" + dir + "/sql.csv'";
  if (std::system(sql.c_str()) != 0) return std::printf("sqlite3 failed\n"), 1;
  const double sqlSec = benchrun::seconds(t);
  const int64_t awkGroups = benchrun::lineCount(dir + "/awk.csv"), sqlGroups = benchrun::lineCount(dir + "/sql.csv");
  std::filesystem::remove_all(dir);
  if (awkGroups != kGroups || sqlGroups != kGroups) return std::printf("the group counts differ\n"), 1;
  std::printf("%d rows, %d keys: dsSummary1 %.3f s, awk %.3f s, sqlite3 (import + GROUP BY) %.3f s\n", kRows, kGroups,
              ownSec, awkSec, sqlSec);
  std::printf("BENCH dsSummary1 %.2f Mrows/s vs awk %.2f Mrows/s\n", kRows / ownSec / 1e6, kRows / awkSec / 1e6);
  std::printf("BENCH dsSummary1 %.2f Mrows/s vs sqlite3-groupby %.2f Mrows/s\n", kRows / ownSec / 1e6,
              kRows / sqlSec / 1e6);
  return 0;
}
