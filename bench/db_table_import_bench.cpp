// A database-table node's import as the node runs it: the import library's
// "db_import" reads every row of a 200,000-row SQLite table (an integer, a
// real and a text column) under the "##DatabaseImport" file the import
// dialog writes (the connection made through unixODBC, the rows then read
// with libsqlite3 from the database file the driver names), and the sheet is
// written as the node's data-sheet file.  Beside it, in the same run, the
// sqlite3 shell writes the same table as CSV (`sqlite3 -csv -header DB
// "SELECT * FROM t"`); best of three of each, in turns.  The data-sheet file
// is then read back and checked cell by cell against the CSV; a difference,
// ours slower, or ours' peak above its ceiling (bench/MemoryCeiling.h: the
// highest of the runs, above what the process held before each) fails the
// run.
#include <cstdio>
#include <string>

#include "bench/BenchRun.h"
#include "bench/Installed.h"
#include "bench/MemoryCeiling.h"
#include "bench/TableCheck.h"

namespace {

constexpr int kRows = 200000;

}  // namespace

int main(int, char** argv) {
  // The import runs in the loader's host process for a user.
  benchrun::likeTheLoaderHost(argv);
  const int workMb = benchrun::workMemoryMb();
  using benchrun::Clock;
  const std::string dir = benchrun::scratchRoot("kbx-db-table-import-bench");
  const std::string db = dir + "/rows.sqlite", csv = dir + "/rows.csv", qdt = dir + "/qelNode1.result.qdt";
  {
    // The table is made by the sqlite3 shell from a generated script.
    std::ofstream sql(dir + "/make.sql");
    sql << "CREATE TABLE t (id INTEGER, value DOUBLE, label VARCHAR(40));\nBEGIN;\n";
    for (int r = 0; r < kRows; ++r)
      sql << "INSERT INTO t VALUES (" << r << "," << r * 0.25 + 0.5 << ",'label" << r % 997 << "');\n";
    sql << "COMMIT;\n";
  }
  if (std::system(("sqlite3 '" + db + "' < '" + dir + "/make.sql'").c_str()) != 0)
    return std::printf("sqlite3 could not make the table\n"), 1;
  std::ofstream(dir + "/odbcinst.ini") << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n";
  std::ofstream(dir + "/odbc.ini") << "[kbxbench]\nDriver=SQLite3\nDatabase=" << db << "\n";
  ::setenv("ODBCSYSINI", dir.c_str(), 1);
  ::setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);

  const std::string params = dir + "/qelNode1.result.ifo";
  std::ofstream(params, std::ios::binary)
      << "##DatabaseImport\r\nfunction=Not Defined\r\nkey=1\r\nicon_name=t\r\nmemo=\r\n行選択方法=全件選択\r\n"
      << "USE_REMARKS=NO\r\n対象列数=3\r\n対象列名1=id,整数,なし,,ユーザ指定,0\r\n"
      << "対象列名2=value,実数,なし,,ユーザ指定,0.0\r\n対象列名3=label,文字列,なし,,ユーザ指定,NA\r\n"
      << "table_name=t\r\nmax_memory=" << workMb << "\r\ninput=id,2,value,3,label,1\r\n"
      << "DB接続文字列=DSN=kbxbench;UID=***;PWD=***\r\n";
  PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, "ImportKit", "db_import");
  if (!fn) return 1;

  const std::string result = dir + "/temp/runDllResult.txt", stop = dir + "/temp/stop.txt",
                    statusFile = dir + "/temp/status.txt";
  std::ofstream(stop) << "0";
  double ownSec = 1e30, shellSec = 1e30, peakMb = 0;
  bool written = true, dumped = true;
  int rows = 0, runResult = 0;
  for (int run = 0; run < 3 && written && dumped; ++run) {
    dslib::KbxRunStatus status("bench", statusFile.c_str(), result.c_str(), stop.c_str(), nullptr, 0, 0, workMb);
    int16_t intArgs[4] = {-1, 0, 0, 0};
    double dblArgs[4] = {};
    intptr_t handles[4] = {0, 0, 0, 0};
    benchrun::resetPeakMemory();
    const auto t0 = Clock::now();
    fn(intArgs, dblArgs, handles, params.c_str(), "DSN=kbxbench", &status);
    auto* sheet = reinterpret_cast<dslib::DataSheet*>(handles[0]);
    written = status.result == 0 && sheet && sheet->write_to_binary_file(qdt);
    ownSec = std::min(ownSec, benchrun::seconds(t0));
    peakMb = std::max(peakMb, benchrun::peakMemoryMb());
    rows = sheet ? sheet->row_count() : 0;
    runResult = status.result;
    delete sheet;

    const auto t1 = Clock::now();
    dumped = std::system(("sqlite3 -csv -header '" + db + "' 'SELECT * FROM t' > '" + csv + "'").c_str()) == 0;
    shellSec = std::min(shellSec, benchrun::seconds(t1));
  }
  const int64_t csvRows = benchrun::lineCount(csv) - 1;
  std::string why;
  double sum = 0;
  const bool same = written && dumped && tablecheck::fileMatches(qdt, tablecheck::readCsv(csv, true), why, sum);
  std::filesystem::remove_all(dir);
  if (!written || rows != kRows || !dumped || csvRows != kRows)
    return std::printf("run failed (import %d rows, result %d; sqlite3 %lld rows)\n", rows, runResult,
                       static_cast<long long>(csvRows)),
           1;
  if (!same) return std::printf("the data-sheet file differs from sqlite3's CSV: %s\n", why.c_str()), 1;
  std::printf("%d rows, 3 columns, every cell the same (number sum %.17g): ODBC into qdt %.3f s, sqlite3 to CSV %.3f s\n",
              kRows, sum, ownSec, shellSec);
  std::printf("BENCH db-table-import %.0f rows/s vs sqlite3-csv %.0f rows/s (%s)\n", kRows / ownSec, kRows / shellSec,
              benchrun::oursNote(workMb, peakMb).c_str());
  if (!benchrun::peakWithin("db-table-import", peakMb, workMb)) return 1;
  if (ownSec > shellSec) return std::printf("behind the anchor\n"), 1;
  return 0;
}
