// The query import from PostgreSQL through libpq's binary COPY, or its text
// rows, against the same import through psqlODBC alone, on a private
// server: every column name and type, every cell and NULL, and every message
// the same, for the server's types the copy reads (smallint to bigint,
// numeric, real, double, text, varchar, char, date, boolean) at their edges
// and for the text rows' (timestamps, times, intervals, uuid, json, arrays,
// enums, bytea, a query the COPY cannot wrap); the queries neither reads
// (money, a statement that gives no rows) go through the driver, and a
// failure of the query is told on every road.
#include <gtest/gtest.h>

#include <cstring>

#include "OdbcExec.h"
#include "OdbcTestSources.h"
#include "PgDates.h"
#include "ScratchFiles.h"
#include "dslib/TestRoot.h"
#include "outside/importkit/SqlImport.h"
#include "platform/RealText.h"
#include "platform/odbc/PgCopy.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace {

using importkit::PgRoad;
using testsupport::PgServer;

std::string g_folder;

// Edge values of each type the copy reads, NULLs among them; the rows are
// made many times over so that the copy hands over several batches.
const char* const kTable =
    "CREATE TABLE edges (k INTEGER, i2 SMALLINT, i4 INTEGER, i8 BIGINT, nm NUMERIC, n4 NUMERIC(12,4), r REAL, "
    "d DOUBLE PRECISION, t TEXT, v VARCHAR(10), c CHAR(4), dt DATE, b BOOLEAN)";
const char* const kEdges =
    "INSERT INTO edges VALUES "
    "(1, -32768, -2147483648, 10000000000, 0, 1.5, 0.1, 0.1, '東京', 'ab', 'ab', '2024-01-05', true), "
    "(2, 32767, 2147483647, -10000000000, -12.3400, -0.0001, 1.2345678, 3.141592653589793, 'a,b', '', 'x', "
    "'0044-03-15 BC', false), "
    "(3, 0, 0, 0, 123456789012345678901234567890.123, 12345678.9, 3.4028235e38, 1e308, E'line\\nbreak', 'NA', "
    "'abcd', '10000-01-01', NULL), "
    "(4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
    "(5, 1, 1, 1, 'NaN', 0, 'NaN', 'NaN', '', 'end', ' ', 'infinity', true), "
    "(6, -1, -1, -1, 'Infinity', 0.5, 'Infinity', 'Infinity', 'x', 'y', 'z', '-infinity', false), "
    "(7, 2, 2, 2, '-Infinity', 99999999.9999, '-Infinity', '-Infinity', 'y', 'z', 'w', '4713-01-01 BC', true), "
    "(8, 3, 3, 3, 1e-30, -1, 1e-45, 5e-324, 'z', 'w', 'v', '5874897-12-31', true), "
    "(9, 4, 4, 4, 0.0001, 1, 1.17549435e-38, -0.0, 'w', 'v', 'u', '2000-02-29', false), "
    "(10, 5, 5, 5, 10000, 2, -0.0, 2.2250738585072014e-308, 'v', 'u', 't', '1999-12-31', true), "
    "(11, 6, 6, 6, 100000000, 3, 16777217, 9007199254740993, 'u', 't', 's', '2000-01-01', true), "
    "(12, 7, 7, 7, -0.000, 4, 0.3, 0.3, 'a，b', 's', 'r', '1900-02-28', false)";

class PgEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_folder = testsupport::freshFolder("pgcopy");
    testsupport::OdbcSources sources(g_folder + "/odbc");
    if (PgServer::shared().available()) {
      sources.addPostgres("kbxpg", PgServer::shared());
      // The same server through a driver that prepares statements itself.
      const PgServer& pg = PgServer::shared();
      sources.addDsn("kbxpgclient", "PostgreSQL",
                     {{"Servername", pg.socketFolder()}, {"Port", std::to_string(pg.port())}, {"Database", "postgres"},
                      {"UseServerSidePrepare", "0"}, {"CommLog", "0"}, {"Debug", "0"}});
    }
    sources.write();
    if (PgServer::shared().available())
      testsupport::execOdbc("kbxpg", PgServer::user(), PgServer::password(),
                            {kTable, kEdges, "INSERT INTO edges SELECT e.k + 100 * s, i2, i4, i8, nm, n4, r, d, t, v, c, "
                                             "dt, b FROM edges e, generate_series(1, 400) s",
                             "INSERT INTO edges VALUES (100000, 1, 1, 9007199254740993, 1, 1, 1, 1, 'late', 'l', 'l', "
                             "'2001-01-01', true)"});
  }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new PgEnvironment);

