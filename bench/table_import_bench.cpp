// Tables brought in as users bring them, each run in its own process so that
// its peak resident memory is its own (the SQL imports in a small child
// program, bench/table_import_child.cpp, that loads what the import needs
// as psql and sqlite3 load theirs):
// - the CSV import of a dropped file: the column analysis, the import
//   library's "import" and the data-sheet file written;
// - the SQL node's import: the import library's "sql_import1" of SELECT * on
//   a SQLite table (connected through unixODBC, rows read with libsqlite3
//   from the database file the driver names) and on a 5M-row PostgreSQL
//   table (connected through unixODBC, rows read with libpq as the
//   server's binary COPY), the data-sheet file written;
// each on 1M and 10M rows (an integer, a real, a text and a leading-zero
// code kept as text).  The races run ours as an installed workbench runs it:
// at the work memory of the system parameters, the thread rule named on the
// line (bench/Installed.h).  Beside each race, a limit: the same import
// under a 64 MB memory setting, its peak memory checked against its
// ceiling: the setting over the same import of a one-row table (the
// program, its libraries, the driver and the buffers a run holds whatever
// its rows), measured in the same run, and the last huge page of each of
// the two heaps that grow with the rows (the host's heap asks for huge
// pages: 2 MB each); above it the program fails.
// Races, best of two
// runs of each side, in turns: the CSV import beside sqlite3's
// `.import --csv` of the same file into a table; the SQL import beside
// `sqlite3 -csv DB "SELECT * FROM t"` writing the same table to a file (and
// PostgreSQL's beside `psql \copy t5 TO FILE csv`).  Each data-sheet file
// is checked row by row against sqlite3's table: a hash of every row in
// order (bench/RowHash.h: id, value, the label's number and prefix, the
// code's number and length) taken by sqlite3's SQL and by the child over
// the file; a difference, or a line behind its anchor, fails the program.
// The server's own binary COPY of the table to /dev/null, run and timed by
// the server (the bench's user is the cluster's superuser: no client in
// it), is the floor of the PostgreSQL line: ours holds when 10 % ahead of
// psql or within 10 % of the floor (bench/FloorRule.h, as bench/margins
// reads it), the line saying which term held; ours, psql and the floor are
// each the median of five, in turns.  The 64 MB PostgreSQL line checks the peak memory against its
// ceiling and races no time.  The column listing of the table-import dialog
// on a 5M-row table on SQLite and on a private PostgreSQL server is a limit
// (no peer lists columns that way).  The data is made once in the scratch
// folder.  `table_import_bench postgresql` runs the PostgreSQL lines
// alone: the rows are made and kept in SQLite as for every line, but no
// SQLite or CSV line runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <string>
#include <vector>

#include "OdbcTestSources.h"
#include "bench/BenchRun.h"
#include "bench/FloorRule.h"
#include "bench/Installed.h"
#include "bench/Samples.h"
#include "bench/RowHash.h"
#include "datasheet/DBDriver.h"
#include "model/NodeIOCommon.h"
#include "platform/Encoding.h"
#include "plugins/dslib/DataSheet.h"
#include "system/SystemParameters.h"

