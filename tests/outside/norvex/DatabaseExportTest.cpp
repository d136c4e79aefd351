// The database export script of the workbench, written into an SQLite
// database through its ODBC data source.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "Harness.h"
#include "outside/norvex/DatabaseWriter.h"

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

namespace {

// The first column of the query's rows read with SQLite itself, one a line.
std::string sqliteRows(const std::string& file, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* st = nullptr;
  std::string out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      out += std::string(text ? text : "<null>") + "\n";
    }
  } else {
    out = "<query failed>";
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// What the export throws, or "" when it wrote the table.
std::string exportError(const std::vector<std::string>& def, const std::string& table, const norvex::Table& data,
                        norvex::WritePath path) {
  try {
    norvex::writeTableToDatabase(def, table, data, path);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace

// A SQLite data source's file is written with SQLite itself; the driver,
// given the same rows in blocks of parameter arrays, writes the same table:
// the same types and the same bits of every value, the same refusal of a
// table that exists.
TEST(DatabaseExport, SqliteItselfAndTheDriverWriteTheSameTable) {
  const std::string db = path("same.sqlite");
  std::filesystem::remove(db);
  writeText(path("same.ini"), "[kbxsame]\nDriver=SQLite3\nDatabase=" + db + "\n");
  ::setenv("ODBCINI", path("same.ini").c_str(), 1);

  auto ints = std::make_shared<norvex::Column>(), reals = std::make_shared<norvex::Column>(),
       texts = std::make_shared<norvex::Column>();
  ints->kind = norvex::Kind::Int;
  reals->kind = norvex::Kind::Real;
  texts->kind = norvex::Kind::Str;
  const double edgeReals[] = {0.1 + 0.2, 1e300, -0.0, 5e-324, 123456789.123456789, -1.5, 2.5e-310};
  const char* edgeTexts[] = {"", "it's", "日本語", "a,b", "\"q\"", "line\nbreak"};
  // Past two blocks of parameters, ending in a part block.
  const int rows = 2 * 4096 + 5;
  for (int r = 0; r < rows; ++r) {
    ints->num.push_back(r == 0 ? std::numeric_limits<int32_t>::min() : r == 1 ? std::numeric_limits<int32_t>::max() : r);
    reals->num.push_back(r < 7 ? edgeReals[r] : r * 0.1);
    texts->str.push_back(r < 6 ? std::string(edgeTexts[r]) : r == 6 ? std::string(3000, 'x') : "t" + std::to_string(r % 97));
  }
  norvex::Table data;
  data.addColumn(ints, "i");
  data.addColumn(reals, "x");
  data.addColumn(texts, "s");
  const std::vector<std::string> def = {"odbc", "DSN=kbxsame", "User ID=", "Password=", "_", "INTEGER", "FLOAT",
                                        "VARCHAR(255)"};
  ASSERT_EQ(exportError(def, "driver", data, norvex::WritePath::Driver), "");
  ASSERT_EQ(exportError(def, "direct", data, norvex::WritePath::Fastest), "");

  EXPECT_EQ(sqliteRows(db, "SELECT COUNT(*) FROM driver"), std::to_string(rows) + "\n");
  // Every cell the same: type, value (IS) and the sign of a zero (its text).
  EXPECT_EQ(sqliteRows(db, "SELECT COUNT(*) FROM driver d JOIN direct f ON d.rowid = f.rowid "
                           "WHERE typeof(d.i) = typeof(f.i) AND d.i IS f.i AND typeof(d.x) = typeof(f.x) "
                           "AND d.x IS f.x AND printf('%!.20g', d.x) = printf('%!.20g', f.x) "
                           "AND typeof(d.s) = typeof(f.s) AND d.s IS f.s"),
            std::to_string(rows) + "\n");
  // And both hold the values given.
  EXPECT_EQ(sqliteRows(db, "SELECT x = 0.30000000000000004 FROM direct WHERE rowid = 1"), "1\n");
  EXPECT_EQ(sqliteRows(db, "SELECT i FROM direct WHERE rowid <= 2"), "-2147483648\n2147483647\n");
  EXPECT_EQ(sqliteRows(db, "SELECT length(s) FROM direct WHERE rowid = 7"), "3000\n");
  EXPECT_EQ(sqliteRows(db, "SELECT replace(sql, 'direct', 'driver') FROM sqlite_master WHERE name = 'direct'"),
            sqliteRows(db, "SELECT sql FROM sqlite_master WHERE name = 'driver'"));

  // A table that exists is refused in the same words either way, and
  // nothing is added to it.
  const std::string throughDriver = exportError(def, "driver", data, norvex::WritePath::Driver);
  EXPECT_NE(throughDriver.find("表(driver)を作成できません"), std::string::npos) << throughDriver;
  EXPECT_EQ(exportError(def, "driver", data, norvex::WritePath::Fastest), throughDriver);
  EXPECT_EQ(sqliteRows(db, "SELECT COUNT(*) FROM driver"), std::to_string(rows) + "\n");
}

// SQLite takes many rows per INSERT: a table of one row, one that runs past
// the blocks the columns are read in (texts must outlive each INSERT), and
// one so wide that few rows fit in an INSERT all arrive whole, in order.
TEST(DatabaseExport, SqliteItselfWritesEveryRowOfAnyShape) {
  const std::string db = path("shapes.sqlite");
  std::filesystem::remove(db);
  writeText(path("shapes.ini"), "[kbxshapes]\nDriver=SQLite3\nDatabase=" + db + "\n");
  ::setenv("ODBCINI", path("shapes.ini").c_str(), 1);
  const std::vector<std::string> def = {"odbc", "DSN=kbxshapes", "User ID=", "Password=", "_", "INTEGER", "FLOAT",
                                        "VARCHAR(255)"};
  // Texts longer than a string's own buffer: a freed one would be reused.
  auto text = [](int r, int c) { return "the text of row " + std::to_string(r) + ", column " + std::to_string(c); };
  struct Shape {
    const char* table;
    int rows, columns;  // an integer, a real and a text column in turn
  };
  for (const Shape& shape : {Shape{"one", 1, 3}, Shape{"long", 70001, 3}, Shape{"wide", 37, 1500}}) {
    norvex::Table data;
    for (int c = 0; c < shape.columns; ++c) {
      auto col = std::make_shared<norvex::Column>();
      col->kind = c % 3 == 0 ? norvex::Kind::Int : c % 3 == 1 ? norvex::Kind::Real : norvex::Kind::Str;
      for (int r = 0; r < shape.rows; ++r) {
        if (col->kind == norvex::Kind::Str) col->str.push_back(text(r, c));
        else col->num.push_back(col->kind == norvex::Kind::Int ? r * 7 + c : r + c / 8.0);
      }
      data.addColumn(col, "c" + std::to_string(c));
    }
    ASSERT_EQ(exportError(def, shape.table, data, norvex::WritePath::Fastest), "") << shape.table;

    sqlite3* file = nullptr;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &file, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(file, ("SELECT * FROM " + std::string(shape.table) + " ORDER BY rowid").c_str(), -1,
                                 &st, nullptr),
              SQLITE_OK);
    int rows = 0, wrong = 0;
    for (; sqlite3_step(st) == SQLITE_ROW; ++rows) {
      const int r = rows;
      for (int c = 0; c < shape.columns; ++c) {
        bool same;
        if (c % 3 == 0) {
          same = sqlite3_column_type(st, c) == SQLITE_INTEGER && sqlite3_column_int(st, c) == r * 7 + c;
        } else if (c % 3 == 1) {
          same = sqlite3_column_type(st, c) == SQLITE_FLOAT && sqlite3_column_double(st, c) == r + c / 8.0;
        } else {
          const auto* cell = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
          same = cell && cell == text(r, c);
        }
        if (!same && wrong++ < 3) ADD_FAILURE() << shape.table << ": row " << r << ", column " << c;
      }
    }
    sqlite3_finalize(st);
    sqlite3_close(file);
    EXPECT_EQ(rows, shape.rows) << shape.table;
    EXPECT_EQ(wrong, 0) << shape.table;
  }
}