std::string connection(const std::string& dsn = "kbxpg", const std::string& user = PgServer::user(),
                       const std::string& password = PgServer::password()) {
  return "Provider=MSDASQL;DSN=" + dsn + ";User ID=" + user + ";Password=" + password;
}

// The message lines of one import.
struct Printed : dslib::KbxTextWindow {
  Printed() {
    setText = [](dslib::KbxTextWindow* self, const char* text) {
      static_cast<Printed*>(self)->lines.push_back(text);
    };
    testsupport::writeFile(stop, "0");
    const auto handle = reinterpret_cast<uintptr_t>(static_cast<dslib::KbxTextWindow*>(this));
    status = std::make_unique<dslib::KbxRunStatus>("t", (g_folder + "/status.txt").c_str(),
                                                   (g_folder + "/result.txt").c_str(), stop.c_str(), nullptr,
                                                   static_cast<uint32_t>(handle), static_cast<uint32_t>(handle >> 32),
                                                   100);
  }
  std::string stop = g_folder + "/stop.txt";  // the status keeps its name's pointer
  std::unique_ptr<dslib::KbxRunStatus> status;
  std::vector<std::string> lines;
};

struct Imported {
  importkit::SqlImportOutcome outcome;
  std::vector<std::string> lines;
};

Imported importThrough(const std::string& connectionString, const std::string& query, PgRoad road) {
  Printed printed;
  Imported out{importkit::importQuery(connectionString, query, 100, printed.status.get(), road), {}};
  out.lines = printed.lines;
  if (out.outcome.sheet) out.outcome.sheet->reopen();
  return out;
}

Imported import(const std::string& query, PgRoad road, const std::string& dsn = "kbxpg") {
  return importThrough(connection(dsn), query, road);
}

// The first cell where the two sheets differ ("" when none): names, types,
// rows, and every cell by its bits.
std::string firstDifference(dslib::DataSheet& a, dslib::DataSheet& b) {
  if (a.column_names() != b.column_names()) return "the column names";
  if (a.column_types() != b.column_types()) return "the column types";
  if (a.row_count() != b.row_count()) return "the row counts";
  const std::vector<int32_t> types = a.column_types();
  for (int r = 0; r < a.row_count(); ++r) {
    for (int c = 0; c < static_cast<int>(types.size()); ++c) {
      bool same = false;
      if (types[c] == dslib::kIntegerColumn) {
        int32_t x = 0, y = 0;
        same = a.get_int_cell(r, c, &x) && b.get_int_cell(r, c, &y) && x == y;
      } else if (types[c] == dslib::kRealColumn) {
        double x = 0, y = 0;
        same = a.get_real_cell(r, c, &x) && b.get_real_cell(r, c, &y) && std::memcmp(&x, &y, 8) == 0;
        if (!same)
          return "row " + std::to_string(r) + " column " + a.column_names()[c] + ": " + platform::realText(x) +
                 " vs " + platform::realText(y);
      } else {
        same = a.string_cell(r, c) == b.string_cell(r, c);
      }
      if (!same) return "row " + std::to_string(r) + " column " + a.column_names()[c] + ": " + a.string_cell(r, c) +
                        " vs " + b.string_cell(r, c);
    }
  }
  return "";
}