namespace {

using benchrun::Clock;
constexpr int kBudgetMb = 64;
// What the SQL import's lines name: its threads beside the anchor's one.
constexpr const char* kFetchThread =
    "ours fetches the rows on a thread of its own beside the import's, two threads; the anchor one";
constexpr const char* kCopyThread =
    "ours reads the rows with libpq as the server's binary COPY over psqlODBC's settings on a thread of its own, "
    "makes their cells on a second and puts them in the sheet on the import's, three threads; the anchor one";
// Why the 64 MB lines are limits.
constexpr const char* kBudgetReason =
    "ours held within a memory setting of 64 MB, the sheet's rows beyond it in its row store on disk; the anchor at "
    "its defaults";
// Why the column listing is a limit.
constexpr const char* kListingReason =
    "the table-import dialog's column listing, no other program lists a table's columns this way";

// sqlite3's query of the hash of every row of a table, as the child takes
// it over a data-sheet file.
std::string hashQuery(const std::string& table) {
  return rowhash::sql(table, {"id", "round(value * 4)", "substr(label, 6)", "substr(label, 1, 5) = 'label'", "code",
                              "length(code)"});
}

struct Run {
  bool ok = false;
  double sec = 0, peakMb = 0;
};

// The last huge page of each heap that grows with the rows (the import's,
// and the fetch thread's where one fetches the rows).
constexpr double kHugePagesMb = 2 * 2;

// The ceiling of an import's peak memory: the memory setting over the
// same import of one row, and the heaps' last huge pages.
double ceilingMb(const Run& oneRow) { return oneRow.peakMb + kBudgetMb + kHugePagesMb; }

// The memory words of a line: the peak and the ceiling it is held to.
std::string memoryText(const Run& run, const Run& oneRow) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%.1f MB peak (ceiling %.1f MB: the %d MB memory setting over %.1f MB of one row, and %.0f MB of "
                "two heaps' last huge pages)",
                run.peakMb, ceilingMb(oneRow), kBudgetMb, oneRow.peakMb, kHugePagesMb);
  return text;
}

// False, with a line, when the run's peak is above its ceiling.
bool withinCeiling(const char* what, const Run& run, const Run& oneRow) {
  if (run.peakMb <= ceilingMb(oneRow)) return true;
  std::printf("over its memory ceiling: %s, %.1f MB peak against %.1f MB\n", what, run.peakMb, ceilingMb(oneRow));
  return false;
}

// This program, as main was started, and the child program of the SQL
// imports and the checks; the children that run either are ours and take
// the loader host's memory settings, the anchors do not.
std::string selfProgram, childProgram;

// Runs the command (argv) as a child process; its time and peak memory.
Run runChild(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
  Run run;
  std::fflush(nullptr);  // nothing buffered is written twice
  const auto t = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (!std::freopen(output.c_str(), "w", stdout)) ::_exit(126);
    if (args.front() == selfProgram || args.front() == childProgram) benchrun::hostChildEnvironment();
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
  run.sec = benchrun::seconds(t);
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The data-sheet file an import child writes at a memory setting.
std::string sheetFile(const std::string& root, const char* kind, int memoryMb) {
  return root + "/" + kind + std::to_string(memoryMb) + ".qdt";
}

// Child: the CSV import of a dropped file into a data-sheet file, at the
// memory setting in MB.
int csvImport(const std::string& root, const std::string& csv, int memoryMb) {
  ::setenv("ROOTDIR", root.c_str(), 1);
  Module1::maxWorkMemory = memoryMb;
  const std::string columns = root + "/columns.txt", params = root + "/import.par",
                    qdt = sheetFile(root, "csv", memoryMb);
  bool reported = false;
  if (!NodeIOCommon::NodeIOCommon_prepareCsvImport(csv, columns, params, reported)) return 1;
  PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, "ImportKit", "import");
  double sec = 0;
  dslib::DataSheet* sheet = fn ? benchrun::call(fn, root, params, {0}, memoryMb, sec) : nullptr;
  if (!sheet || !sheet->write_to_binary_file(qdt)) return 1;
  std::printf("rows %d\n", sheet->row_count());
  delete sheet;
  return 0;
}

// Child: the column listing of the table-import dialog.
int listColumns(const std::string& root, const std::string& connection, const std::string& table) {
  const std::string file = root + "/info.txt";
  if (!datasheet::DBDriver().getTableInfoOnODBCLocal(connection, table, file)) return 1;
  auto lines = platform::readTextLines(file);
  if (!lines || lines->size() < 4) return 1;
  std::printf("%s %s\n", (*lines)[1].c_str(), (*lines)[3].c_str());
  return 0;
}

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The row count a child printed ("rows N"), beside the import's own lines.
std::string rowsOf(const std::string& path) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("rows ", 0) == 0) return line.substr(5);
  return "none";
}

