// The server killed while an import reads a query's rows, on every road a
// PostgreSQL source's rows take: libpq's binary COPY, libpq's text rows and
// the table import.  The kill lands at a moment the test sees while the
// rows stream: at its 3,000th row the query takes a lock (advisory lock 8)
// and goes on; the test, seeing the lock taken, kills that backend with
// SIGKILL.  Each import runs in a child process, so that a crash is
// counted, not suffered: every run tells the loss as libpq words it, and
// none crashes.  (psqlODBC's cursor, the road before, crashed in some of
// these runs.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "OdbcExec.h"
#include "OdbcTestSources.h"
#include "ScratchFiles.h"
#include "dslib/TestRoot.h"
#include "outside/importkit/DbImport.h"
#include "outside/importkit/SqlImport.h"
#include "platform/odbc/Odbc.h"
#include "plugins/dslib/DataSheet.h"

namespace {

using testsupport::PgServer;
namespace odbc = platform::odbc;

constexpr int kRuns = 50;
const char* const kLost = "server closed the connection unexpectedly";

// The rows of the query, k from 1: at k = 3000 the row takes lock 8, which
// the test sees, and the rows go on.
const char* const kRows =
    "SELECT k, CASE WHEN k = 3000 THEN pg_try_advisory_lock_shared(8)::integer ELSE 0 END AS w, "
    "k * INTERVAL '1 s' AS iv FROM generate_series(1, 1000000) k";

class KillEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string folder = testsupport::freshFolder("pgkill");
    testsupport::OdbcSources sources(folder + "/odbc");
    if (PgServer::shared().available()) sources.addPostgres("kbxpg", PgServer::shared());
    sources.write();
    if (PgServer::shared().available())
      testsupport::execOdbc("kbxpg", PgServer::user(), PgServer::password(),
                            {std::string("CREATE VIEW marked_rows AS ") + kRows});
  }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new KillEnvironment);

std::string connectionString() {
  return std::string("Provider=MSDASQL;DSN=kbxpg;User ID=") + PgServer::user() + ";Password=" + PgServer::password();
}

// A connection to the server once it takes connections again (after a kill
// it restarts its processes and recovers).
std::unique_ptr<odbc::Connection> connectWhenReady() {
  std::string last;
  for (int attempt = 0; attempt < 4000; ++attempt) {
    try {
      auto db = std::make_unique<odbc::Connection>();
      db->connect("kbxpg", PgServer::user(), PgServer::password());
      return db;
    } catch (const odbc::Error& e) {
      last = e.recordLines();  // recovering: asked again shortly
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ADD_FAILURE() << "the server takes no connections: " << last;
  return nullptr;
}

// The process id of the backend that took lock 8, once one took it; 0 when
// the child ended before (its status kept).
int markedBackend(odbc::Connection& db, pid_t child, int& status) {
  for (;;) {
    odbc::Statement st(db);
    st.execute("SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND objid = 8");
    if (st.fetch()) return static_cast<int>(st.integer(1).value_or(0));
    if (::waitpid(child, &status, WNOHANG) == child) return 0;
  }
}

enum class Road { Copy, TextRows, Table };

// One import on the road in this process: "code|diagnostic|rows".
std::string importOn(Road road) {
  if (road == Road::Table) {
    importkit::ImportSettings s;
    s.layout = importkit::Layout::DatabaseImport;
    s.table = "marked_rows";
    for (const char* name : {"k", "w"}) {
      importkit::ColumnEntry e;
      e.key = name;
      e.rule.name = name;
      e.rule.type = 2;
      s.columns.push_back(e);
    }
    importkit::DbImportOutcome out = importkit::importTable(s, connectionString(), false, 100 << 20, nullptr);
    return std::to_string(out.code) + "|" + out.diagnostic + "|" + std::to_string(out.sheet ? out.sheet->row_count() : -1);
  }
  const std::string query = road == Road::Copy ? "SELECT k, w FROM marked_rows" : "SELECT k, w, iv FROM marked_rows";
  importkit::SqlImportOutcome out = importkit::importQuery(connectionString(), query, 100 << 20, nullptr);
  const bool onRoad = road == Road::Copy ? out.copied : out.textRows;
  return std::to_string(out.code) + "|" + out.diagnostic + "|" + std::to_string(out.sheet ? out.sheet->row_count() : -1) +
         (onRoad ? "" : "|not on its road");
}

struct KillRun {
  bool crashed = false;
  std::string told;
};

// One import in a child process, its backend killed as its rows stream.
KillRun killedImport(Road road) {
  KillRun run;
  std::unique_ptr<odbc::Connection> watcher = connectWhenReady();
  if (!watcher) return run;
  int pipe[2];
  if (::pipe(pipe) != 0) {
    ADD_FAILURE() << "no pipe";
    return run;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    std::string told;
    try {
      told = importOn(road);
    } catch (const std::exception& e) {
      told = std::string("thrown: ") + e.what();
    }
    const ssize_t written = ::write(pipe[1], told.data(), told.size());
    ::_exit(written == static_cast<ssize_t>(told.size()) ? 0 : 3);
  }
  ::close(pipe[1]);
  int status = 0;
  bool ended = false;
  {
    const int backend = markedBackend(*watcher, child, status);
    ended = backend == 0;
    if (backend > 0) ::kill(backend, SIGKILL);
    else ADD_FAILURE() << "the import ended before its rows were marked";
    watcher.reset();
  }
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;) run.told.append(buffer, static_cast<size_t>(n));
  ::close(pipe[0]);
  if (!ended) ::waitpid(child, &status, 0);
  run.crashed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  return run;
}

}  // namespace

TEST(PgKillImport, AServerKilledMidFetchIsToldTheSameOnEveryRoadAndNeverCrashes) {
  if (!PgServer::shared().available()) GTEST_SKIP() << PgServer::shared().why();
  dslibtest::rootDir();
  for (const auto& [road, name] : {std::pair{Road::Copy, "copy"}, {Road::TextRows, "text rows"}, {Road::Table, "table"}}) {
    SCOPED_TRACE(name);
    int crashes = 0, told = 0;
    std::string odd;
    for (int i = 0; i < kRuns; ++i) {
      const KillRun run = killedImport(road);
      if (run.crashed) ++crashes;
      else if (run.told.rfind("103|", 0) == 0 && run.told.find(kLost) != std::string::npos &&
               run.told.size() >= 3 && run.told.compare(run.told.size() - 3, 3, "|-1") == 0)
        ++told;
      else if (odd.empty())
        odd = run.told;
    }
    EXPECT_EQ(crashes, 0);
    EXPECT_EQ(told, kRuns) << "first other outcome: " << odd;
  }
}