// The query imported through libpq, on the road `road` marks (the COPY or
// the text rows), and through the driver alone: the same names, types,
// cells and messages.
void expectTheDriversValues(const std::string& query, bool importkit::SqlImportOutcome::*road) {
  SCOPED_TRACE(query);
  Imported libpq = import(query, PgRoad::Copy), driver = import(query, PgRoad::Driver);
  ASSERT_EQ(libpq.outcome.code, 0) << libpq.outcome.diagnostic;
  ASSERT_EQ(driver.outcome.code, 0) << driver.outcome.diagnostic;
  EXPECT_TRUE(libpq.outcome.*road);
  EXPECT_NE(libpq.outcome.copied, libpq.outcome.textRows);
  EXPECT_FALSE(driver.outcome.copied || driver.outcome.textRows);
  ASSERT_TRUE(libpq.outcome.sheet && driver.outcome.sheet);
  EXPECT_GT(libpq.outcome.sheet->row_count(), 0);
  EXPECT_EQ(firstDifference(*libpq.outcome.sheet, *driver.outcome.sheet), "");
  EXPECT_EQ(libpq.lines, driver.lines);
}

#define REQUIRE_PG() \
  if (!PgServer::shared().available()) GTEST_SKIP() << PgServer::shared().why()

}  // namespace

// The queries the copy reads give what the driver gives, cell for cell and
// message for message, and the copy is the road taken.
TEST(PgCopyImport, EveryValueAndNullEqualsTheDriversOnTheCopysTypes) {
  REQUIRE_PG();
  dslibtest::rootDir();
  const std::vector<std::string> queries{
      "SELECT * FROM edges ORDER BY k",
      // The whole numbers as the driver's text (a comma in a name).
      "SELECT k, CAST(i8 AS TEXT) AS \"i8,text\", i2 FROM edges WHERE k < 200 ORDER BY k",
      // Columns that turn into other types late: the big integer's row last.
      "SELECT i8, k FROM edges ORDER BY k DESC",
      "SELECT nm, r, dt FROM edges WHERE k < 50 ORDER BY k;",
  };
  for (const std::string& query : queries) expectTheDriversValues(query, &importkit::SqlImportOutcome::copied);
}

// A data source whose driver prepares statements itself: the query is
// described on the connection made with the driver's streaming options
// (which prepare on the server), the copy reads the same rows, and the query
// runs once.
TEST(PgCopyImport, ADriverPreparingOnTheClientDescribesOnItsStreamingConnection) {
  REQUIRE_PG();
  dslibtest::rootDir();
  const std::string query = "SELECT * FROM edges WHERE k < 500 ORDER BY k";
  Imported copy = import(query, PgRoad::Copy, "kbxpgclient"), driver = import(query, PgRoad::Driver);
  ASSERT_EQ(copy.outcome.code, 0) << copy.outcome.diagnostic;
  ASSERT_EQ(driver.outcome.code, 0) << driver.outcome.diagnostic;
  EXPECT_TRUE(copy.outcome.copied);
  ASSERT_TRUE(copy.outcome.sheet && driver.outcome.sheet);
  EXPECT_EQ(firstDifference(*copy.outcome.sheet, *driver.outcome.sheet), "");
  EXPECT_EQ(copy.lines, driver.lines);
  // The query runs once: a sequence's first value comes back.
  testsupport::execOdbc("kbxpg", PgServer::user(), PgServer::password(), {"CREATE SEQUENCE taken_once"});
  Imported once = import("SELECT nextval('taken_once') AS n", PgRoad::Copy, "kbxpgclient");
  ASSERT_EQ(once.outcome.code, 0) << once.outcome.diagnostic;
  EXPECT_TRUE(once.outcome.copied);
  ASSERT_TRUE(once.outcome.sheet);
  int32_t n = 0;
  EXPECT_TRUE(once.outcome.sheet->get_int_cell(0, 0, &n));
  EXPECT_EQ(n, 1);
}