// The data files, made once: the 1M file is the head of the 10M one, and
// the one-row file its first row.  False when they cannot be written.
bool makeRowFiles(const std::string& dir, const std::vector<int>& sizes) {
  std::FILE* big = std::fopen((dir + "/rows10000000.csv").c_str(), "wb");
  std::FILE* small = std::fopen((dir + "/rows1000000.csv").c_str(), "wb");
  std::FILE* one = std::fopen((dir + "/rows1.csv").c_str(), "wb");
  bool ok = big && small && one;
  if (ok) {
    const char* header = "id,value,label,code\n";
    std::fputs(header, big);
    std::fputs(header, small);
    std::fputs(header, one);
    char line[128];
    for (int r = 0; r < sizes[1]; ++r) {
      const int n = std::snprintf(line, sizeof line, "%d,%.2f,label%d,%05d\n", r, r * 0.25 + 0.5, r % 997, r % 1000);
      std::fwrite(line, 1, n, big);
      if (r < sizes[0]) std::fwrite(line, 1, n, small);
      if (r < 1) std::fwrite(line, 1, n, one);
    }
  }
  for (std::FILE* f : {big, small, one})
    if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::printf("cannot write the data files\n");
  return ok;
}

// The imports of one row, whose peaks the ceilings stand on; false when
// one failed.
bool oneRowImports(const std::string& dir, const std::string& budget, Run& csvOneRow, Run& sqlOneRow) {
  const std::string root = dir + "/root1";
  std::filesystem::create_directories(root + "/temp/ds");
  const Run made = runChild({"sqlite3", dir + "/rows1.sqlite", "CREATE TABLE t (id INTEGER, value REAL, label TEXT, code TEXT)",
                             ".import --csv --skip 1 " + dir + "/rows1.csv t"});
  csvOneRow = runChild({selfProgram, "csv", root, dir + "/rows1.csv", budget}, root + "/csv.out");
  sqlOneRow = runChild({childProgram, "sql", root, "DSN=rows1", "t", budget, sheetFile(root, "sql", kBudgetMb)},
                       root + "/sql.out");
  std::printf("one row: CSV import %.1f MB peak, SQL import %.1f MB peak\n", csvOneRow.peakMb, sqlOneRow.peakMb);
  const bool ok = made.ok && csvOneRow.ok && sqlOneRow.ok && rowsOf(root + "/csv.out") == "1" &&
                  rowsOf(root + "/sql.out") == "1";
  if (!ok) std::printf("the one-row imports failed: the ceilings cannot be set\n");
  std::filesystem::remove_all(root);
  return ok;
}

