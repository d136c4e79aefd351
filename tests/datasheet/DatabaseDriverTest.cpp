// The database driver, the ODBC layer under it and the import library's
// query import, on real unixODBC: SQLite data sources and a PostgreSQL
// server of this test program.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "LongReals.h"
#include "OdbcExec.h"
#include "OdbcTestSources.h"
#include "ScratchFiles.h"
#include "datasheet/DBDriver.h"
#include "datasheet/DBDriverAutomation.h"
#include "platform/automation/Automation.h"
#include "dslib/TestRoot.h"
#include "model/NodeServices.h"
#include "outside/importkit/SqlImport.h"
#include "platform/Encoding.h"
#include "platform/odbc/ConnectionString.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/SqliteQuery.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "system/ClientPackage.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;
namespace odbc = platform::odbc;
using datasheet::DBDriver;
using testsupport::PgServer;

namespace {

// Set by the environment's SetUp before the first test runs and only read afterwards. It is empty
// during static initialisation, so paths must be built from it inside the tests.
std::string g_folder;

using testsupport::execOdbc;

// 64-bit ids around 2^53 and 2^63, leading-zero codes, NULLs, a comma and
// a line break in texts.
std::vector<std::string> idsTable() {
  // Row 2 holds 2^53 + 1, which a double would round to the value of row 1. Rows 3 and 4 are the
  // largest and the smallest 64-bit integers. The tests below name rows by their place in k order,
  // so a new row changes the row numbers and counts they expect.
  return {"CREATE TABLE ids (k INTEGER, id BIGINT, code VARCHAR(10), tv VARCHAR(20), n INTEGER)",
          "INSERT INTO ids VALUES (1, 9007199254740992, '007', 'a,b', 1)",
          "INSERT INTO ids VALUES (2, 9007199254740993, '010', 'line\nbreak', NULL)",
          "INSERT INTO ids VALUES (3, 9223372036854775807, NULL, '東京', 3)",
          "INSERT INTO ids VALUES (4, -9223372036854775808, '0', NULL, 4)",
          "INSERT INTO ids VALUES (5, NULL, '12', 'x', 5)"};
}

// Texts of lengths around every buffer a driver may fill, ASCII and
// Japanese, and NULL, keyed 1 to 10.
std::vector<std::string> longTexts() {
  // Entry i belongs to key i + 1. Each non-empty ASCII text repeats a letter of its own (15 gives
  // "p", 256 gives "w"), so a text delivered in the wrong row cannot pass for the right one.
  std::vector<std::string> texts;
  for (size_t n : {0, 15, 16, 255, 256, 257, 1024, 1025, 5000}) texts.push_back(std::string(n, 'a' + n % 26));
  std::string japanese;
  // Each character takes 3 bytes in UTF-8, so the text is 9,000 bytes long and a 1,024-byte
  // boundary falls inside a character (341 * 3 = 1,023). The two characters alternate, so a lost
  // one shows.
  for (int i = 0; i < 3000; ++i) japanese += i % 2 ? "東" : "京";
  texts.push_back(japanese);
  return texts;
}

// The texts go between quotes without escaping, which works because none of them contains an
// apostrophe. Key 11 is the NULL row, one past the last text.
std::vector<std::string> longsTable() {
  std::vector<std::string> sql{"CREATE TABLE longs (k INTEGER, tv VARCHAR(10000))"};
  const auto texts = longTexts();
  for (size_t k = 0; k < texts.size(); ++k)
    sql.push_back("INSERT INTO longs VALUES (" + std::to_string(k + 1) + ", '" + texts[k] + "')");
  sql.push_back("INSERT INTO longs VALUES (11, NULL)");
  return sql;
}

// Prepares once, before the first test, what the tests share: the data sources, the temporary
// folder and the filled tables. The sources have to be written before execOdbc connects to them by
// name. The PostgreSQL part is done only when a server is available, so tests must ask for it too.
class DatabaseEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_folder = testsupport::freshFolder("db");
    testsupport::OdbcSources sources(g_folder + "/odbc");
    sources.addSqlite("kbxlite", g_folder + "/lite.sqlite");
    sources.addDsn("kbxdb2", "IBM DB2 ODBC DRIVER", {{"Database", g_folder + "/db2.sqlite"}});
    // The driver name here begins with the whole DB2 name, so a search that compares only the
    // beginning would list this source as DB2 as well.
    sources.addDsn("nearlydb2", "IBM DB2 ODBC DRIVER 11", {{"Database", g_folder + "/near.sqlite"}});
    // The file behind this source is not created here; a later test checks that a refused table
    // creation does not make it either.
    sources.addDsn("kbxmdb", "MDBTools", {{"DBQ", g_folder + "/none.mdb"}});
    sources.addDriver("IBM DB2 ODBC DRIVER 11", std::string(testsupport::kOdbcDriverFolder) + "/libsqlite3odbc.so");
    if (PgServer::shared().available()) sources.addPostgres("kbxpg", PgServer::shared());
    sources.write();
    // Hand-over files go to a folder that holds nothing else, so tests can check that it is empty
    // after a call.
    initGS::systemTemp = g_folder + "/temp";
    fs::create_directories(initGS::systemTemp);

    // The values of big all differ, which gives the rows a fixed order when sorted by it, and
    // 10,000,000,000 is too large for 32 bits. AUTOINCREMENT on seq makes SQLite add its internal
    // table sqlite_sequence, which the table list must leave out.
    execOdbc("kbxlite", "", "",
         {"CREATE TABLE t (id INTEGER, big BIGINT, x DOUBLE, amount NUMERIC(10,2), name VARCHAR(20))",
          "INSERT INTO t VALUES (1, 10000000000, 1.5, 2.25, 'a,b')",
          "INSERT INTO t VALUES (2, 2, NULL, 3, NULL)",
          "INSERT INTO t VALUES (3, 3, 3.5, 4, 'c')",
          "INSERT INTO t VALUES (4, 4, 4.5, 5, '東京')",
          "INSERT INTO t VALUES (NULL, 5, 5.5, 6, 'line\nbreak')",
          "CREATE VIEW v AS SELECT id FROM t",
          "CREATE TABLE seq (k INTEGER PRIMARY KEY AUTOINCREMENT)"});
    execOdbc("kbxlite", "", "", idsTable());
    execOdbc("kbxlite", "", "", longsTable());
    if (PgServer::shared().available()) {
      // The rows match the SQLite ones except for the last name, which has no line break here.
      // Only id and name get a comment, so the remarks test sees both real comments and filled-in
      // ones.
      execOdbc("kbxpg", PgServer::user(), PgServer::password(),
           {"CREATE TABLE t (id INTEGER, big BIGINT, x DOUBLE PRECISION, amount NUMERIC(10,2), name VARCHAR(20))",
            "INSERT INTO t VALUES (1, 10000000000, 1.5, 2.25, 'a,b'), (2, 2, NULL, 3, NULL), (3, 3, 3.5, 4, 'c'),"
            " (4, 4, 4.5, 5, '東京'), (NULL, 5, 5.5, 6, 'x')",
            "COMMENT ON COLUMN t.id IS '番号'", "COMMENT ON COLUMN t.name IS '名前'",
            "CREATE TABLE plain (a INTEGER, b INTEGER)"});
      execOdbc("kbxpg", PgServer::user(), PgServer::password(), idsTable());
      execOdbc("kbxpg", PgServer::user(), PgServer::password(), longsTable());
    }
  }
};

// Registering from a static initialiser puts the environment in place before the tests are run.
// GoogleTest takes ownership of the object and deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new DatabaseEnvironment);

// The driver's lists count from 1 and leave slot 0 empty, so entry n is list[n]. The list must
// have at least n + 1 entries, slot 0 included, even when n is 0.
std::vector<std::string> fromOne(const std::vector<std::string>& list, int16_t n) {
  return std::vector<std::string>(list.begin() + 1, list.begin() + 1 + n);
}

// Used where the order of a list is not promised; duplicates in the list disappear as well.
std::set<std::string> asSet(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// The message-window lines of a test.
class Messages {
 public:
  // The hook keeps a pointer to this object, so the object must stay where it was made. Only one
  // may live at a time: a second would take over the hook, and its destructor would clear it for
  // the first.
  Messages() {
    nodeServices().prtMessage = [this](const std::string& s) { lines.push_back(s); };
  }
  ~Messages() { nodeServices().prtMessage = nullptr; }
  std::vector<std::string> lines;
};

// GTEST_SKIP returns from the function it stands in, so the macro has to be used in the test body
// itself; in a helper it would end only the helper.
#define REQUIRE_PG()                                                  \
  if (!PgServer::shared().available()) GTEST_SKIP() << PgServer::shared().why()

}  // namespace

