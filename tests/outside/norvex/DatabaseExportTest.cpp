// The database export script of the workbench, written into an SQLite
// database through its ODBC data source.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <filesystem>

#include "Harness.h"

using namespace enginetest;

namespace {

// The rows of a query, cells joined by "|", rows by "\n".
std::string query(const std::string& dsn, const std::string& sql) {
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT stmt;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string conn = "DSN=" + dsn;
  std::string out;
  if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)conn.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                     SQL_DRIVER_NOPROMPT))) {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    if (SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS))) {
      SQLSMALLINT cols = 0;
      SQLNumResultCols(stmt, &cols);
      while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        for (SQLSMALLINT c = 1; c <= cols; ++c) {
          char buf[256] = {};
          SQLLEN len = 0;
          SQLGetData(stmt, c, SQL_C_CHAR, buf, sizeof buf, &len);
          out += (c > 1 ? "|" : "") + std::string(buf);
        }
        out += "\n";
      }
    } else {
      out = "<query failed>";
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  } else {
    out = "<no connection>";
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

}  // namespace

TEST(DatabaseExport, TableIsCreatedAndFilledThroughTheDataSource) {
  const std::string db = path("export.sqlite");
  std::filesystem::remove(db);
  // A user data source of the test's own.
  writeText(path("odbc.ini"), "[kbxexport]\nDriver=SQLite3\nDatabase=" + db + "\n");
  ::setenv("ODBCINI", path("odbc.ini").c_str(), 1);
  makeQdt(path("sales.qdt"), "店.名,qty,price\n東京,3,1.5\n\"O'Hare\",4,2.25\n");
  const std::string script =
      "data=read_binary(\"" + path("sales.qdt") + "\");db_def={ \"odbc\",\"DSN=kbxexport\",\"User ID=\","
      "\"Password=\",\"_\",\"INTEGER\",\"FLOAT\",\"VARCHAR(255)\"};write_table_to_db(db_def, \"売上\", data);";
  Outcome o = run(script, "data", {}, 1);
  ASSERT_EQ(o.flag, 0) << o.answer;
  EXPECT_EQ(query("kbxexport", "SELECT \"店_名\", qty, price FROM \"売上\" ORDER BY qty"),
            "東京|3|1.5\nO'Hare|4|2.25\n");

  // The table exists now: the second export fails and adds no rows.
  Outcome again = run(script, "data", {}, 1);
  EXPECT_EQ(again.flag, 1);
  EXPECT_NE(again.answer.find("表(売上)を作成できません"), std::string::npos) << again.answer;
  EXPECT_EQ(query("kbxexport", "SELECT COUNT(*) FROM \"売上\""), "2\n");

  Outcome access = run("data={1};write_table_to_db({\"access\",\"Data Source=/x.mdb\",\"User ID=\",\"Password=\","
                       "\"_\",\"INTEGER\",\"FLOAT\",\"VARCHAR(255)\"},\"t\",data);",
                       "", {}, 0);
  EXPECT_EQ(access.flag, 1);
  EXPECT_NE(access.answer.find("Accessデータベースへの書き込みはできません"), std::string::npos);
}

TEST(DatabaseExport, TheTableKeepsItsNameAndOnlyColumnDotsAreReplaced) {
  const std::string db = path("names.sqlite");
  std::filesystem::remove(db);
  writeText(path("names.ini"), "[kbxnames]\nDriver=SQLite3\nDatabase=" + db + "\n");
  ::setenv("ODBCINI", path("names.ini").c_str(), 1);
  makeQdt(path("dots.qdt"), "a.b.c,n\nx,1\n");
  struct Case {
    const char* replacement;
    const char* table;
    const char* column;
  } cases[] = {
      {"_", "t.out1", "a_b_c"},
      {" ", "t.out2", "a b c"},
      {".", "t.3", "a.b.c"},  // a replacement holding a dot is no loop
      {"..", "t.4", "a..b..c"},
  };
  for (const auto& c : cases) {
    const std::string script = "data=read_binary(\"" + path("dots.qdt") +
                               "\");db_def={ \"odbc\",\"DSN=kbxnames\",\"User ID=\",\"Password=\",\"" +
                               c.replacement + "\",\"INTEGER\",\"FLOAT\",\"VARCHAR(255)\"};write_table_to_db(db_def, \"" +
                               c.table + "\", data);";
    Outcome o = run(script, "data", {}, 1);
    ASSERT_EQ(o.flag, 0) << o.answer;
    EXPECT_EQ(query("kbxnames", std::string("SELECT \"") + c.column + "\", n FROM \"" + c.table + "\""), "x|1\n")
        << c.table;
  }
}
