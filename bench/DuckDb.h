#pragma once
// DuckDB beside a benchmark, run as its users run it: at its default thread
// setting and memory limit (printed on the race line with its peak memory
// over the timed part), its tables in its own database file
// under the benchmark's scratch folder. bench/duckdb_run.mjs runs the job in
// Node.js with the @duckdb/node-api package that bench/duckdb-install puts in
// <build>/bench/duckdb (bench/run-all calls it). Where the package or node is
// missing the run fails with a message saying how to install it, and so does
// the benchmark: a race line never vanishes for want of its anchor.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace duckdbrun {

enum class State { ran, failed };

struct Run {
  State state = State::failed;
  std::string message;                         // why it failed
  double seconds = 0;                          // opening the database and the timed SQL
  int threads = 0;                             // DuckDB's default thread setting, which it ran at
  std::string memoryLimit;                     // DuckDB's default memory limit, which it ran at
  double peakMb = 0;                           // node's peak resident memory over the timed part, above what it held before
  std::vector<std::vector<std::string>> rows;  // the check query's rows, cells as text
};

// <build>/bench/duckdb: beside the benchmark programs.
inline std::string packageRoot() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / "duckdb").string();
}

// Builds the tables with loadSql (untimed; CSV files are read with read_csv),
// closes the database, then opens it again and times timedSql; checkSql's rows
// come back for the value check. The database is scratchDir/duckdb.db, made
// anew by a loadSql and removed at the end unless kept for a later run with an
// empty loadSql. With rounds > 1 the timed part runs that many times on a
// fresh open each (timedSql must be able to run again: CREATE OR REPLACE
// TABLE) and the best time counts, as a benchmark taking its best of rounds.
inline Run run(const std::string& scratchDir, const std::string& loadSql, const std::string& timedSql,
               const std::string& checkSql, int rounds = 1, bool keepDatabase = false) {
  Run result;
  const std::string root = packageRoot(), module = root + "/node_modules/@duckdb/node-api",
                    script = root + "/duckdb_run.mjs";
  if (!std::filesystem::exists(module + "/package.json") || !std::filesystem::exists(script)) {
    result.message = "DuckDB, the anchor of the duckdb lines, is missing: the @duckdb/node-api package is not "
                     "in " + root + " (bench/duckdb-install <build> installs it)";
    return result;
  }
  const std::string database = scratchDir + "/duckdb.db", out = scratchDir + "/duckdb.out";
  if (!loadSql.empty()) {
    std::filesystem::remove(database);
    std::filesystem::remove(database + ".wal");
  }
  // node on the script; false (with the message) when it failed.
  auto node = [&](const std::string& load, const std::string& timed, const std::string& check, int times) {
    std::filesystem::remove(out);
    std::vector<std::string> args = {"node", script, module, database, load, timed, check, out, std::to_string(times)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execvp(argv[0], argv.data());
      std::_Exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      result.message = WIFEXITED(status) && WEXITSTATUS(status) == 127
                           ? "node cannot be started: DuckDB, the anchor of the duckdb lines, cannot run"
                           : "the DuckDB run failed";
      return false;
    }
    return true;
  };
  // The tables loaded by a process of their own, so that the timed one's
  // peak memory is the timed part's.
  if (!loadSql.empty() && !node(loadSql, "", "", 1)) return result;
  if (!node("", timedSql, checkSql, rounds)) return result;
  std::ifstream in(out);
  std::string line, key;
  double peakKb = 0;
  if (!std::getline(in, line)) line.clear();
  std::istringstream head(line);
  if (!std::getline(head, key, '\t') || key != "seconds" || !(head >> result.seconds >> result.threads) ||
      !std::getline(head >> std::ws, result.memoryLimit, '\t') || !(head >> peakKb)) {
    result.message = "the DuckDB run wrote no time";
    return result;
  }
  result.peakMb = peakKb / 1024;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream fields(line);
    while (std::getline(fields, cell, '\t')) cells.push_back(cell);
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    result.rows.push_back(std::move(cells));
  }
  std::filesystem::remove(out);
  if (!keepDatabase) {
    std::filesystem::remove(database);
    std::filesystem::remove(database + ".wal");
  }
  result.state = State::ran;
  return result;
}

// What a race line says of DuckDB's settings and memory.
inline std::string threadNote(const Run& r) {
  char text[160];
  std::snprintf(text, sizeof text, "duckdb at its default of %d threads and memory limit %s, peak %.0f MB", r.threads,
                r.memoryLimit.c_str(), r.peakMb);
  return text;
}

// Two sums of the same reals added in another order agree to a few ulps per
// addition; rel is the tolerance relative to the larger magnitude.
inline bool sameReal(double a, double b, double rel = 1e-9) {
  return a == b || std::fabs(a - b) <= rel * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace duckdbrun