// The CSV and SQLite races of n rows and their 64 MB limits; false when a
// run failed, a value differs, a race is behind or a peak is over its
// ceiling.
bool sqliteLines(int n, const std::string& dir, int workMb, const Run& csvOneRow, const Run& sqlOneRow) {
  const std::string name = std::to_string(n / 1000000) + "M", csv = dir + "/rows" + std::to_string(n) + ".csv",
                    db = dir + "/rows" + std::to_string(n) + ".sqlite", work = std::to_string(workMb),
                    budget = std::to_string(kBudgetMb), dsn = "DSN=rows" + std::to_string(n);
  const std::string root = dir + "/root" + name;
  std::filesystem::create_directories(root + "/temp/ds");
  // Best of two of each side, in turns; sqlite3 imports into a new file each
  // time, the last one kept as the table the SQL import reads.  The limits
  // (64 MB) run once, after the races.
  Run lite, own, sql, liteOut;
  for (int i = 0; i < 2; ++i) {
    std::filesystem::remove(db);
    const Run l = runChild({"sqlite3", db, "CREATE TABLE t (id INTEGER, value REAL, label TEXT, code TEXT)",
                            ".import --csv --skip 1 " + csv + " t"});
    const Run o = runChild({selfProgram, "csv", root, csv, work}, root + "/csv.out");
    const Run q = runChild({childProgram, "sql", root, dsn, "t", work, sheetFile(root, "sql", workMb)}, root + "/sql.out");
    const Run e = runChild({"sqlite3", "-csv", db, "SELECT * FROM t"}, root + "/lite.csv");
    auto keep = [i](Run& best, const Run& r) {
      if (i == 0 || !r.ok || (best.ok && r.sec < best.sec)) best = r;
    };
    keep(lite, l), keep(own, o), keep(sql, q), keep(liteOut, e);
  }
  std::filesystem::remove(root + "/lite.csv");
  const std::string csvRows = rowsOf(root + "/csv.out"), sqlRows = rowsOf(root + "/sql.out");
  const Run ownLimit = runChild({selfProgram, "csv", root, csv, budget}, root + "/csv.out");
  const std::string csvLimitRows = rowsOf(root + "/csv.out");
  const Run sqlLimit =
      runChild({childProgram, "sql", root, dsn, "t", budget, sheetFile(root, "sql", kBudgetMb)}, root + "/sql.out");
  const std::string sqlLimitRows = rowsOf(root + "/sql.out");
  // The data-sheet files hold the rows sqlite3 holds in its table, in order.
  runChild({"sqlite3", db, hashQuery("t")}, root + "/lite.check");
  const std::string truth = firstLine(root + "/lite.check");
  bool same = !truth.empty();
  std::string sums;
  for (const char* kind : {"csv", "sql"})
    for (int memoryMb : {workMb, kBudgetMb}) {
      const std::string check = root + "/" + kind + std::to_string(memoryMb) + ".check";
      runChild({childProgram, "check", root, sheetFile(root, kind, memoryMb)}, check);
      same = same && firstLine(check) == truth;
      sums += std::string(sums.empty() ? "" : ", ") + kind + " " + std::to_string(memoryMb) + " MB " + firstLine(check);
    }
  std::filesystem::remove_all(root);  // the data-sheet files made
  const std::string rowsText = std::to_string(n);
  if (!lite.ok || !own.ok || !sql.ok || !liteOut.ok || !ownLimit.ok || !sqlLimit.ok || csvRows != rowsText ||
      sqlRows != rowsText || csvLimitRows != rowsText || sqlLimitRows != rowsText || !same) {
    std::printf("%s: a run failed (sqlite3 %d, csv %d/%d rows %s/%s, sql %d/%d rows %s/%s; values %s; %s)\n",
                name.c_str(), lite.ok, own.ok, ownLimit.ok, csvRows.c_str(), csvLimitRows.c_str(), sql.ok, sqlLimit.ok,
                sqlRows.c_str(), sqlLimitRows.c_str(), truth.c_str(), sums.c_str());
    return false;
  }
  std::printf("%s: the CSV and SQL imports' files hold the rows of sqlite3's table in order (hash %s)\n", name.c_str(),
              truth.c_str());
  std::printf("%s rows, 4 columns (%.0f MB file): CSV import %.2f s, %.1f MB peak (%.2f s, %.1f MB peak at %d MB); "
              "SQL import %.2f s, %.1f MB peak (%.2f s, %.1f MB peak at %d MB); sqlite3 .import %.2f s, %.1f MB "
              "peak\n",
              name.c_str(), std::filesystem::file_size(csv) / 1e6, own.sec, own.peakMb, ownLimit.sec, ownLimit.peakMb,
              kBudgetMb, sql.sec, sql.peakMb, sqlLimit.sec, sqlLimit.peakMb, kBudgetMb, lite.sec, lite.peakMb);
  std::printf("BENCH csv-import-%s %.2f s vs sqlite3-import %.2f s %.1f MB peak (%s)\n", name.c_str(), own.sec,
              lite.sec, lite.peakMb, benchrun::oursNote(workMb, own.peakMb, csvOneRow.peakMb).c_str());
  std::printf("BENCH csv-import-%s-64MB %.2f s %s vs sqlite3-import %.2f s (limit: %s)\n", name.c_str(), ownLimit.sec,
              memoryText(ownLimit, csvOneRow).c_str(), lite.sec, kBudgetReason);
  std::printf("BENCH sql-import-%s %.2f s vs sqlite3-select-csv %.2f s %.1f MB peak (%s; %s)\n", name.c_str(), sql.sec,
              liteOut.sec, liteOut.peakMb, benchrun::oursNote(workMb, sql.peakMb, sqlOneRow.peakMb).c_str(),
              kFetchThread);
  std::printf("BENCH sql-import-%s-64MB %.2f s %s vs sqlite3-select-csv %.2f s (limit: %s)\n", name.c_str(),
              sqlLimit.sec, memoryText(sqlLimit, sqlOneRow).c_str(), liteOut.sec, kBudgetReason);
  bool ok = true;
  if (own.sec > lite.sec) ok = false, std::printf("behind: the CSV import of %s rows\n", name.c_str());
  if (sql.sec > liteOut.sec) ok = false, std::printf("behind: the SQL import of %s rows\n", name.c_str());
  if (!withinCeiling(("the CSV import of " + name + " rows").c_str(), ownLimit, csvOneRow)) ok = false;
  if (!withinCeiling(("the SQL import of " + name + " rows").c_str(), sqlLimit, sqlOneRow)) ok = false;
  if (!benchrun::peakWithin(("csv-import-" + name).c_str(), own.peakMb, workMb, csvOneRow.peakMb)) ok = false;
  if (!benchrun::peakWithin(("sql-import-" + name).c_str(), sql.peakMb, workMb, sqlOneRow.peakMb)) ok = false;
  return ok;
}