// The queries whose columns the copy does not read come as libpq's text
// rows and give what the driver gives, cell for cell and message for
// message: timestamps, times, intervals, uuid, json, arrays, enums, bytea,
// and a query the COPY cannot wrap; NULLs among them, the rows many times
// over.
TEST(PgCopyImport, TextRowsEqualTheDriversOnTheOtherTypes) {
  REQUIRE_PG();
  dslibtest::rootDir();
  testsupport::execOdbc("kbxpg", PgServer::user(), PgServer::password(),
                        {"DROP TABLE IF EXISTS others", "DROP TYPE IF EXISTS mood",
                         "CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy, \"very\"')",
                         "CREATE TABLE others AS SELECT e.k, "
                         "CASE WHEN e.k % 5 = 4 THEN NULL ELSE TIMESTAMP '2024-01-05 10:11:12.5' + e.k * INTERVAL "
                         "'1 day 1.25 s' END AS ts, "
                         "CASE WHEN e.k % 7 = 3 THEN NULL ELSE TIMESTAMPTZ '1999-12-31 23:59:59+09' - e.k * INTERVAL "
                         "'1 h' END AS tz, "
                         "CASE WHEN e.k % 6 = 1 THEN NULL ELSE e.k * INTERVAL '1 mon 2 days 03:04:05.5' - INTERVAL "
                         "'1 year' END AS iv, "
                         "md5(e.k::text)::uuid AS id, "
                         "json_build_object('k', e.k, 't', e.t, 'r', e.r) AS js, "
                         "jsonb_build_object('k', e.k, 'd', e.d, 'a', ARRAY[1, 2]) AS jb, "
                         "ARRAY[e.i2::integer, e.i4, NULL] AS ia, ARRAY[e.t, e.v, 'a b', NULL] AS ta, "
                         "ARRAY[e.nm, 1.5] AS na, "
                         "(ARRAY['sad', 'ok', 'happy, \"very\"']::mood[])[1 + e.k % 3] AS m, "
                         "ARRAY['ok', 'sad']::mood[] AS ma, ARRAY[md5(e.t)::uuid] AS ua, "
                         "TIME '00:00:00.000001' + e.k * INTERVAL '1.5 s' AS tm, "
                         "CASE WHEN e.k % 9 = 0 THEN TIME '24:00:00' END AS t24, "
                         "TIMETZ '23:59:59.5-12:30' - e.k * INTERVAL '1 s' AS ttz, "
                         "convert_to(e.t, 'UTF8') AS by, CASE WHEN e.k % 4 = 0 THEN ''::bytea END AS b0, "
                         "e.dt, e.b, e.r, e.t "
                         "FROM edges e"});
  const std::vector<std::string> queries{
      "SELECT * FROM others ORDER BY k",
      "SELECT ts, tz, k FROM others WHERE k < 300 ORDER BY k DESC",
      "SELECT iv, id, js::text AS j2, jb FROM others ORDER BY k",
      "SELECT ia, ta, na, m, ma, ua FROM others ORDER BY k",
      "SELECT tm, t24, ttz, by, b0, '1 2'::int2vector AS v, '7'::xid AS x FROM others ORDER BY k",
      // Not a query the COPY wraps.
      "EXPLAIN (COSTS OFF) SELECT k, ts FROM others WHERE k < 3 ORDER BY iv",
      // Timestamps beyond a sheet's dates, told as the server writes them.
      "SELECT k, CAST('0044-03-15 10:00:00 BC' AS TIMESTAMP) AS old, CAST('infinity' AS TIMESTAMPTZ) AS inf FROM edges "
      "WHERE k < 30 ORDER BY k",
  };
  for (const std::string& query : queries) expectTheDriversValues(query, &importkit::SqlImportOutcome::textRows);
}

