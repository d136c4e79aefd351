// The text import of the import library as the import dialog runs it: a
// 10-million-row CSV of five columns (an integer, two reals, a text and an
// integer), the first real column detected by "標準偏差" 3 and completed by
// "平均値", beside sqlite3 importing the same file into an in-memory table,
// both measured in this run, best of two each, in turns: our timer holds the
// import library's run from the file to the sheet in memory; sqlite3's its
// process less its check query's own time.  The row count, the integer
// columns' sums, the sum of y and of the label numbers are compared with
// sqlite3's before the figures print; the program fails on a difference or
// when the import is slower.
#include <cstdio>
#include <string>

#include "bench/BenchRun.h"
#include "bench/MemoryCeiling.h"

namespace {

constexpr int kRows = 10000000;

}  // namespace

int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  using benchrun::Clock;
  const std::string dir = benchrun::scratchRoot("kbx-import-bench");
  const std::string csv = dir + "/rows.csv";
  {
    FILE* out = std::fopen(csv.c_str(), "wb");
    if (!out) return std::printf("cannot write %s\n", csv.c_str()), 1;
    std::fprintf(out, "id,x,y,label,n\n");
    for (int r = 0; r < kRows; ++r) {
      // Every 1000th x is far out or missing.
      const int m = r % 1000;
      if (m == 7) std::fprintf(out, "%d,,%.2f,c%d,%d\n", r, r * 0.25, r % 50, r % 97);
      else std::fprintf(out, "%d,%.3f,%.2f,c%d,%d\n", r, m == 3 ? 1e9 : (r % 1000) * 0.5, r * 0.25, r % 50, r % 97);
    }
    std::fclose(out);
  }
  const std::string params = dir + "/import.ifo";
  {
    std::ofstream p(params, std::ios::binary);
    p << "##DataImport\r\nfunction=Not Defined\r\nkey=0\r\nicon_name=Not Defined\r\nmemo=Not Defined\r\n"
      << "区切り文字=カンマ\r\n行選択方法=全件選択\r\n先頭行を列名として使う=YES\r\n対象列数=5\r\n"
      << "対象列名1=id,整数,なし,,ユーザ指定,0\r\n対象列名2=x,実数,標準偏差,3,平均値,0.0\r\n"
      << "対象列名3=y,実数,なし,,ユーザ指定,0.0\r\n対象列名4=label,文字列,なし,,ユーザ指定,NA\r\n"
      << "対象列名5=n,整数,なし,,ユーザ指定,0\r\ninput_file=" << csv << "\r\ninput_org_file=" << csv
      << "\r\nmax_memory=2000\r\ninput=id,2,x,3,y,3,label,1,n,2\r\n";
  }
  PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, "ImportKit", "import");
  if (!fn) return 1;
  // sqlite3 importing the file into a table in memory; the check's SELECT
  // runs in the same process after the import, and its own time (".timer
  // on") is taken off sqlite3's.
  // (sqlite3 times the statements of a script it reads, not those given as
  // arguments.)
  std::ofstream(dir + "/import.sql") << ".mode csv\n.import \"" << csv
                                     << "\" t\n.timer on\nSELECT COUNT(*), SUM(id), SUM(n), SUM(y), "
                                        "SUM(CAST(substr(label, 2) AS INTEGER)) FROM t;\n";
  const std::string sql = "sqlite3 :memory: \".read '" + dir + "/import.sql'\" > '" + dir + "/count.txt'";
  double ownSec = 1e30, sqlSec = 1e30, ownPeak = 0;
  long long rows = 0, idSum = 0, nSum = 0, labelSum = 0;
  double x = 0, ySum = 0;
  // Best of two of each, in turns.
  for (int round = 0; round < 2; ++round) {
    double taken = 0;
    dslib::DataSheet* sheet = benchrun::call(fn, dir, params, {0}, 2000, taken);
    if (!sheet) return 1;
    ownSec = std::min(ownSec, taken);
    ownPeak = std::max(ownPeak, benchrun::lastCallPeakMb);
    rows = sheet->row_count();
    sheet->get_real_cell(3, 1, &x);  // row 3 held 1e9
    idSum = nSum = labelSum = 0;
    ySum = 0;
    for (int r = 0; r < rows; ++r) {
      int32_t id = 0, n = 0;
      double y = 0;
      sheet->get_int_cell(r, 0, &id);
      sheet->get_real_cell(r, 2, &y);
      sheet->get_int_cell(r, 4, &n);
      idSum += id;
      nSum += n;
      ySum += y;
      labelSum += std::atoi(sheet->string_cell(r, 3).c_str() + 1);
    }
    delete sheet;
    if (rows != kRows || x > 1000) return std::printf("the import is wrong (%lld rows, x %g)\n", rows, x), 1;

    const auto t = Clock::now();
    if (std::system(sql.c_str()) != 0) return std::printf("sqlite3 failed\n"), 1;
    const double whole = benchrun::seconds(t);
    double query = -1;
    std::ifstream timer(dir + "/count.txt");
    for (std::string line; std::getline(timer, line);)
      if (line.rfind("Run Time: real ", 0) == 0) query = std::atof(line.c_str() + 15);
    if (query < 0) return std::printf("sqlite3 printed no time of its query\n"), 1;
    sqlSec = std::min(sqlSec, whole - query);
  }
  // The same rows, integer sums and all, on both sides.
  long long sqlRows = -1, sqlIdSum = -1, sqlNSum = -1, sqlLabelSum = -1;
  double sqlYSum = -1;
  if (FILE* in = std::fopen((dir + "/count.txt").c_str(), "rb")) {
    if (std::fscanf(in, "%lld,%lld,%lld,%lf,%lld", &sqlRows, &sqlIdSum, &sqlNSum, &sqlYSum, &sqlLabelSum) != 5)
      sqlRows = -1;
    std::fclose(in);
  }
  std::filesystem::remove_all(dir);
  if (sqlRows != rows || sqlIdSum != idSum || sqlNSum != nSum || sqlYSum != ySum || sqlLabelSum != labelSum)
    return std::printf("the import and sqlite3 disagree: rows %lld/%lld, sum(id) %lld/%lld, sum(n) %lld/%lld, "
                       "sum(y) %.17g/%.17g, label numbers %lld/%lld\n",
                       rows, sqlRows, idSum, sqlIdSum, nSum, sqlNSum, ySum, sqlYSum, labelSum, sqlLabelSum),
           1;
  std::printf("%d rows, 5 columns: import %.3f s, sqlite3 :memory: .import %.3f s\n", kRows, ownSec, sqlSec);
  std::printf("BENCH import %.2f Mrows/s vs sqlite3-import %.2f Mrows/s (ours at a work memory of 2000 MB, %s)\n",
              kRows / ownSec / 1e6, kRows / sqlSec / 1e6, benchrun::peakNote(ownPeak, 2000).c_str());
  if (ownSec > sqlSec) return std::printf("behind: the import is slower than sqlite3\n"), 1;
  return benchrun::peakWithin("import", ownPeak, 2000) ? 0 : 1;
}
