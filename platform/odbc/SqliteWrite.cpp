#include "platform/odbc/SqliteWrite.h"

#include <sqlite3.h>

#include "platform/odbc/Odbc.h"
#include "platform/odbc/SqliteOpen.h"

namespace platform::odbc {
std::unique_ptr<SqliteWrite> SqliteWrite::open(const std::string& file) {
  sqlite3* db = openSqliteFile(file, true);
  if (!db) return nullptr;
  // A cache that holds the whole transaction's pages up to 64 MB: fewer
  // pages are written out (and synced) before the commit.
  sqlite3_exec(db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
  return std::unique_ptr<SqliteWrite>(new SqliteWrite(db));
}

SqliteWrite::~SqliteWrite() {
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

void SqliteWrite::fail(int rc, const std::string& what) {
  // The driver's words: "[SQLite]<SQLite's message> (<code>)", SQLSTATE HY000.
  throw Error(what, {{"HY000", rc, "[SQLite]" + std::string(sqlite3_errmsg(db_)) + " (" + std::to_string(rc) + ")"}});
}

void SqliteWrite::begin() { execute("BEGIN"); }

void SqliteWrite::execute(const std::string& sql) {
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) fail(rc, "SQL");
}

void SqliteWrite::prepare(const std::string& sql) {
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &insert_, nullptr);
  if (rc != SQLITE_OK) fail(rc, "SQL");
}

void SqliteWrite::bindInteger(int index, int32_t value) {
  if (const int rc = sqlite3_bind_int(insert_, index, value); rc != SQLITE_OK) fail(rc, "SQLBindParameter");
}

void SqliteWrite::bindReal(int index, double value) {
  if (const int rc = sqlite3_bind_double(insert_, index, value); rc != SQLITE_OK) fail(rc, "SQLBindParameter");
}

void SqliteWrite::bindText(int index, std::string_view value) {
  // The text lives until the row is inserted: SQLite need not copy it.
  const int rc = sqlite3_bind_text(insert_, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  if (rc != SQLITE_OK) fail(rc, "SQLBindParameter");
}

void SqliteWrite::insertRows() {
  const int rc = sqlite3_step(insert_);
  sqlite3_reset(insert_);
  if (rc != SQLITE_DONE) fail(rc, "SQL");
}

int SqliteWrite::maxParameters() const { return sqlite3_limit(db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1); }

void SqliteWrite::commit() { execute("COMMIT"); }

void SqliteWrite::rollback() {
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace platform::odbc