// A query of a type the driver reads its own way (money, read as a real),
// or one that gives no rows, goes through the driver; a query that fails on
// its way is told on every road.
TEST(PgCopyImport, OtherQueriesGoThroughTheDriverAndFailuresAreTold) {
  REQUIRE_PG();
  dslibtest::rootDir();
  {
    const char* query = "SELECT k, CAST(k * 1000.5 AS MONEY) AS m FROM edges WHERE k < 50 ORDER BY k";
    Imported copy = import(query, PgRoad::Copy), driver = import(query, PgRoad::Driver);
    ASSERT_EQ(copy.outcome.code, 0) << copy.outcome.diagnostic;
    EXPECT_FALSE(copy.outcome.copied);
    EXPECT_FALSE(copy.outcome.textRows);
    ASSERT_TRUE(copy.outcome.sheet && driver.outcome.sheet);
    EXPECT_EQ(firstDifference(*copy.outcome.sheet, *driver.outcome.sheet), "");
  }
  Imported none = import("CREATE TABLE made_by_query (a INTEGER)", PgRoad::Copy);
  EXPECT_EQ(none.outcome.code, dslib::kResultNoResult);
  // The division fails on the row where k is 301, well after the first rows:
  // through the copy, the text rows (an interval) and the driver.
  for (const char* failing : {"SELECT k, 1 / (k - 301) AS q FROM edges ORDER BY k",
                              "SELECT k, INTERVAL '1 s' / (k - 301) AS q FROM edges ORDER BY k"}) {
    for (PgRoad road : {PgRoad::Copy, PgRoad::Driver}) {
      SCOPED_TRACE(failing);
      Imported failed = import(failing, road);
      EXPECT_EQ(failed.outcome.code, dslib::kResultInputRead);
      EXPECT_NE(failed.outcome.diagnostic.find("22012"), std::string::npos) << failed.outcome.diagnostic;
      EXPECT_FALSE(failed.outcome.sheet);
    }
  }
}

// A date or timestamp a data sheet cannot hold as a date (before year 1,
// after year 9999, infinite) arrives as the server's own text, told once
// for its column; the others as the driver gives them; the same on both
// roads (the copy reads dates, a timestamp goes through the driver).
TEST(PgCopyImport, DatesASheetCannotHoldArriveAsTheServersTextAndAreTold) {
  REQUIRE_PG();
  dslibtest::rootDir();
  for (const testsupport::PgDateCase& c : testsupport::kPgDateCases) {
    const std::string query =
        std::string("SELECT k, CAST('") + c.value + "' AS " + c.type + ") AS d FROM edges WHERE k < 3 ORDER BY k";
    SCOPED_TRACE(query);
    Imported copy = import(query, PgRoad::Copy), driver = import(query, PgRoad::Driver);
    for (Imported* got : {&copy, &driver}) {
      ASSERT_EQ(got->outcome.code, 0) << got->outcome.diagnostic;
      ASSERT_TRUE(got->outcome.sheet);
      EXPECT_EQ(got->outcome.sheet->column_types()[1], dslib::kStringColumn);
      EXPECT_EQ(got->outcome.sheet->string_cell(1, 1), c.cell);
      const std::string told = std::string("SQLの結果の1行目ほか1か所：日付として持てない値（紀元前、10000年以降、無限大）") +
                               "をデータベースの表記のまま取り込みました。（列「d」、2個、例：「" + c.cell + "」）\n";
      EXPECT_EQ(got->lines, c.told ? std::vector<std::string>{told} : std::vector<std::string>{});
    }
    EXPECT_EQ(firstDifference(*copy.outcome.sheet, *driver.outcome.sheet), "");
  }
}

