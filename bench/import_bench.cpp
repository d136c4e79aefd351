// The text import of the import library as the import dialog runs it: a
// 10-million-row CSV of five columns (an integer, two reals, a text and an
// integer), the first real column detected by "標準偏差" 3 and completed by
// "平均値", beside sqlite3 importing the same file into an in-memory table,
// both measured in this run, best of two each, in turns.  Ours runs as an
// installed workbench runs it (the work memory of the system parameters,
// printed on the line with our peak memory); our timer holds the import
// library's run from the file to the sheet in memory, sqlite3's its whole
// process (started without a shell), which ends with the table in memory.
// Outside the timers every row is checked in order: a hash of each row's
// cells (bench/RowHash.h) over our sheet against sqlite3's of its table of
// the same file, in which the completion of x is made by its own SQL (the
// mean and population deviation of the x given, the cells farther than
// three deviations or empty given the mean of the rest), so that every
// completed cell is checked, not one.  A difference, or the import slower,
// fails the program.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/Installed.h"
#include "bench/MemoryCeiling.h"
#include "bench/RowHash.h"
#include "platform/ProgramRun.h"

namespace {

constexpr int kRows = 10000000;

// x rounded to thousandths and y to hundredths (as the file writes them),
// the label's number and whether it starts with "c": every cell of a row as
// whole numbers, the same on both sides (n renamed: the hash's own n is the
// row's place).
const std::vector<std::string> kHashColumns = {
    "id", "round(xf * 1000)", "round(y * 100)", "substr(label, 2)", "substr(label, 1, 1) = 'c'", "nn"};

// The SQL of the check over sqlite3's table t: the completion of x as the
// import's rule makes it (xf), then the rows' hash, the completed cells'
// count and the value they were given, one line each.
std::string checkSql() {
  const std::string x = "CAST(x AS REAL)";
  const std::string spread = "WITH s AS (SELECT avg(" + x + ") AS m, avg(" + x + " * " + x +
                             ") AS q FROM t WHERE x <> ''), ";
  const std::string out = "(x = '' OR (" + x + " - (SELECT m FROM s)) * (" + x +
                          " - (SELECT m FROM s)) > 9 * (SELECT q - m * m FROM s))";
  const std::string fill = "k AS (SELECT avg(" + x + ") AS v FROM t WHERE NOT " + out + "), ";
  const std::string rows = "r AS (SELECT id, CASE WHEN " + out + " THEN (SELECT v FROM k) ELSE " + x +
                           " END AS xf, y, label, n AS nn FROM t) ";
  std::string sql = spread + fill + rows + rowhash::sql("r", kHashColumns) + ";\n";
  sql += spread + fill.substr(0, fill.size() - 2) +
         " SELECT count(*), printf('%.17g', (SELECT v FROM k)) FROM t WHERE " + out + ";\n";
  return sql;
}

// The fields of a line of sqlite3's output ("a|b|c").
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, '|');) cells.push_back(cell);
  return cells;
}

}  // namespace

int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  using benchrun::Clock;
  const int workMb = benchrun::workMemoryMb();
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
      << "\r\nmax_memory=" << workMb << "\r\ninput=id,2,x,3,y,3,label,1,n,2\r\n";
  }
  PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, "ImportKit", "import");
  if (!fn) return 1;
  // sqlite3 importing the file into a table in memory, the whole process
  // timed; the check runs in a process of its own after the races.
  const std::vector<std::string> sqlite = {"sqlite3", ":memory:", ".import --csv '" + csv + "' t"};
  double ownSec = 1e30, sqlSec = 1e30, ownPeak = 0;
  rowhash::Hash ours;
  // Best of two of each, in turns.
  for (int round = 0; round < 2; ++round) {
    double taken = 0;
    dslib::DataSheet* sheet = benchrun::call(fn, dir, params, {0}, workMb, taken);
    if (!sheet) return 1;
    ownPeak = std::max(ownPeak, benchrun::lastCallPeakMb);
    ownSec = std::min(ownSec, taken);
    ours = rowhash::Hash{};
    for (int r = 0; r < sheet->row_count(); ++r) {
      int32_t id = 0, n = 0;
      double x = 0, y = 0;
      const bool read = sheet->get_int_cell(r, 0, &id) && sheet->get_real_cell(r, 1, &x) &&
                        sheet->get_real_cell(r, 2, &y) && sheet->get_int_cell(r, 4, &n);
      const std::string label = sheet->string_cell(r, 3);
      if (!read) return std::printf("row %d of the import cannot be read\n", r + 1), 1;
      ours.add({id, std::llround(x * 1000), std::llround(y * 100), label.empty() ? 0 : std::atoll(label.c_str() + 1),
                !label.empty() && label[0] == 'c', n});
    }
    delete sheet;

    const auto t = Clock::now();
    const auto end = platform::process::runToEnd(sqlite);
    if (!end.ok()) return std::printf("sqlite3 failed: %s\n", platform::process::failureText(end).c_str()), 1;
    sqlSec = std::min(sqlSec, benchrun::seconds(t));
  }
  // Every row in order against sqlite3's table with x completed by its SQL.
  std::ofstream(dir + "/check.sql") << ".import --csv '" << csv << "' t\n" << checkSql();
  platform::process::StartOptions toFile;
  toFile.stdoutFile = dir + "/check.txt";
  const auto checked = platform::process::runToEnd({"sqlite3", ":memory:", ".read '" + dir + "/check.sql'"}, toFile);
  std::vector<std::string> hashLine, fillLine;
  {
    std::ifstream in(dir + "/check.txt");
    std::string line;
    if (std::getline(in, line)) hashLine = fields(line);
    if (std::getline(in, line)) fillLine = fields(line);
  }
  std::filesystem::remove_all(dir);
  if (!checked.ok() || hashLine.size() != 3 || fillLine.size() != 2)
    return std::printf("sqlite3's check of the rows failed\n"), 1;
  const rowhash::Hash theirs = rowhash::fromCells(hashLine);
  if (!(ours == theirs))
    return std::printf("the import and sqlite3 with x completed by the rule differ: %lld rows against %lld, hashes "
                       "%s/%s and %s/%s\n",
                       static_cast<long long>(ours.rows), static_cast<long long>(theirs.rows),
                       rowhash::text(ours.sum).c_str(), rowhash::text(theirs.sum).c_str(),
                       rowhash::text(ours.squares).c_str(), rowhash::text(theirs.squares).c_str()),
           1;
  std::printf("%d rows, 5 columns, every row alike in order (x completed in %s cells with %s on both sides): "
              "import %.3f s, sqlite3 :memory: .import %.3f s\n",
              kRows, fillLine[0].c_str(), fillLine[1].c_str(), ownSec, sqlSec);
  std::printf("BENCH import %.2f Mrows/s vs sqlite3-import %.2f Mrows/s (%s; sqlite3's whole process into a table in "
              "memory, one thread)\n",
              kRows / ownSec / 1e6, kRows / sqlSec / 1e6, benchrun::oursNote(workMb, ownPeak).c_str());
  if (ownSec > sqlSec) return std::printf("behind: the import is slower than sqlite3\n"), 1;
  return benchrun::peakWithin("import", ownPeak, workMb) ? 0 : 1;
}
