// Writes a table of 200,000 rows (an integer, a real and a text column) from
// a CSV file into a data-sheet file and from there into a new SQLite table
// with the script the workbench's database export runs (read_binary,
// write_table_to_db: the connection made through unixODBC, the rows then
// written with libsqlite3 into the database file the driver names, one
// transaction, cells bound to a prepared INSERT) and compares the rows per
// second with sqlite3's ".import --csv" of the same rows as CSV into another
// database file, in the same run; best of five of each, in turns, each run
// into a new database file.  The two tables are then compared row by row
// (the integer, the real and the text of every row); a difference, or ours
// slower, fails the run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ScratchFolder.h"
#include "outside/norvex/Engine.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 200000;
constexpr double kBudgetMb = 1000;
// Each side's run is short (about 0.2 s): best of five, in turns.
constexpr int kRuns = 5;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Runs a script through the engine's entry; true when it succeeded.
bool runScript(const std::string& file, const std::string& text) {
  std::ofstream(file) << text;
  int16_t flag = 1;
  double budget = kBudgetMb;
  intptr_t argv[3] = {0, 0, 0};
  norvex::exprEval(&flag, &budget, argv, file.c_str(), "", nullptr);
  if (flag != 0) {
    std::ifstream in(file + ".ans");
    std::string line;
    std::getline(in, line);
    std::printf("engine run failed: %s\n", line.c_str());
  }
  return flag == 0;
}

// The first number the sqlite3 shell prints for the query on the database.
long long queryNumber(const std::string& db, const std::string& sql) {
  const std::string cmd = "sqlite3 '" + db + "' \"" + sql + "\"";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  long long n = -1;
  if (std::fscanf(p, "%lld", &n) != 1) n = -1;
  ::pclose(p);
  return n;
}

}  // namespace

int main() {
  const std::string dir = (fs::temp_directory_path() / ("db_export_bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
  fs::remove_all(dir);
  fs::create_directories(dir + "/temp/ds");
  ::setenv("ROOTDIR", dir.c_str(), 1);
  const std::string csv = dir + "/rows.csv", qdt = dir + "/rows.qdt";
  const std::string odbcDb = dir + "/odbc.sqlite", importDb = dir + "/import.sqlite";
  {
    std::ofstream out(csv);
    out << "id,value,label\n";
    for (int r = 0; r < kRows; ++r) out << r << ',' << r * 0.25 + 0.5 << ",label" << r % 997 << "_値\n";
  }
  std::ofstream(dir + "/odbc.ini") << "[kbxbench]\nDriver=SQLite3\nDatabase=" << odbcDb << "\n";
  ::setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
  // Both sides start from the CSV: ours makes the data-sheet file the
  // export reads (as a data node holds it), then runs the export script.
  const std::string import =
      "sqlite3 '" + importDb + "' 'PRAGMA cache_size = -65536' '.import --csv " + csv + " t'";
  double makeSec = 1e30, exportSec = 1e30, importSec = 1e30;
  bool exported = true, imported = true;
  for (int run = 0; run < kRuns && exported && imported; ++run) {
    fs::remove(odbcDb);
    fs::remove(importDb);
    const auto t0 = Clock::now();
    if (!runScript(dir + "/make.txt", "a=read_file(\"" + csv + "\");\ndump_to_file(a,\"" + qdt + "\");\n")) return 1;
    const double make = seconds(t0);
    // The workbench's export script, as the database export writes it.
    exported = runScript(dir + "/export.txt",
                         "data=read_binary(\"" + qdt +
                             "\");db_def={ \"odbc\",\"DSN=kbxbench\",\"User ID=\",\"Password=\",\"_\",\"INTEGER\","
                             "\"FLOAT\",\"VARCHAR(255)\"};write_table_to_db(db_def, \"t\", data);");
    const double whole = seconds(t0);
    if (whole < exportSec) exportSec = whole, makeSec = make;
    // sqlite3 importing the same rows from the CSV.
    const auto t1 = Clock::now();
    imported = std::system(import.c_str()) == 0;
    importSec = std::min(importSec, seconds(t1));
  }
  std::printf("CSV into the data-sheet file %.3f s, the export %.3f s\n", makeSec, exportSec - makeSec);

  const long long odbcRows = queryNumber(odbcDb, "SELECT COUNT(*) FROM t"),
                  importRows = queryNumber(importDb, "SELECT COUNT(*) FROM t");
  // Rows of the same place with the same id, value and label (sqlite3's
  // table holds the CSV's texts).
  const long long sameRows = queryNumber(
      odbcDb, "ATTACH '" + importDb + "' AS i; SELECT COUNT(*) FROM t a JOIN i.t b ON a.rowid = b.rowid "
              "WHERE typeof(a.id) = 'integer' AND a.id = CAST(b.id AS INTEGER) AND typeof(a.value) = 'real' "
              "AND a.value = CAST(b.value AS REAL) AND a.label = b.label");
  std::printf("rows: through ODBC %lld, sqlite3 .import %lld, the same by value %lld\n", odbcRows, importRows,
              sameRows);
  fs::remove_all(dir);
  if (!exported || !imported || odbcRows != kRows || importRows != kRows) {
    std::printf("run failed\n");
    return 1;
  }
  if (sameRows != kRows) return std::printf("the tables differ\n"), 1;
  std::printf("BENCH db-export %.0f rows/s vs sqlite3-import %.0f rows/s (64 MB page cache both: PRAGMA cache_size = "
              "-65536)\n",
              kRows / exportSec, kRows / importSec);
  if (exportSec > importSec) return std::printf("behind: the export is slower than sqlite3's import\n"), 1;
  return 0;
}