// The server's own binary COPY of the table to /dev/null, run and timed by
// the server: a function that reads the clock around the COPY, made once.
constexpr const char* kServerCopyFunction =
    "CREATE FUNCTION server_copy_seconds() RETURNS double precision LANGUAGE plpgsql AS $$ "
    "DECLARE t0 timestamptz := clock_timestamp(); "
    "BEGIN EXECUTE 'COPY t5 TO ''/dev/null'' (FORMAT binary)'; "
    "RETURN extract(epoch FROM clock_timestamp() - t0); END $$";

// The seconds of one run of the server's COPY as the server timed it, or -1.
double serverCopySeconds(const std::string& conn, const std::string& out) {
  if (!runChild({"psql", "-qAt", conn, "-c", "SELECT server_copy_seconds()"}, out).ok) return -1;
  std::ifstream in(out);
  double seconds = -1;
  return in >> seconds ? seconds : -1;
}

// The SQL node's import of the 5M-row table from PostgreSQL at the work
// memory against psql writing it to a file, and the server's own COPY, its
// floor; its 64 MB limit once after, its ceiling standing on the import of
// the one-row table.  False when a run failed, a value differs, the race
// does not hold or a peak is over its ceiling.
bool postgresLines(testsupport::PgServer& pg, const std::string& dir, const std::string& root, int workMb) {
  const std::string conn = "host=" + pg.socketFolder() + " port=" + std::to_string(pg.port()) + " user=" +
                           testsupport::PgServer::user() + " dbname=postgres";
  const std::string work = std::to_string(workMb), budget = std::to_string(kBudgetMb);
  ::setenv("PGPASSWORD", testsupport::PgServer::password(), 1);
  const Run load = runChild({"psql", "-q", conn, "-c",
                             "CREATE TABLE t5 (id INTEGER, value DOUBLE PRECISION, label TEXT, code TEXT)", "-c",
                             "\\copy t5 from program 'head -n 5000001 " + dir +
                                 "/rows10000000.csv' with (format csv, header)",
                             "-c", "ANALYZE t5", "-c", "CREATE TABLE t1 AS SELECT * FROM t5 LIMIT 1", "-c",
                             kServerCopyFunction});
  const std::string odbcConn = datasheet::odbcConnectionString("kbxpg", testsupport::PgServer::user(),
                                                               testsupport::PgServer::password());
  const Run list = load.ok ? runChild({selfProgram, "list", root, odbcConn, "public.t5"}, root + "/list.out") : Run{};
  std::printf("BENCH column-listing-5M-postgresql %.3f s %.1f MB peak (limit: %s; %s)\n", list.sec, list.peakMb,
              kListingReason, list.ok ? firstLine(root + "/list.out").c_str() : "failed");
  bool ok = list.ok;
  const Run pgOneRow =
      load.ok ? runChild({childProgram, "sql", root, odbcConn, "t1", budget, sheetFile(root, "sql", kBudgetMb)},
                         root + "/sql.out")
              : Run{};
  if (!pgOneRow.ok || rowsOf(root + "/sql.out") != "1")
    ok = false, std::printf("the one-row import from PostgreSQL failed: its ceiling cannot be set\n");
  // Ours, psql and the server's own COPY, five each in turns.
  constexpr int kPgTurns = 5;
  std::vector<double> ours, psql, server;
  Run sql, copy;  // the last run of each, its peak the highest
  double sqlPeak = 0, copyPeak = 0;
  for (int i = 0; load.ok && i < kPgTurns; ++i) {
    sql = runChild({childProgram, "sql", root, odbcConn, "t5", work, sheetFile(root, "sql", workMb)}, root + "/sql.out");
    copy = runChild({"psql", "-q", conn, "-c", "\\copy t5 to '" + root + "/pg.csv' with (format csv)"});
    const double floor = serverCopySeconds(conn, root + "/floor.out");
    if (!sql.ok || !copy.ok || floor < 0) {
      ok = false;
      std::printf("a PostgreSQL turn failed (ours %d, psql %d, the server's COPY %d)\n", sql.ok, copy.ok, floor >= 0);
      break;
    }
    ours.push_back(sql.sec), psql.push_back(copy.sec), server.push_back(floor);
    sqlPeak = std::max(sqlPeak, sql.peakMb), copyPeak = std::max(copyPeak, copy.peakMb);
  }
  const std::string pgRows = sql.ok ? rowsOf(root + "/sql.out") : "failed";
  const Run limit = load.ok ? runChild({childProgram, "sql", root, odbcConn, "t5", budget,
                                        sheetFile(root, "sql", kBudgetMb)},
                                       root + "/sql.out")
                            : Run{};
  const std::string limitRows = limit.ok ? rowsOf(root + "/sql.out") : "failed";
  // The imported files against sqlite3's hash of the same 5M rows in order.
  runChild({"sqlite3", dir + "/rows10000000.sqlite", hashQuery("t5")}, root + "/lite.check");
  const std::string pgTruth = firstLine(root + "/lite.check");
  for (const auto& [run, memoryMb] : {std::pair{sql, workMb}, std::pair{limit, kBudgetMb}}) {
    if (!run.ok) continue;
    const std::string check = root + "/sql" + std::to_string(memoryMb) + ".check";
    runChild({childProgram, "check", root, sheetFile(root, "sql", memoryMb)}, check);
    if (pgTruth.empty() || firstLine(check) != pgTruth)
      ok = false, std::printf("the PostgreSQL import's file at %d MB differs from the table: %s vs %s\n", memoryMb,
                              firstLine(check).c_str(), pgTruth.c_str());
  }
  const bool raced = ours.size() == size_t(kPgTurns);
  const double mine = benchrun::median(ours), theirs = benchrun::median(psql), floor = benchrun::median(server);
  const std::string verdict = benchrun::floorVerdict(mine, theirs, floor, "psql", "the server's COPY");
  std::printf("BENCH sql-import-5M-postgresql %.2f s vs psql-copy-to-csv %.2f s, floor server-binary-copy-to-null "
              "%.2f s (race at a floor: the floor the server's own COPY t5 TO '/dev/null' (FORMAT binary), run and "
              "timed by the server, no client in it; ours holds at most max(0.9 x psql, 1.1 x the floor): %s; "
              "medians of %d each, in turns, best %.2f, %.2f and %.2f s; psql %.1f MB peak; %s rows; %s; %s)\n",
              mine, theirs, floor, verdict.c_str(), kPgTurns, benchrun::best(ours), benchrun::best(psql),
              benchrun::best(server), copyPeak, pgRows.c_str(), benchrun::oursNote(workMb, sqlPeak, pgOneRow.peakMb).c_str(),
              kCopyThread);
  std::printf("BENCH sql-import-5M-postgresql-64MB %s (limit: a memory check, no time race; %s; %s rows in %.2f s; "
              "psql's CSV copy peaks at %.1f MB)\n",
              memoryText(limit, pgOneRow).c_str(), kBudgetReason, limitRows.c_str(), limit.sec, copyPeak);
  if (!raced || !limit.ok || pgRows != "5000000" || limitRows != "5000000") ok = false;
  if (limit.ok && !withinCeiling("the SQL import from PostgreSQL", limit, pgOneRow)) ok = false;
  if (raced && !benchrun::peakWithin("sql-import-5M-postgresql", sqlPeak, workMb, pgOneRow.peakMb)) ok = false;
  if (raced && benchrun::floorTermHeld(mine, theirs, floor, "", "").empty())
    ok = false, std::printf("behind: the SQL import from PostgreSQL (%.2f s): %s\n", mine, verdict.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  selfProgram = argv[0];
  childProgram =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "children" / "table_import_child").string();
  if (argc == 5 && std::string(argv[1]) == "csv") return csvImport(argv[2], argv[3], std::atoi(argv[4]));
  if (argc == 5 && std::string(argv[1]) == "list") return listColumns(argv[2], argv[3], argv[4]);
  if (argc == 2 && std::string(argv[1]) == "idle") return 0;
  const bool onlyPostgres = argc == 2 && std::string(argv[1]) == "postgresql";
  if (argc > 1 && !onlyPostgres) {
    std::fprintf(stderr, "usage: table_import_bench [postgresql]\n");
    return 2;
  }

  const std::string dir = benchrun::scratchRoot("kbx-table-import-bench");
  const std::vector<int> sizes{1000000, 10000000};
  if (!makeRowFiles(dir, sizes)) return 1;
  testsupport::OdbcSources odbc(dir + "/odbc");
  for (int n : sizes) odbc.addSqlite("rows" + std::to_string(n), dir + "/rows" + std::to_string(n) + ".sqlite");
  odbc.addSqlite("rows1", dir + "/rows1.sqlite");
  auto& pg = testsupport::PgServer::shared();
  if (pg.available()) odbc.addPostgres("kbxpg", pg);
  odbc.write();

  const Run idle = runChild({selfProgram, "idle"});
  const int workMb = benchrun::workMemoryMb();
  std::printf("races at the work memory of %d MB, limits at a memory setting of %d MB; an idle bench process peaks "
              "at %.1f MB\n",
              workMb, kBudgetMb, idle.peakMb);
  int status = 0;
  Run csvOneRow, sqlOneRow;
  if (!oneRowImports(dir, std::to_string(kBudgetMb), csvOneRow, sqlOneRow)) status = 1;
  for (int n : sizes) {
    if (!onlyPostgres) {
      if (!sqliteLines(n, dir, workMb, csvOneRow, sqlOneRow)) status = 1;
      continue;
    }
    // The 10M-row table alone, whose first 5M rows the PostgreSQL lines
    // are checked against.
    const std::string db = dir + "/rows" + std::to_string(n) + ".sqlite",
                      csv = dir + "/rows" + std::to_string(n) + ".csv";
    if (n == sizes.back() && !runChild({"sqlite3", db, "CREATE TABLE t (id INTEGER, value REAL, label TEXT, code TEXT)",
                                        ".import --csv --skip 1 " + csv + " t"}).ok)
      status = 1, std::printf("sqlite3 did not make the %d-row table\n", n);
  }

  // The column listing of a 5M-row table.
  const std::string root = dir + "/rootList";
  std::filesystem::create_directories(root + "/temp/ds");
  const std::string big = dir + "/rows10000000.sqlite";
  if (runChild({"sqlite3", big, "CREATE TABLE t5 AS SELECT * FROM t LIMIT 5000000"}).ok) {
    if (!onlyPostgres) {
      const Run list = runChild({selfProgram, "list", root, "DSN=rows10000000", "t5"}, root + "/list.out");
      std::printf("BENCH column-listing-5M-sqlite %.3f s %.1f MB peak (limit: %s; %s)\n", list.sec, list.peakMb,
                  kListingReason, list.ok ? firstLine(root + "/list.out").c_str() : "failed");
      status |= list.ok ? 0 : 1;
    }
  } else {
    std::printf("column-listing-5M-sqlite cannot run: sqlite3 did not make the 5M-row table\n");
    status = 1;
  }
  if (pg.available()) {
    if (!postgresLines(pg, dir, root, workMb)) status = 1;
  } else {
    // The line's anchor (psql against a server of the same table) cannot run.
    std::printf("sql-import-5M-postgresql and column-listing-5M-postgresql cannot run, no PostgreSQL server: %s\n",
                pg.why().c_str());
    status = 1;
  }
  std::filesystem::remove_all(dir);
  return status;
}