// Where the driver cannot have the server's text (a query that cannot be
// read as a subquery, as one that writes and returns its rows), a date or
// timestamp comes as the driver hands it, and the import says that such
// values may differ; libpq's text rows have the server's text, told as such.
TEST(PgCopyImport, DatesTheDriverHandsOverUnwrappedAreTold) {
  REQUIRE_PG();
  dslibtest::rootDir();
  testsupport::execOdbc("kbxpg", PgServer::user(), PgServer::password(),
                        {"CREATE TABLE stamps (k INTEGER, d DATE, t TIMESTAMP)"});
  const std::string query =
      "INSERT INTO stamps VALUES (1, DATE '0044-03-15 BC', TIMESTAMP 'infinity') RETURNING k, d, t";
  for (PgRoad road : {PgRoad::Copy, PgRoad::Driver}) {
    Imported got = import(query, road);
    ASSERT_EQ(got.outcome.code, 0) << got.outcome.diagnostic;
    EXPECT_EQ(got.outcome.textRows, road == PgRoad::Copy);
    ASSERT_EQ(got.lines.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_NE(got.lines[i].find(i == 0 ? "（列「d」、1個、" : "（列「t」、1個、"), std::string::npos) << got.lines[i];
      EXPECT_NE(got.lines[i].find(road == PgRoad::Copy ? "をデータベースの表記のまま取り込みました"
                                                      : "データソースのドライバーが日付を渡すため"),
                std::string::npos)
          << got.lines[i];
    }
    if (road == PgRoad::Copy) {
      ASSERT_TRUE(got.outcome.sheet);
      EXPECT_EQ(got.outcome.sheet->string_cell(0, 1), "0044-03-15 BC");
      EXPECT_EQ(got.outcome.sheet->string_cell(0, 2), "infinity");
    }
  }
}

// A password reaches the server as it was typed, on both roads: one the
// driver would decode ("+", "%41"), one in braces or holding one, one with
// blanks and ";"; one beyond ASCII keeps the copy's road.
TEST(PgCopyImport, PasswordsReachTheServerAsTyped) {
  REQUIRE_PG();
  dslibtest::rootDir();
  const struct {
    const char* user;
    const char* password;
  } users[] = {{"pw_plus", "a+b"},    {"pw_percent", "a%41b"}, {"pw_braced", "{br}"},  {"pw_brace", "a}b{c"},
               {"pw_blanks", " a;b "}, {"pw_latin", "pä"},      {"pw_kana", "パス"}};
  for (const auto& u : users)
    testsupport::execOdbc("kbxpg", PgServer::user(), PgServer::password(),
                          {std::string("DROP ROLE IF EXISTS ") + u.user,
                           std::string("CREATE ROLE ") + u.user + " LOGIN PASSWORD '" + u.password + "'"});
  for (const auto& u : users) {
    for (PgRoad road : {PgRoad::Copy, PgRoad::Driver}) {
      SCOPED_TRACE(std::string(u.password) + (road == PgRoad::Copy ? " copy" : " driver"));
      Imported got = importThrough(connection("kbxpg", u.user, u.password), "SELECT 7 AS n", road);
      EXPECT_EQ(got.outcome.code, 0) << got.outcome.diagnostic;
      EXPECT_EQ(got.outcome.copied, road == PgRoad::Copy);
      int32_t n = 0;
      EXPECT_TRUE(got.outcome.sheet && got.outcome.sheet->get_int_cell(0, 0, &n) && n == 7);
    }
  }
}

// libpq's settings come from the driver's completed connection string: its
// password as the driver wrote it ("+" a blank, "%xx" a byte) or as it was
// given to the driver; settings
// that change what a query does or reads as keep the driver's road.
TEST(PgCopyImport, LibpqSettingsOfTheDriversConnectionString) {
  using Settings = std::vector<std::pair<std::string, std::string>>;
  const auto settings = platform::odbc::libpqSettings(
      "DSN=x;DATABASE=db;SERVER=/tmp/s;PORT=5433;UID=u;PWD=a%2bb+c%3b%7b;SSLmode=require;ReadOnly=0;"
      "LFConversion=0;TrueIsMinus1=0;pqopt=;");
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings, (Settings{{"host", "/tmp/s"}, {"port", "5433"}, {"dbname", "db"}, {"user", "u"},
                                 {"password", "a+b c;{"}, {"sslmode", "require"}, {"client_encoding", "UTF8"}}));
  // The password the driver was given replaces the one it wrote, which
  // loses the bytes beyond ASCII.
  const auto typed = platform::odbc::libpqSettings(platform::odbc::withPassword("DSN=x;UID=u;PWD=p%ff%ff;", "pä +%}"));
  ASSERT_TRUE(typed);
  EXPECT_EQ(*typed, (Settings{{"user", "u"}, {"password", "pä +%}"}, {"client_encoding", "UTF8"}}));
  for (const char* own : {"DSN=x;SERVER=s;pqopt={keepalives=1};", "DSN=x;ConnSettings=SET+search_path%3dx;",
                          "DSN=x;ReadOnly=1;", "DSN=x;LFConversion=1;", "DSN=x;TrueIsMinus1=1;"})
    EXPECT_FALSE(platform::odbc::libpqSettings(own)) << own;
}