// ---- SQLite reals as text ------------------------------------------------------

// A REAL becomes SQLite's own text of it when that reads back as the same
// double ("1.0", "1.0e+20"), the shortest exact text otherwise.
TEST(SqliteReals, SqlitesTextWhenItReadsBackTheShortestOtherwise) {
  // 0.1 + 0.2 shows the second case: cut to 15 digits it would be "0.3", which reads back as
  // another double, so 17 digits are needed. One third manages with 16. The last value is the
  // double nearest to ...678, which is ...680.
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e20, "1.0e+20"},
      {1e-5, "1.0e-05"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
      {123456789012345678.0, "123456789012345680"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(platform::odbc::exactRealText(value), text) << text;
}

// ---- Connection strings -------------------------------------------------------

TEST(ConnectionStrings, WorkbenchFormsBecomeOdbcOnes) {
  // The provider decides the form of the result, and a string without one passes unchanged. Empty
  // logins stay as empty values, blanks around "=" are dropped, and a Jet password does not reach
  // the ODBC string. For "{br}" the closing brace is doubled and the whole put in braces, which
  // gives "{{br}}}".
  struct Case {
    std::string given, odbc;
  } cases[] = {
      {"Provider=MSDASQL;DSN=sales;User ID=ann;Password=pw", "DSN=sales;UID=ann;PWD=pw"},
      {"Provider=IBMDADB2;DSN=db2;User ID=;Password=", "DSN=db2;UID=;PWD="},
      {"Provider=MSDAORA;Data Source = ORCL;User ID = scott;Password = tiger", "DSN=ORCL;UID=scott;PWD=tiger"},
      // A password may hold ";" and "=": it runs to the end and goes in braces.
      {"Provider=MSDASQL;DSN=s;User ID=u;Password=a;b=c", "DSN=s;UID=u;PWD={a;b=c}"},
      // A password the driver would decode ("+" a blank, "%41" a byte), or
      // one holding a brace, goes in braces, a "}" doubled.
      {"Provider=MSDASQL;DSN=s;User ID=u;Password=a+b", "DSN=s;UID=u;PWD={a+b}"},
      {"Provider=MSDASQL;DSN=s;User ID=u;Password=a%41b", "DSN=s;UID=u;PWD={a%41b}"},
      {"Provider=MSDASQL;DSN=s;User ID=u;Password={br}", "DSN=s;UID=u;PWD={{br}}}"},
      {"Provider=MSDASQL;DSN=s;User ID=u;Password=a}b", "DSN=s;UID=u;PWD={a}}b}"},
      {"Provider=MSDASQL;DSN=s;User ID=u;Password=pä", "DSN=s;UID=u;PWD=pä"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source = /data/a b.mdb", "DRIVER={MDBTools};DBQ=/data/a b.mdb"},
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source = /x.mdb; Jet OLEDB:Database Password =pw",
       "DRIVER={MDBTools};DBQ=/x.mdb"},
      {"DSN=raw;UID=u", "DSN=raw;UID=u"},
  };
  for (const auto& c : cases) EXPECT_EQ(odbc::toOdbcConnectionString(c.given), c.odbc) << c.given;

  // The password is the last key, so "t;x" is taken whole instead of being split at the semicolon.
  const auto parts = odbc::parseConnectionString("Provider=MSDAORA;Data Source = ORCL;User ID = scott;Password = t;x");
  EXPECT_EQ(parts.dataSource, "ORCL");
  EXPECT_EQ(parts.user, "scott");
  EXPECT_EQ(parts.password, "t;x");
  // A brace is accepted in a password but not in a user name: there the conversion throws instead
  // of quoting.
  EXPECT_THROW(odbc::toOdbcConnectionString("Provider=MSDASQL;DSN=s;User ID=u}v;Password=p"), odbc::Error);
}

TEST(ConnectionStrings, WorkbenchStringsOfTheKinds) {
  // These are the strings toOdbcConnectionString takes apart. The password comes last in each,
  // which is what lets it hold a semicolon.
  EXPECT_EQ(datasheet::odbcConnectionString("s", "u", "p"), "Provider=MSDASQL;DSN=s;User ID=u;Password=p");
  EXPECT_EQ(datasheet::db2ConnectionString("s", "u", "p"), "Provider=IBMDADB2;DSN=s;User ID=u;Password=p");
  EXPECT_EQ(datasheet::accessConnectionString("/a.mdb", "pw", true),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source = /a.mdb; Jet OLEDB:Database Password =pw");
  EXPECT_EQ(datasheet::accessConnectionString("/a.mdb", "", false), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source = /a.mdb");
}

// ---- Data sources ----------------------------------------------------------------

TEST(DataSources, KindsListTheirSourcesAndDriverNamesAreGiven) {
  DBDriver d;
  int16_t n = 0;
  std::vector<std::string> list;
  // The last argument selects the kind of source. With the sources of this program, 51 lists all
  // of them, 68 the one DB2 source and 39 none.
  ASSERT_TRUE(d.getSQLDataSourceList(n, list, 51));
  std::set<std::string> all{"kbxlite", "kbxdb2", "nearlydb2", "kbxmdb"};
  if (PgServer::shared().available()) all.insert("kbxpg");
  EXPECT_EQ(asSet(fromOne(list, n)), all);
  // Slot 0 is present but empty; the n names follow from index 1.
  EXPECT_EQ(list[0], "");

  ASSERT_TRUE(d.getSQLDataSourceList(n, list, 68));
  EXPECT_EQ(fromOne(list, n), std::vector<std::string>{"kbxdb2"});  // not "...DRIVER 11"
  // A kind without sources is a success with n = 0, not a failure.
  ASSERT_TRUE(d.getSQLDataSourceList(n, list, 39));
  EXPECT_EQ(n, 0);

  EXPECT_EQ(d.getSQLDataSourceDriverName("kbxdb2"), "IBM DB2 ODBC DRIVER");
  EXPECT_EQ(d.getSQLDataSourceDriverName("kbxlite"), "SQLite3");
  // An unknown source gives an empty driver name, so a caller has to test for that.
  EXPECT_EQ(d.getSQLDataSourceDriverName("nothing"), "");
  // The hand-over files are gone.
  EXPECT_TRUE(fs::is_empty(initGS::systemTemp));
}

// ---- Table lists ------------------------------------------------------------------

TEST(TableLists, SqliteListsTablesAndViewsByNameOnly) {
  DBDriver d;
  int16_t n = 0;
  std::vector<std::string> list;
  ASSERT_TRUE(d.getTableListOnODBC("kbxlite", "", "", n, list));
  const auto names = asSet(fromOne(list, n));
  EXPECT_TRUE(names.count("t") && names.count("v") && names.count("seq"));
  // rfind with position 0 looks only at the beginning of the name: it returns 0 for a name with
  // the prefix and npos for any other. This is what keeps sqlite_sequence out of the list.
  for (const auto& name : names) EXPECT_EQ(name.rfind("sqlite_", 0), std::string::npos) << name;
  // This source's database has no tables; the call still succeeds, with n = 0.
  ASSERT_TRUE(d.getTableListOnDB2("kbxdb2", "", "", n, list));
  EXPECT_EQ(n, 0);
}

TEST(TableLists, PostgresGivesSchemaDotTableAndNoSystemTables) {
  REQUIRE_PG();
  DBDriver d;
  int16_t n = 0;
  std::vector<std::string> list;
  ASSERT_TRUE(d.getTableListOnODBC("kbxpg", PgServer::user(), PgServer::password(), n, list));
  const auto names = asSet(fromOne(list, n));
  // The schema is part of the listed name, and the information calls below take the same form, so
  // a listed entry can be passed on as it is.
  EXPECT_TRUE(names.count("public.t")) << n;
  EXPECT_TRUE(names.count("public.plain"));
  for (const auto& name : names) EXPECT_EQ(name.rfind("pg_catalog.", 0), std::string::npos) << name;
}

TEST(TableLists, RefusedLoginFailsWithTheDriversText) {
  REQUIRE_PG();
  Messages messages;
  DBDriver d;
  int16_t n = 0;
  std::vector<std::string> list;
  EXPECT_FALSE(d.getTableListOnODBC("kbxpg", PgServer::user(), "wrong", n, list));
  // One failed call prints one message: a title line first, then the driver's own text, in which
  // PostgreSQL speaks of the password.
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_EQ(messages.lines[0].rfind("テーブル選択\n", 0), 0u) << messages.lines[0];
  EXPECT_NE(messages.lines[0].find("password"), std::string::npos) << messages.lines[0];

  // A login that works prints nothing and a refused one prints one line, so the count goes from 1
  // to 2.
  EXPECT_TRUE(d.openCheckODBC("kbxpg", PgServer::user(), PgServer::password()));
  EXPECT_FALSE(d.openCheckDB2("kbxpg", PgServer::user(), "wrong"));
  EXPECT_EQ(messages.lines.size(), 2u);
}

// ---- Table information ---------------------------------------------------------------

TEST(TableInformation, FileLinesAndMappedTypesOnBothDrivers) {
  // The expected type codes follow the declared columns: 3 for INTEGER, 20 for BIGINT, 5 for
  // DOUBLE and 200 for VARCHAR. NUMERIC is the one that differs between the drivers, so it is kept
  // with the source.
  struct Source {
    std::string connection;
    std::string table;
    std::string numeric;  // SQLite reports NUMERIC as DOUBLE
  };
  std::vector<Source> sources{{datasheet::odbcConnectionString("kbxlite", "", ""), "t", "5"}};
  if (PgServer::shared().available())
    sources.push_back(
        {datasheet::odbcConnectionString("kbxpg", PgServer::user(), PgServer::password()), "public.t", "131"});
  for (const auto& s : sources) {
    DBDriver d;
    const std::string file = g_folder + "/info.txt";
    // This variant writes a text file: a label line, then its values, with the names and types in
    // column order. The comparison covers the whole file, so an added or moved line fails here.
    ASSERT_TRUE(d.getTableInfoOnODBCLocal(s.connection, s.table, file)) << s.table;
    auto lines = platform::readTextLines(file);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::string>{"nCol =", "5", "nRow =", "5", "colName=", "id", "big", "x", "amount",
                                                "name", "colType=", "3", "20", "5", s.numeric, "200"}))
        << s.connection;

    int32_t nCol = 0, nRow = 0;
    std::vector<std::string> names;
    std::vector<int16_t> types;
    // The same facts come back as out arguments. Both arrays count from 1, with "" and 0 in slot
    // 0.
    ASSERT_TRUE(d.getTableInfoOnODBC(s.connection, s.table, nCol, nRow, names, types));
    EXPECT_EQ(nCol, 5);
    EXPECT_EQ(nRow, 5);
    EXPECT_EQ(names, (std::vector<std::string>{"", "id", "big", "x", "amount", "name"}));
    EXPECT_EQ(types, (std::vector<int16_t>{0, 3, 20, 5, static_cast<int16_t>(std::stoi(s.numeric)), 200}));
  }
}

// The columns of a table come from a statement that fetches no row, so a
// large table is never read to list them.
TEST(TableInformation, ListingTheColumnsFetchesNoRow) {
  std::vector<std::pair<std::string, std::string>> sources{{datasheet::odbcConnectionString("kbxlite", "", ""), "t"}};
  if (PgServer::shared().available())
    sources.push_back(
        {datasheet::odbcConnectionString("kbxpg", PgServer::user(), PgServer::password()), "public.t"});
  for (const auto& [connection, table] : sources) {
    odbc::Connection db;
    db.open(connection);
    odbc::Statement st(db);
    // The table name goes through quoteTableName first, which has to cope with "public.t" as well
    // as with a bare "t".
    ASSERT_TRUE(st.execute(DBDriver::columnListingSql(db.quoteTableName(table)))) << connection;
    EXPECT_EQ(st.columnCount(), 5) << connection;
    // describe counts columns from 1, so 2 is big, the second column.
    EXPECT_EQ(st.describe(2).name, "big");
    // The table has five rows, yet the first fetch already finds none: the statement gives the
    // columns without the data.
    EXPECT_FALSE(st.fetch()) << connection;
  }
}

TEST(TableInformation, MissingTableFailsWithAMessage) {
  Messages messages;
  DBDriver d;
  int32_t nCol = 0, nRow = 0;
  std::vector<std::string> names;
  std::vector<int16_t> types;
  EXPECT_FALSE(d.getTableInfoOnODBC(datasheet::odbcConnectionString("kbxlite", "", ""), "nosuch", nCol, nRow, names,
                                    types));
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_EQ(messages.lines[0].rfind("テーブル選択\n", 0), 0u);
  // A failed call must clean up too, so no hand-over file is left behind.
  EXPECT_TRUE(fs::is_empty(initGS::systemTemp));
}

// ---- Column remarks --------------------------------------------------------------------

TEST(ColumnRemarks, CommentsNullsAndTooFewColumns) {
  DBDriver d;
  std::vector<std::string> remarks;
  // A column without a comment gets "A" and its number. Unlike the other lists, remarks starts at
  // index 0 with the first column.
  ASSERT_TRUE(d.getColumnCatalogOnODBC("kbxlite", "t", "", "", 3, remarks));
  EXPECT_EQ(remarks, (std::vector<std::string>{"A1", "A2", "A3"}));
  // Table t has five columns. Asking for three of them works, asking for six fails.
  EXPECT_FALSE(d.getColumnCatalogOnODBC("kbxlite", "t", "", "", 6, remarks));
  // A plain return is used here instead of a skip, so the SQLite checks above still count as a
  // passed test.
  if (!PgServer::shared().available()) return;
  ASSERT_TRUE(d.getColumnCatalogOnODBC("kbxpg", "t", PgServer::user(), PgServer::password(), 5, remarks));
  EXPECT_EQ(remarks, (std::vector<std::string>{"番号", "A2", "A3", "A4", "名前"}));
}

// ---- Table creation ------------------------------------------------------------------------

TEST(TableCreation, StatementForEachLiteralLength) {
  // A reported length of 0 means that the source states no limit, and 1024 is used. Anything above
  // 1024 is cut to it, so 1025 and 4000 both give 1024, while 255 is kept.
  struct Case {
    uint32_t reported;
    const char* length;
  } cases[] = {{255, "255"}, {0, "1024"}, {1024, "1024"}, {1025, "1024"}, {4000, "1024"}};
  // Column types are 1 for VARCHAR, 2 for INTEGER and 3 for FLOAT. Here the names come before the
  // types; the makeTable calls below take them the other way round.
  for (const auto& c : cases)
    EXPECT_EQ(datasheet::createTableStatement("t", {"x", "n", "v"}, {1, 2, 3}, c.reported),
              std::string("CREATE TABLE t (x VARCHAR(") + c.length + "), n INTEGER, v FLOAT )");
}

TEST(TableCreation, TablesAreMadeWithQuotedNamesOnBothDrivers) {
  struct Source {
    std::string dsn, user, password;
  };
  std::vector<Source> sources{{"kbxlite", "", ""}};
  if (PgServer::shared().available()) sources.push_back({"kbxpg", PgServer::user(), PgServer::password()});
  for (const auto& s : sources) {
    DBDriver d;
    ASSERT_TRUE(d.makeTableOnODBCLocal(s.dsn, "made", s.user, s.password, 3, {1, 2, 3}, {"x", "n", "v"})) << s.dsn;
    // The quote in the table name and the blank and quote in the column names work only if the
    // names are quoted and an inner quote is doubled.
    ASSERT_TRUE(d.makeTableOnODBC(s.dsn, "a\"b", s.user, s.password, 2, {1, 2}, {"c\"1", "c 2"})) << s.dsn;
    // The row is inserted through a hand-written quoted name, independent of the driver's own
    // quoting. It also gives the row count of 1 checked below.
    execOdbc(s.dsn, s.user, s.password, {"INSERT INTO \"a\"\"b\" VALUES ('x', 1)"});
    int16_t n = 0;
    std::vector<std::string> list;
    ASSERT_TRUE(d.getTableListOnODBC(s.dsn, s.user, s.password, n, list));
    // PostgreSQL lists and reads tables with their schema, SQLite by the bare name.
    const std::string prefix = s.dsn == "kbxpg" ? "public." : "";
    EXPECT_TRUE(asSet(fromOne(list, n)).count(prefix + "a\"b")) << s.dsn;
    int32_t nCol = 0, nRow = 0;
    std::vector<std::string> names;
    std::vector<int16_t> types;
    ASSERT_TRUE(d.getTableInfoOnODBC(datasheet::odbcConnectionString(s.dsn, s.user, s.password), prefix + "a\"b", nCol,
                                     nRow, names, types));
    EXPECT_EQ(nRow, 1);
    EXPECT_EQ(names, (std::vector<std::string>{"", "c\"1", "c 2"}));
    ASSERT_TRUE(d.getTableInfoOnODBC(datasheet::odbcConnectionString(s.dsn, s.user, s.password), prefix + "made", nCol,
                                     nRow, names, types));
    EXPECT_EQ(names, (std::vector<std::string>{"", "x", "n", "v"}));
    // Slot 0 is unused, so types[2] belongs to the second column, n.
    EXPECT_EQ(types[2], 3);  // INTEGER
    // A table that exists is not made again.
    EXPECT_FALSE(d.makeTableOnODBCLocal(s.dsn, "made", s.user, s.password, 1, {2}, {"x"}));
  }
}

TEST(TableCreation, NamesAreQuotedWithTheSourcesQuote) {
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> sources{{"kbxlite", {"", ""}}};
  if (PgServer::shared().available()) sources.push_back({"kbxpg", {PgServer::user(), PgServer::password()}});
  for (const auto& [dsn, login] : sources) {
    odbc::Connection db;
    db.connect(dsn, login.first, login.second);
    const uint32_t reported = db.infoNumber(108);  // the longest character literal
    // Repeats the length rule of createTableStatement, because the number reported depends on the
    // driver and cannot be written down here.
    const std::string length = reported == 0 || reported > 1024 ? "1024" : std::to_string(reported);
    EXPECT_EQ(datasheet::createTableStatement(db.quoteTableName("t"),
                                              {db.quoteIdentifier("x"), db.quoteIdentifier("n"), db.quoteIdentifier("v")},
                                              {1, 2, 3}, reported),
              "CREATE TABLE \"t\" (\"x\" VARCHAR(" + length + "), \"n\" INTEGER, \"v\" FLOAT )")
        << dsn;
    EXPECT_EQ(db.quoteTableName("a\"b"), "\"a\"\"b\"");
  }
}

TEST(TableCreation, AccessSourcesAreReadOnly) {
  Messages messages;
  DBDriver d;
  // The creation is refused with one message, and no database file appears as a side effect.
  EXPECT_FALSE(d.makeTableOnODBCLocal("kbxmdb", "t", "", "", 1, {2}, {"x"}));
  ASSERT_EQ(messages.lines.size(), 1u);
  EXPECT_NE(messages.lines[0].find("テーブルを作成できません"), std::string::npos);
  EXPECT_FALSE(fs::exists(g_folder + "/none.mdb"));

  EXPECT_FALSE(d.needPasswordOnAccessFile(g_folder + "/missing.mdb"));
  // n starts at 7 to show that the call sets it. A missing file counts as one with no tables and
  // no password, not as an error.
  int16_t n = 7;
  std::vector<std::string> list;
  EXPECT_TRUE(d.getTableListOnAccessFile(g_folder + "/missing.mdb", "", n, list));
  EXPECT_EQ(n, 0);
}

// ---- Client/server package ------------------------------------------------------------------

namespace {

// Takes the server's place in the client/server test. Operations and file transfers are recorded
// in the order they come and succeed without a server, so the test can check what the driver asks
// for and what it does with the answer.
class RecordingClient : public shell::ClientPackage {
 public:
  std::vector<std::pair<std::string, std::vector<std::string>>> calls;
  // The prefix marks a path as translated, so the test can tell a server path from a local one
  // among the arguments.
  std::string toServerPath(const std::string& p) override { return "srv:" + p; }
  std::vector<std::string> makeServerDirImage(const std::string&, const std::string&) override { return {}; }
  bool serverFileExists(const std::string&) override { return true; }
  void serverRemoveFile(const std::string& p) override { calls.push_back({"remove", {p}}); }
  // Ignores what is asked for and writes two fixed lines to the local path, as if the server had
  // left its list there.
  bool getFileFromServer(const std::string& serverPath, const std::string& localPath) override {
    calls.push_back({"get", {serverPath}});
    return platform::writeTextLines(localPath, {"one", "two"});
  }
  std::string getServerVersion() override { return ""; }
  std::string serverRootDir() override { return "/srv"; }
  std::string serverClientDir() override { return ""; }
  std::string clientName() override { return ""; }
  bool enterServer(const std::string&, int32_t) override { return true; }
  bool callDatabaseOperation(const std::string& op, const std::vector<std::string>& args) override {
    calls.push_back({op, args});
    return true;
  }
};

}  // namespace

TEST(ClientServer, ServerOperationsAndRefusedLocalOnes) {
  // The root is moved into the scratch folder before the package type file is written, which keeps
  // the test's setup apart from a real one.
  initGS::systemRoot = g_folder + "/sys";
  fs::create_directories(initGS::systemRoot);
  ASSERT_TRUE(Module2::writePackageTypeFile(1, 0, Module2::getPackageTypeFilePath()));
  // The package type is cached, so without this reset the driver could go on as a stand-alone one
  // in spite of the new file.
  Module2::resetPackageTypeCache();
  ASSERT_FALSE(Module2::isStandAlone());
  RecordingClient client;
  shell::setClientPackage(&client);

  DBDriver d;
  std::vector<std::string> remarks;
  // Creating a table and reading remarks are refused in this mode. No call is recorded, so the
  // driver decides it without asking the server.
  EXPECT_FALSE(d.makeTableOnODBC("kbxlite", "cs", "", "", 1, {2}, {"x"}));
  EXPECT_FALSE(d.getColumnCatalogOnODBC("kbxlite", "t", "", "", 1, remarks));
  EXPECT_TRUE(client.calls.empty());

  int16_t n = 0;
  std::vector<std::string> list;
  // The list is fetched in steps: the operation writes it on the server, then the file is brought
  // over and read. That is why the operation has to be the first call, and why its first argument
  // is a server path.
  ASSERT_TRUE(d.getSQLDataSourceList(n, list, 68));
  EXPECT_EQ(fromOne(list, n), (std::vector<std::string>{"one", "two"}));
  ASSERT_GE(client.calls.size(), 3u);
  EXPECT_EQ(client.calls[0].first, "srvGetSQLDataSourceList");
  EXPECT_EQ(client.calls[0].second.size(), 2u);
  // Operation arguments travel as texts, so the kind arrives as "68".
  EXPECT_EQ(client.calls[0].second[1], "68");
  EXPECT_EQ(client.calls[0].second[0].rfind("srv:", 0), 0u);
  EXPECT_TRUE(d.openCheckODBC("x", "u", "p"));
  EXPECT_EQ(client.calls.back().first, "srvOpenCheckODBC");

  shell::setClientPackage(nullptr);
  // The source exists on this machine, but in client/server mode the driver does not fall back on
  // it.
  EXPECT_FALSE(d.openCheckODBC("kbxlite", "", ""));  // no client: no server to ask
  // Brings back the stand-alone mode. The file has to go before the cache is reset, or the old
  // type would be read in again.
  fs::remove(Module2::getPackageTypeFilePath());
  Module2::resetPackageTypeCache();
  EXPECT_TRUE(Module2::isStandAlone());
}

// ---- The import library's query import ----------------------------------------------------------

TEST(SqlImport, ColumnTypesFollowTheAdoCodes) {
  // Column types are 1 text, 2 integer and 3 real, with text for a code that is not known, such as
  // 0. A 64-bit integer (20) begins as an integer column too; its values decide later whether it
  // becomes real or text.
  for (int16_t code : {2, 3, 16, 17, 18, 19, 20, 21}) EXPECT_EQ(importkit::columnTypeOfAdoCode(code), 2) << code;
  for (int16_t code : {4, 5, 6, 14, 131}) EXPECT_EQ(importkit::columnTypeOfAdoCode(code), 3) << code;
  for (int16_t code : {11, 129, 133, 200, 202, 0}) EXPECT_EQ(importkit::columnTypeOfAdoCode(code), 1) << code;
}

TEST(SqlImport, ParameterFilesOfBothLayouts) {
  const std::string info = g_folder + "/q.ifo";
  // In the labelled layout the query is what stands between the start and end marks, each line
  // closed with a line feed, and the memory size is read from its own line.
  platform::writeTextLines(info, {"##SQL", "function=x", "key=1", "icon_name=q", "memo=", "SQL=", "$$$start",
                                  "SELECT *", "FROM t", "$$$end", "max_memory=64", "DB接続文字列=x"});
  std::string query;
  int32_t memory = 0;
  EXPECT_EQ(importkit::readSqlParameters(info, query, memory), 0);
  EXPECT_EQ(query, "SELECT *\nFROM t\n");
  EXPECT_EQ(memory, 64);
  // Without the "##SQL" line the whole file is the query, and its lines end in CR LF.
  platform::writeTextLines(info, {"select 1"});
  EXPECT_EQ(importkit::readSqlParameters(info, query, memory), 0);
  EXPECT_EQ(query, "select 1\r\n");
  // A block with nothing but a blank line counts as no query and gives 102, apart from the 101 of
  // a file that cannot be read.
  platform::writeTextLines(info, {"##SQL", "function=x", "key=1", "icon_name=q", "memo=", "SQL=", "$$$start", "",
                                  "$$$end"});
  EXPECT_EQ(importkit::readSqlParameters(info, query, memory), 102);
  EXPECT_EQ(importkit::readSqlParameters(g_folder + "/none.ifo", query, memory), 101);
}

TEST(SqlImport, RowsBecomeASheetOnBothDrivers) {
  // The return value is not used; the call is made for its effect, and each test that runs an
  // import begins with it.
  dslibtest::rootDir();
  std::vector<std::string> connections{datasheet::odbcConnectionString("kbxlite", "", "")};
  if (PgServer::shared().available())
    connections.push_back(datasheet::odbcConnectionString("kbxpg", PgServer::user(), PgServer::password()));
  for (const auto& connection : connections) {
    // Sorting by big puts the ids in the order 2, 3, 4, NULL, 1. So row 0 has the NULL name and
    // the NULL x, row 2 the Japanese name, row 3 the NULL id and row 4 the value beyond 32 bits.
    auto out = importkit::importQuery(connection, "SELECT id, big, x, amount, name FROM t ORDER BY 2", 100, nullptr);
    ASSERT_EQ(out.code, 0) << connection << " " << out.diagnostic;
    dslib::DataSheet& s = *out.sheet;
    // The sheet is opened again before it is read, so the checks below see what was stored. On a
    // failed import there is no sheet, hence the ASSERT above.
    s.reopen();
    ASSERT_EQ(s.row_count(), 5);
    EXPECT_EQ(s.column_names(), (std::vector<std::string>{"id", "big", "x", "amount", "name"}));
    // 10,000,000,000 does not fit a 32-bit integer column: the column is real.
    EXPECT_EQ(s.column_types(), (std::vector<int32_t>{2, 3, 3, 3, 1}));
    int32_t i = -1;
    double r = -1;
    ASSERT_TRUE(s.get_int_cell(3, 0, &i));
    // A NULL in a number column reads as 0 with a successful call, so from the cell alone it
    // cannot be told from a stored 0.
    EXPECT_EQ(i, 0);  // NULL
    ASSERT_TRUE(s.get_int_cell(4, 0, &i));
    EXPECT_EQ(i, 1);
    ASSERT_TRUE(s.get_real_cell(1, 1, &r));  // ORDER BY big: 2, 3, 4, 5, 1e10
    EXPECT_EQ(r, 3);
    ASSERT_TRUE(s.get_real_cell(4, 1, &r));
    EXPECT_EQ(r, 10000000000.0);
    ASSERT_TRUE(s.get_real_cell(0, 2, &r));
    EXPECT_EQ(r, 0);  // NULL
    ASSERT_TRUE(s.get_real_cell(4, 3, &r));
    EXPECT_EQ(r, 2.25);
    EXPECT_EQ(s.string_cell(0, 4), "NA");  // NULL: the missing value
    EXPECT_EQ(s.string_cell(2, 4), "東京");
    // A comma inside a value becomes the full-width one.
    EXPECT_EQ(s.string_cell(4, 4), "a，b");
  }
  // Only the SQLite table has the line break in its row with the NULL id, so this runs on the
  // first connection alone. The break is removed, not replaced by a blank.
  auto lineBreak = importkit::importQuery(connections[0], "SELECT name FROM t WHERE id IS NULL", 100, nullptr);
  ASSERT_EQ(lineBreak.code, 0);
  lineBreak.sheet->reopen();
  EXPECT_EQ(lineBreak.sheet->string_cell(0, 0), "linebreak");
}

namespace {

// The message lines a plug-in export prints through its run-status object.
struct StatusLines : dslib::KbxTextWindow {
  // Stands in for the text window to which a run status prints. The status object holds the
  // window's address, so a StatusLines must not be copied or moved once it is made.
  StatusLines() {
    // The callback captures nothing and finds its lines through self, which is the base part of
    // this object; that makes the cast back valid. One line feed at the end is cut off, so the
    // expected lines are written without it.
    setText = [](dslib::KbxTextWindow* self, const char* text) {
      std::string line(text);
      if (!line.empty() && line.back() == '\n') line.pop_back();
      static_cast<StatusLines*>(self)->lines.push_back(line);
    };
    stop = g_folder + "/stop.txt";
    // The stop file is there before the status object that receives its path is made.
    platform::writeTextLines(stop, {"0"});
    // The pointer travels as two 32-bit halves: 0x7f12abcd0000 becomes 0xabcd0000 and 0x7f12. It
    // is cast to the base first, so that the number is the address of the window part.
    const auto handle = reinterpret_cast<uintptr_t>(static_cast<dslib::KbxTextWindow*>(this));
    status = std::make_unique<dslib::KbxRunStatus>("t", (g_folder + "/status.txt").c_str(),
                                                   (g_folder + "/result.txt").c_str(), stop.c_str(), nullptr,
                                                   static_cast<uint32_t>(handle), static_cast<uint32_t>(handle >> 32),
                                                   100);
  }
  std::string stop;
  std::unique_ptr<dslib::KbxRunStatus> status;
  std::vector<std::string> lines;
};

}  // namespace

// Every value comes back as the database holds it, or its column is text
// and the import says so once per column: ids beyond 2^53 up to 2^63, NULLs,
// a comma and a line break in texts, a comma in a name.
TEST(SqlImport, ValuesComeBackExactlyOrAsTextWithOneMessagePerColumn) {
  dslibtest::rootDir();
  std::vector<std::string> connections{datasheet::odbcConnectionString("kbxlite", "", "")};
  if (PgServer::shared().available())
    connections.push_back(datasheet::odbcConnectionString("kbxpg", PgServer::user(), PgServer::password()));
  for (const auto& connection : connections) {
    SCOPED_TRACE(connection);
    StatusLines printed;
    // The alias has an ASCII comma, which the sheet's column name must not keep; it follows the
    // same rule as commas in values.
    auto out = importkit::importQuery(connection, "SELECT k, id, code, tv AS \"テキスト,列\", n FROM ids ORDER BY k",
                                      100, printed.status.get());
    ASSERT_EQ(out.code, 0) << out.diagnostic;
    dslib::DataSheet& s = *out.sheet;
    s.reopen();
    EXPECT_EQ(s.column_names(), (std::vector<std::string>{"k", "id", "code", "テキスト，列", "n"}));
    // The column id turns to text because of the values beyond 2^53, while n stays an integer
    // column in spite of its NULL.
    EXPECT_EQ(s.column_types(), (std::vector<int32_t>{2, 1, 1, 1, 2}));
    // One row per key, holding id, code, tv and n. The first id is exact as a double but is text
    // all the same, because the type belongs to the whole column. The codes keep their leading
    // zeros.
    const std::vector<std::vector<std::string>> expected{
        {"9007199254740992", "007", "a，b", "1"},
        {"9007199254740993", "010", "linebreak", "0"},
        {"9223372036854775807", "NA", "東京", "3"},
        {"-9223372036854775808", "0", "NA", "4"},
        {"NA", "12", "x", "5"},
    };
    ASSERT_EQ(s.row_count(), 5);
    for (int r = 0; r < 5; ++r) {
      int32_t n = -1;
      ASSERT_TRUE(s.get_int_cell(r, 4, &n));
      EXPECT_EQ((std::vector<std::string>{s.string_cell(r, 1), s.string_cell(r, 2), s.string_cell(r, 3),
                                          std::to_string(n)}),
                expected[r]);
    }
    const std::string kept = "：数として正確に保てない値があるため、列全体を文字列として取り込みました。";
    // The lines come column by column, with the line on a changed name after those on the column's
    // values. "The 2nd row and 2 more places" counts rows 2, 3 and 4. The smallest 64-bit integer
    // is included although a double could hold it exactly, since it too lies beyond 2^53 in size.
    EXPECT_EQ(printed.lines,
              (std::vector<std::string>{
                  "SQLの結果の2行目ほか2か所" + kept + "（列「id」、3個、例：「9007199254740993」）",
                  "SQLの結果の5行目：NULLを欠損値「NA」として取り込みました。（列「id」、1個）",
                  "SQLの結果の3行目：NULLを欠損値「NA」として取り込みました。（列「code」、1個）",
                  "SQLの結果の1行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「テキスト，列」、1個、例：「a,b」）",
                  "SQLの結果の2行目：値の中の改行を取り除いて取り込みました。（列「テキスト，列」、1個、例：「line↵break」）",
                  "SQLの結果の4行目：NULLを欠損値「NA」として取り込みました。（列「テキスト，列」、1個）",
                  "SQLの結果：列名「テキスト,列」を「テキスト，列」として取り込みました。",
                  "SQLの結果の2行目：NULLを欠損値「0」として取り込みました。（列「n」、1個）",
              }));
    // 2^53 itself is a number a real column gives back.
    auto exact = importkit::importQuery(connection, "SELECT id FROM ids WHERE k = 1", 100, nullptr);
    ASSERT_EQ(exact.code, 0);
    exact.sheet->reopen();
    EXPECT_EQ(exact.sheet->column_types(), std::vector<int32_t>{3});
    double v = 0;
    ASSERT_TRUE(exact.sheet->get_real_cell(0, 0, &v));
    EXPECT_EQ(v, 9007199254740992.0);
  }
}

// NULLs are told with the missing value of the column's final type, also
// when a later value turns a column into text.
TEST(SqlImport, NullsAreToldWithTheMissingValueOfTheFinalType) {
  dslibtest::rootDir();
  std::vector<std::string> connections{datasheet::odbcConnectionString("kbxlite", "", "")};
  if (PgServer::shared().available())
    connections.push_back(datasheet::odbcConnectionString("kbxpg", PgServer::user(), PgServer::password()));
  // The part shared by the NULL lines; the value quoted after it must be the one that really
  // stands in the finished sheet.
  const std::string null = "：NULLを欠損値";
  struct Case {
    std::string query;
    std::vector<int32_t> types;
    std::vector<std::string> lines;
  };
  // With k descending, row 1 is key 5 with the NULL id, row 2 is key 4 and the first value that
  // does not fit, and row 4 is key 2 with the NULL n. The NULL is met while id still counts as a
  // number, yet it has to be told as "NA" and not as "0". The line on the change to text comes
  // before it although its row is later.
  const std::vector<Case> cases{
      // No value asks for another type.
      {"SELECT k, code, n FROM ids ORDER BY k",
       {2, 1, 2},
       {"SQLの結果の3行目" + null + "「NA」として取り込みました。（列「code」、1個）",
        "SQLの結果の2行目" + null + "「0」として取り込みました。（列「n」、1個）"}},
      // The NULL id comes first, before the ids that make the column text.
      {"SELECT n, id FROM ids ORDER BY k DESC",
       {2, 1},
       {"SQLの結果の4行目" + null + "「0」として取り込みました。（列「n」、1個）",
        "SQLの結果の2行目ほか2か所：数として正確に保てない値があるため、列全体を文字列として取り込みました。"
        "（列「id」、3個、例：「-9223372036854775808」）",
        "SQLの結果の1行目" + null + "「NA」として取り込みました。（列「id」、1個）"}},
  };
  for (const auto& connection : connections) {
    for (const Case& c : cases) {
      SCOPED_TRACE(connection + " " + c.query);
      StatusLines printed;
      auto out = importkit::importQuery(connection, c.query, 100, printed.status.get());
      ASSERT_EQ(out.code, 0) << out.diagnostic;
      out.sheet->reopen();
      EXPECT_EQ(out.sheet->row_count(), 5);
      EXPECT_EQ(out.sheet->column_types(), c.types);
      EXPECT_EQ(printed.lines, c.lines);
    }
  }
}

// Through the driver, a late value that an integer column's type cannot
// keep makes the rows before it again, from the sheet (paged to its row
// store by the small budget): every earlier cell as it was, in the column's
// new type, its NULLs as the new type's missing value.
TEST(SqlImport, ALateValueRemakesTheEarlierRowsInTheNewType) {
  // The whole test needs PostgreSQL, because a query on SQLite is read from the file and does not
  // come through the driver.
  if (!PgServer::shared().available()) GTEST_SKIP() << PgServer::shared().why();
  dslibtest::rootDir();
  const std::string connection = datasheet::odbcConnectionString("kbxpg", PgServer::user(), PgServer::password());
  // Must not be a multiple of 7: the query asks for NULL first, so the special last value would
  // never appear. 5000 leaves a remainder of 2.
  constexpr int kRows = 5000;
  struct Case {
    std::string last;  // the last row's id
    int32_t type;
    std::string missing;
  } cases[] = {{"10000000000", dslib::kRealColumn, "0"}, {"9007199254740993", dslib::kStringColumn, "NA"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    StatusLines printed;
    // Both value branches are cast to BIGINT, so the column begins as an integer one and only its
    // last row asks for something else. By then 4,999 rows have been stored.
    auto out = importkit::importQuery(
        connection,
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + std::to_string(kRows) +
            ") SELECT i, CASE WHEN i % 7 = 0 THEN NULL WHEN i = " + std::to_string(kRows) + " THEN CAST(" + c.last +
            " AS BIGINT) ELSE CAST(i AS BIGINT) END AS id, 'r' || i AS name FROM s ORDER BY i",
        100, printed.status.get());
    ASSERT_EQ(out.code, 0) << out.diagnostic;
    dslib::DataSheet& s = *out.sheet;
    s.reopen();
    ASSERT_EQ(s.row_count(), kRows);
    EXPECT_EQ(s.column_types(), (std::vector<int32_t>{dslib::kIntegerColumn, c.type, dslib::kStringColumn}));
    int wrong = 0;
    for (int r = 0; r < kRows; ++r) {
      const int i = r + 1;
      int32_t key = 0;
      double real = -1;
      // The order of the conditions follows the CASE of the query: NULL at each seventh row, the
      // special value at the end, and the row's own number elsewhere.
      const std::string expected = i % 7 == 0 ? c.missing : i == kRows ? c.last : std::to_string(i);
      const bool idRight = c.type == dslib::kStringColumn
                               ? s.string_cell(r, 1) == expected
                               : s.get_real_cell(r, 1, &real) && real == std::stod(expected);
      // Only the first three wrong rows are printed, since a general fault would give thousands;
      // the count below still makes the test fail on any.
      if (!s.get_int_cell(r, 0, &key) || key != i || !idRight || s.string_cell(r, 2) != "r" + std::to_string(i))
        if (++wrong <= 3)
          ADD_FAILURE() << "row " << r << ": " << key << ", " << s.string_cell(r, 1) << ", " << s.string_cell(r, 2);
    }
    EXPECT_EQ(wrong, 0);
    // The first NULL is in row 7 and there are 5000 / 7 = 714 of them, so the line names row 7 and
    // 713 more places. It is searched for among the lines because the change of type may add lines
    // of its own.
    const std::string told = "SQLの結果の7行目ほか" + std::to_string(kRows / 7 - 1) + "か所：NULLを欠損値「" +
                             c.missing + "」として取り込みました。（列「id」、" + std::to_string(kRows / 7) + "個）";
    EXPECT_NE(std::find(printed.lines.begin(), printed.lines.end(), told), printed.lines.end())
        << testing::PrintToString(printed.lines);
  }
}

// Rows arrive in blocks: texts longer than any buffer come back whole, in
// every block of a long result, beside the integers and reals of their rows.
TEST(SqlImport, LongTextsComeBackWholeInEveryBlock) {
  dslibtest::rootDir();
  std::vector<std::string> connections{datasheet::odbcConnectionString("kbxlite", "", "")};
  if (PgServer::shared().available())
    connections.push_back(datasheet::odbcConnectionString("kbxpg", PgServer::user(), PgServer::password()));
  // The same texts that filled the table are made again here, so expected and stored values cannot
  // drift apart.
  const auto texts = longTexts();
  constexpr int kRepeats = 700;  // 7,700 rows
  for (const auto& connection : connections) {
    SCOPED_TRACE(connection);
    // Each of the 700 repeats goes through the 11 keys of the table, and the sort fixes the order
    // on which the row arithmetic below depends.
    auto out = importkit::importQuery(connection,
                                      "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
                                          std::to_string(kRepeats) +
                                          ") SELECT s.i * 100 + l.k AS n, l.tv FROM s, longs l ORDER BY s.i, l.k",
                                      100, nullptr);
    ASSERT_EQ(out.code, 0) << out.diagnostic;
    dslib::DataSheet& s = *out.sheet;
    s.reopen();
    ASSERT_EQ(s.row_count(), kRepeats * 11);
    // The key is an integer column, or text where the driver gives no type
    // for a computed column.
    const bool keyIsText = s.column_types()[0] == dslib::kStringColumn;
    int wrong = 0;
    for (int r = 0; r < s.row_count(); ++r) {
      // Gets the key back from the row number: row 23 is in repeat 23 / 11 + 1 = 3 at key 23 % 11
      // + 1 = 2, which gives 302.
      const int key = (r / 11 + 1) * 100 + r % 11 + 1;
      int32_t n = 0;
      const bool keyRight = keyIsText ? s.string_cell(r, 0) == std::to_string(key) : s.get_int_cell(r, 0, &n) && n == key;
      // The eleventh row of each repeat is the NULL one. The first has a text of length 0, which
      // must come back empty and not as "NA".
      const std::string expected = r % 11 == 10 ? "NA" : texts[r % 11];
      // The size is reported instead of the text, which can be 9,000 bytes long.
      if (!keyRight || s.string_cell(r, 1) != expected)
        if (++wrong <= 3) ADD_FAILURE() << "row " << r << ": " << s.string_cell(r, 1).size() << " bytes";
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A query on a SQLite source is read from its file: every REAL comes back
// as the double the file holds (the driver's texts keep 15 digits), with
// the column names and classes the driver gives; a value of another kind
// in a SQLite column makes the column real or text, and text is told.
TEST(SqlImport, SqliteRealsComeBackExactlyWithTheDriversColumns) {
  dslibtest::rootDir();
  const std::string lite = datasheet::odbcConnectionString("kbxlite", "", "");
  // A single INSERT carries all 3,000 rows. The values are written as divisions for SQLite to work
  // out, and the test does the same divisions in C++, so both sides hold the same doubles without
  // passing through decimal text.
  std::string insert = "INSERT INTO reals VALUES ";
  std::vector<double> expected;
  for (int k = 1; k <= 3000; ++k) {
    // k / 7 and k / 10 + 0.2 need 17 digits, as 0.1 + 0.2 does.
    expected.push_back(k % 2 ? k / 7.0 : k / 10.0 + 2.0 / 10.0);
    // For k = 2 the row is (2, 2 / 10.0 + 2.0 / 10.0, 1.0 / 2, 1.5, 2, 1e300, -0.5). Two rows are
    // special: k = 2 puts 1.5 in the integer column i, and k = 3 puts a text in the integer column
    // w. SQLite stores both as they are, since a declared type does not bind a value.
    insert += std::string(k > 1 ? ", " : "") + "(" + std::to_string(k) + ", " + std::to_string(k) +
                   (k % 2 ? " / 7.0" : " / 10.0 + 2.0 / 10.0") + ", 1.0 / " + std::to_string(k) + ", " +
                   (k == 2 ? "1.5" : std::to_string(k)) + ", " + (k == 3 ? "'三,x'" : std::to_string(k)) +
                   ", 1e300, -0.5)";
  }
  execOdbc("kbxlite", "", "",
           {"CREATE TABLE reals (k INTEGER, r REAL, d DECIMAL(10,2), i INTEGER, w INTEGER, f FLOAT, e DOUBLE)", insert});
  StatusLines printed;
  // k is left out of the result and used only for sorting, so sheet row r belongs to k = r + 1.
  auto out = importkit::importQuery(lite, "SELECT r, d, i, w, f, e, k * 2 AS \"計算\" FROM reals ORDER BY k", 100,
                                    printed.status.get());
  ASSERT_EQ(out.code, 0) << out.diagnostic;
  dslib::DataSheet& s = *out.sheet;
  s.reopen();
  ASSERT_EQ(s.row_count(), 3000);
  EXPECT_EQ(s.column_names(), (std::vector<std::string>{"r", "d", "i", "w", "f", "e", "計算"}));
  // A DECIMAL's REALs are their doubles, as a NUMERIC's are (the driver
  // gives DECIMAL as text); the driver gives a computed column as text; 1.5
  // makes the integer column real, a text the other one text.
  EXPECT_EQ(s.column_types(), (std::vector<int32_t>{3, 3, 3, 1, 3, 3, 1}));
  int wrong = 0;
  for (int r = 0; r < 3000; ++r) {
    double v = 0, d = 0, i = 0, f = 0;
    const double k = r + 1;
    // The doubles are compared with ==, because a difference in the last digit is just what the
    // test looks for. In column i the odd value is at row 1, in column w at row 2, where the comma
    // has become full-width.
    const bool right = s.get_real_cell(r, 0, &v) && v == expected[r] && s.get_real_cell(r, 1, &d) && d == 1.0 / k &&
                       s.get_real_cell(r, 2, &i) && i == (r == 1 ? 1.5 : k) && s.get_real_cell(r, 4, &f) && f == 1e300 &&
                       s.string_cell(r, 3) == (r == 2 ? "三，x" : std::to_string(r + 1)) &&
                       s.string_cell(r, 6) == std::to_string(2 * (r + 1));
    if (!right && ++wrong <= 3) ADD_FAILURE() << "row " << r << ": " << v << " " << d;
  }
  EXPECT_EQ(wrong, 0);
  // Column i turning real prints nothing. Column w gets one line for becoming text and one for its
  // comma, both naming row 3.
  EXPECT_EQ(printed.lines,
            (std::vector<std::string>{
                "SQLの結果の3行目：数として正確に保てない値があるため、列全体を文字列として取り込みました。（列「w」、1個、例：「三,x」）",
                "SQLの結果の3行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「w」、1個、例：「三,x」）",
            }));

  // The driver describes every declared type as the file reading does.
  execOdbc("kbxlite", "", "",
           {"CREATE TABLE kinds (a INT, b INTEGER, c BIGINT, d REAL, e DOUBLE PRECISION, f FLOAT, g NUMERIC, "
            "h DECIMAL(10,2), i TEXT, j VARCHAR(10), k BLOB, l BOOLEAN, m DATE, n, o UNSIGNED INT, p INTERVAL, "
            "q TINYINT, r SMALLINT, s DATETIME, t MEDIUMINT, u Int8)"});
  odbc::Connection db;
  db.connect("kbxlite", "", "");
  odbc::Statement st(db);
  // The table is empty, so what is compared here comes from the declared types alone and not from
  // values.
  ASSERT_TRUE(st.execute("SELECT * FROM kinds"));
  auto query = odbc::SqliteQuery::prepare(db.sqliteDatabaseFile(), "SELECT * FROM kinds");
  ASSERT_TRUE(query);
  ASSERT_EQ(query->columnCount(), st.columnCount());
  for (int c = 0; c < query->columnCount(); ++c) {
    // The driver's statement counts columns from 1, the file's query from 0.
    const odbc::ResultColumn rc = st.describe(c + 1);
    const int32_t driver = importkit::columnTypeOfAdoCode(odbc::adoTypeOf(rc.sqlType));
    const odbc::RowBlocks::Kind kind = query->kind(c);
    // Both sides are brought to the sheet's column types (1 text, 2 integer, 3 real), as the
    // driver's SQL type and the query's kind cannot be compared directly.
    const int32_t file = kind == odbc::RowBlocks::Kind::Integer ? 2 : kind == odbc::RowBlocks::Kind::Real ? 3 : 1;
    EXPECT_EQ(file, driver) << rc.name;
    EXPECT_EQ(query->name(c), rc.name);
  }
  // Cells of text columns read as the driver writes them: blobs in hex,
  // numbers, dates, Japanese; a DECIMAL's numbers as their doubles.
  execOdbc("kbxlite", "", "",
           {"CREATE TABLE texts (b BLOB, t TEXT, d DATE, n, h DECIMAL(10,2))",
            "INSERT INTO texts VALUES (x'00ff1a', '東京', '2020-01-02', 12, 3.25), (x'', x'41', NULL, 'z', 7)"});
  // The DECIMAL column is left out here: the sheet holds it as doubles, so it is checked by number
  // and not against the driver's text.
  const std::string driverRows = testsupport::queryOdbc("kbxlite", "SELECT b, t, d, n FROM texts");
  auto texts = importkit::importQuery(lite, "SELECT * FROM texts", 100, nullptr);
  ASSERT_EQ(texts.code, 0) << texts.diagnostic;
  texts.sheet->reopen();
  EXPECT_EQ(texts.sheet->column_types(), (std::vector<int32_t>{1, 1, 1, 1, 3}));
  double h[2] = {0, 0};
  EXPECT_TRUE(texts.sheet->get_real_cell(0, 4, &h[0]) && texts.sheet->get_real_cell(1, 4, &h[1]));
  EXPECT_EQ(h[0], 3.25);
  EXPECT_EQ(h[1], 7.0);
  std::string fileRows;
  for (int r = 0; r < texts.sheet->row_count(); ++r) {
    for (int c = 0; c < 4; ++c) {
      const std::string cell = texts.sheet->string_cell(r, c);
      // Builds the rows in the form queryOdbc gives them, with bars between cells and NULL spelled
      // out. Turning "NA" back is unambiguous because no stored value is "NA".
      fileRows += (c ? "|" : "") + (cell == "NA" ? std::string("NULL") : cell);
    }
    fileRows += "\n";
  }
  EXPECT_EQ(fileRows, driverRows);

  // Statements that write, or that SQLite refuses, are left to the driver.
  EXPECT_FALSE(odbc::SqliteQuery::prepare(db.sqliteDatabaseFile(), "INSERT INTO kinds (a) VALUES (1)"));
  EXPECT_FALSE(odbc::SqliteQuery::prepare(db.sqliteDatabaseFile(), "SELECT nosuch FROM kinds"));
  // SQLite prepares only the first statement of a text, so two in one are refused here; otherwise
  // the second would be dropped without a word.
  EXPECT_FALSE(odbc::SqliteQuery::prepare(db.sqliteDatabaseFile(), "SELECT 1; SELECT 2"));
}

// A table of reals written with more digits than a double needs (numpy's
// %.18e, %.17g, %.20g, R's 15 digits, a typed decimal) through the SQL
// import, DECIMAL and NUMERIC alike: on SQLite stored as a program stores
// them (the doubles strtod reads, bound as REALs) and read as those doubles;
// on PostgreSQL NUMERICs of the texts as written, read as the doubles
// nearest to them.  An integer beyond 2^53 makes its column text, told; a
// code in a text column stays as written.
TEST(SqlImport, LongRealsOfDecimalAndNumericColumnsAreTheirDoubles) {
  dslibtest::rootDir();
  // Each row holds its cells as texts: first table.reals numbers, then the id, then the code. Both
  // databases are filled from these texts and the result is compared with them.
  const testsupport::LongRealTable table = testsupport::longRealTable();
  // SQLite keeps any value whatever the declared precision; PostgreSQL's
  // columns are of no scale, which would round the values.
  const std::string create =
      "CREATE TABLE reals_written (k INTEGER, a DECIMAL(30,10), b NUMERIC, c NUMERIC(30,10), g17 DECIMAL(40,20), "
      "g20 NUMERIC, r15 DECIMAL(40,20), typed NUMERIC, id NUMERIC(30,0), code VARCHAR(10))";
  const std::string createPg =
      "CREATE TABLE reals_written (k INTEGER, a DECIMAL, b NUMERIC, c NUMERIC, g17 DECIMAL, g20 NUMERIC, "
      "r15 DECIMAL, typed NUMERIC, id NUMERIC(30,0), code VARCHAR(10))";
  const std::string query = "SELECT a, b, c, g17, g20, r15, typed, id, code FROM reals_written ORDER BY k";
  const std::string note = "SQLの結果の1行目：数として正確に保てない値があるため、列全体を文字列として取り込みました。"
                           "（列「id」、1個、例：「9007199254740993」）";
  {
    // Writes to the file through SQLite itself, so that strtod makes the doubles and no SQL
    // literal is read in between.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((g_folder + "/lite.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    // The steps are chained because the INSERT can be prepared only once the table exists; if
    // either fails, the loop is passed over.
    const bool made = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                      sqlite3_prepare_v2(db, "INSERT INTO reals_written VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                                         nullptr) == SQLITE_OK;
    for (size_t r = 0; made && r < table.rows.size(); ++r) {
      const auto& row = table.rows[r];
      sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(r));
      // Parameters count from 1 and k takes the first, so the reals start at 2. The id is bound at
      // 9 and the code at 10, which fits only as long as table.reals is 7, the columns a to typed.
      for (size_t c = 0; c < table.reals; ++c)
        sqlite3_bind_double(insert, static_cast<int>(c) + 2, std::strtod(row[c].c_str(), nullptr));
      // The id is bound as an integer, because as a double 9007199254740993 would already be
      // rounded before the import sees it.
      sqlite3_bind_int64(insert, 9, std::stoll(row[table.reals]));
      // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
      sqlite3_bind_text(insert, 10, row[table.reals + 1].c_str(), -1, SQLITE_TRANSIENT);
      EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db);
      sqlite3_reset(insert);
    }
    // The statement has to be finalized before the database is closed, since sqlite3_close refuses
    // while one is open. A null statement is allowed here. The ASSERT comes last so that a failure
    // does not leave the file open.
    sqlite3_finalize(insert);
    sqlite3_close(db);
    ASSERT_TRUE(made);
  }
  std::vector<std::string> connections{datasheet::odbcConnectionString("kbxlite", "", "")};
  if (PgServer::shared().available()) {
    std::string values;
    for (size_t r = 0; r < table.rows.size(); ++r) {
      values += std::string(r ? ", " : "") + "(" + std::to_string(r);
      // The numbers go in as quoted texts, which PostgreSQL converts to the type of the column, so
      // the digits arrive as written.
      for (const std::string& cell : table.rows[r]) values += ", '" + cell + "'";
      values += ")";
    }
    execOdbc("kbxpg", PgServer::user(), PgServer::password(),
             {"DROP TABLE IF EXISTS reals_written", createPg, "INSERT INTO reals_written VALUES " + values});
    connections.push_back(datasheet::odbcConnectionString("kbxpg", PgServer::user(), PgServer::password()));
  }
  for (const std::string& connection : connections) {
    SCOPED_TRACE(connection);
    StatusLines printed;
    auto out = importkit::importQuery(connection, query, 100, printed.status.get());
    ASSERT_EQ(out.code, 0) << out.diagnostic;
    out.sheet->reopen();
    // The helper describes the cells that differ from the table, so an empty text means that there
    // are none.
    EXPECT_EQ(testsupport::longRealFaults(*out.sheet, table), "");
    // The id is the one column that gives a line; the long reals are read as doubles without a
    // message.
    EXPECT_EQ(printed.lines, std::vector<std::string>{note});
  }
}

TEST(SqlImport, NoResultSetAndDriverErrors) {
  dslibtest::rootDir();
  const std::string lite = datasheet::odbcConnectionString("kbxlite", "", "");
  // A statement that gives no result set ends with 131 and no sheet. That is kept apart from 103,
  // which comes with the driver's text in diagnostic.
  auto none = importkit::importQuery(lite, "CREATE TABLE made_by_query (a INTEGER)", 100, nullptr);
  EXPECT_EQ(none.code, 131);
  EXPECT_FALSE(none.sheet);
  auto bad = importkit::importQuery(lite, "SELECT nosuch FROM t", 100, nullptr);
  EXPECT_EQ(bad.code, 103);
  EXPECT_NE(bad.diagnostic.find("nosuch"), std::string::npos) << bad.diagnostic;
  // A query that finds no rows is a success: there is a sheet, with a row count of 0.
  auto empty = importkit::importQuery(lite, "SELECT id, name FROM t WHERE 1 = 0", 100, nullptr);
  ASSERT_EQ(empty.code, 0);
  EXPECT_EQ(empty.sheet->row_count(), 0);
  if (!PgServer::shared().available()) return;
  // A refused login gives the same 103 as a bad query, so only the diagnostic tells the two apart.
  auto refused = importkit::importQuery(datasheet::odbcConnectionString("kbxpg", PgServer::user(), "wrong"),
                                        "SELECT 1", 100, nullptr);
  EXPECT_EQ(refused.code, 103);
  EXPECT_FALSE(refused.diagnostic.empty());
}

// ---- The automation class ---------------------------------------------------------------------------

TEST(DriverAutomation, MembersByNameWriteTheirOutArguments) {
  using automation::Variant;
  auto driver = dbDriverAutomation::newDriverObject();
  // The arguments are changed in place: the count and the list are written back into the first
  // two. The all-lowercase member name shows that names are matched without regard to case.
  automation::Args list{Variant(int16_t{0}), Variant(), Variant(int16_t{68})};
  EXPECT_TRUE(automation::call(driver, "getsqldatasourcelist", list).toBool());
  EXPECT_EQ(list[0].toInt(), 1);
  // The array keeps the empty slot 0 of the C++ lists, so the first name is at index 1.
  EXPECT_EQ(list[1].array().at(1).toString(), "kbxdb2");

  // The order is that of the C++ method: connection and table go in, then column count, row count,
  // names and types come out at indices 2 to 5.
  automation::Args info{Variant(datasheet::odbcConnectionString("kbxlite", "", "")), Variant("t"), Variant(int32_t{0}),
                        Variant(int32_t{0}), Variant(), Variant()};
  EXPECT_TRUE(automation::call(driver, "getTableInfoOnODBC", info).toBool());
  EXPECT_EQ(info[2].toLong(), 5);
  EXPECT_EQ(info[3].toLong(), 5);
  EXPECT_EQ(info[4].array().at(5).toString(), "name");
  // Index 1 is the first column, id, with 3 for INTEGER, as in the C++ test above.
  EXPECT_EQ(info[5].array().at(1).toInt(), 3);
}