// The queries that read a table whole, which the server may send as the
// table, and the ones that do more.
TEST(PgCopyImport, QueriesThatReadATableWhole) {
  const struct {
    const char* query;
    const char* table;
  } cases[] = {
      {"SELECT * FROM t5", "t5"},
      {"  select *\n from  Edges ;; \n", "Edges"},
      {"SELECT * FROM public.\"Mixed \"\"Name\"\"\"", "public.\"Mixed \"\"Name\"\"\""},
      {"SELECT * FROM \"s\".t_1$x;", "\"s\".t_1$x"},
      {"SELECT * FROM t5 ORDER BY id", ""},
      {"SELECT * FROM t5 WHERE id < 3", ""},
      {"SELECT * FROM t5, t6", ""},
      {"SELECT id FROM t5", ""},
      {"SELECT * FROM ONLY t5", ""},
      {"SELECT * FROM t5 -- all", ""},
      {"SELECT * FROM \"open", ""},
      {"SELECT * FROM a.b.c", ""},
      {"SELECT * FROM generate_series(1, 3)", ""},
      {"SELECT *FROM t5", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::odbc::wholeTableName(c.query), c.table) << c.query;
}

// A table read whole gives what the driver gives, whether the server may
// send it as the table (a plain table, its name quoted or with its schema)
// or must run the query (a table with a child table, one with a generated
// column, a view).
TEST(PgCopyImport, ATableReadWholeEqualsTheDrivers) {
  REQUIRE_PG();
  dslibtest::rootDir();
  testsupport::execOdbc("kbxpg", PgServer::user(), PgServer::password(),
                        {"DROP TABLE IF EXISTS \"Whole \"\"One\"\"\", parent_t, child_t, gen_t CASCADE",
                         "CREATE TABLE \"Whole \"\"One\"\"\" AS SELECT * FROM edges",
                         "CREATE TABLE parent_t (k INTEGER, r DOUBLE PRECISION)",
                         "INSERT INTO parent_t SELECT k, r FROM edges WHERE k < 100",
                         "CREATE TABLE child_t () INHERITS (parent_t)",
                         "INSERT INTO child_t VALUES (100001, 0.5)",
                         "CREATE TABLE gen_t (k INTEGER, twice INTEGER GENERATED ALWAYS AS (k * 2) STORED)",
                         "INSERT INTO gen_t (k) SELECT k FROM edges WHERE k < 100",
                         "CREATE OR REPLACE VIEW edges_v AS SELECT k, r FROM edges WHERE k < 100"});
  for (const char* query : {"SELECT * FROM \"Whole \"\"One\"\"\"", "SELECT * FROM public.edges;", "SELECT * FROM parent_t",
                            "SELECT * FROM gen_t", "SELECT * FROM edges_v"}) {
    SCOPED_TRACE(query);
    Imported copy = import(query, PgRoad::Copy), driver = import(query, PgRoad::Driver);
    ASSERT_EQ(copy.outcome.code, 0) << copy.outcome.diagnostic;
    ASSERT_EQ(driver.outcome.code, 0) << driver.outcome.diagnostic;
    EXPECT_TRUE(copy.outcome.copied);
    ASSERT_TRUE(copy.outcome.sheet && driver.outcome.sheet);
    EXPECT_GT(copy.outcome.sheet->row_count(), 0);
    EXPECT_EQ(firstDifference(*copy.outcome.sheet, *driver.outcome.sheet), "");
    EXPECT_EQ(copy.lines, driver.lines);
  }
}
