/*
 * Runs one row-returning statement straight on a SQLite file and serves its cells with the types
 * SQLite stored. prepare either hands out a query that owns both the connection and the statement,
 * or closes them and returns nullptr. Each step that finds a row caches pointers to its values,
 * and the cell readers work on that cache, so they may be called only after a step that returned
 * true and before the next one. Column names and classes come from the statement and need no row.
 */
#include "platform/odbc/SqliteQuery.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>

#include "platform/Encoding.h"
#include "platform/RealText.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/SqliteOpen.h"
#include "platform/TextCase.h"

namespace platform::odbc {
namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

Error sqliteError(sqlite3* db, int rc, const std::string& what) {
  return Error(what, {{"HY000", rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)}});
}

}  // namespace

// INTERVAL would match "int" and is caught first, while INTEGER does not begin with "inter" and
// becomes Integer. Only the beginning counts: UNSIGNED INT is Text.
RowBlocks::Kind sqliteDriverKind(const char* declaredType) {
  if (!declaredType) return RowBlocks::Kind::Text;
  const std::string t = platform::lowerAscii(declaredType);
  // The driver looks at how the declared type begins, in this order.
  if (startsWith(t, "inter")) return RowBlocks::Kind::Text;
  for (const char* p : {"int", "mediumint", "tinyint", "smallint", "bigint"})
    if (startsWith(t, p)) return RowBlocks::Kind::Integer;
  for (const char* p : {"numeric", "float", "double", "real"})
    if (startsWith(t, p)) return RowBlocks::Kind::Real;
  return RowBlocks::Kind::Text;
}

std::string exactRealText(double value) {
  // For 0.1 fifteen digits give 0.1, which reads back equal; the double 0.1 + 0.2 gives 0.3, a
  // different double, and goes to realText. So does a null from sqlite3_mprintf when memory runs
  // out.
  char* own = sqlite3_mprintf("%!.15g", value);
  std::string text = own ? own : "";
  sqlite3_free(own);
  if (!text.empty() && std::strtod(text.c_str(), nullptr) == value) return text;
  return platform::realText(value);
}

std::unique_ptr<SqliteQuery> SqliteQuery::prepare(const std::string& file, const std::string& sql) {
  sqlite3* db = openSqliteFile(file, false);
  if (!db) return nullptr;
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // SQLite compiles only the first statement and points tail behind it; text of blanks or comments
  // alone succeeds with a null stmt. A comment after the semicolon, as in "SELECT 1; -- note",
  // makes the query unusable here.
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail);
  bool usable = rc == SQLITE_OK && stmt && sqlite3_stmt_readonly(stmt) && sqlite3_column_count(stmt) > 0;
  // Nothing but blanks and semicolons may follow the statement.
  for (const char* p = tail; usable && p && *p; ++p)
    if (!std::isspace(static_cast<unsigned char>(*p)) && *p != ';') usable = false;
  if (!usable) {
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<SqliteQuery>(new SqliteQuery(db, stmt));
}

SqliteQuery::SqliteQuery(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {
  columns_ = sqlite3_column_count(stmt);
  values_.assign(static_cast<size_t>(columns_), nullptr);
}

SqliteQuery::~SqliteQuery() {
  // The statement goes first: sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(stmt_);
  sqlite3_close(db_);
}

std::string SqliteQuery::name(int column) const {
  const char* n = sqlite3_column_name(stmt_, column);
  const std::string text = n ? n : "";
  return platform::isValidUtf8(text) ? text : platform::cp932ToUtf8(text);
}

RowBlocks::Kind SqliteQuery::kind(int column) const {
  return sqliteDriverKind(sqlite3_column_decltype(stmt_, column));
}

bool SqliteQuery::decimal(int column) const {
  const char* declared = sqlite3_column_decltype(stmt_, column);
  return declared && startsWith(platform::lowerAscii(declared), "decimal");
}

bool SqliteQuery::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    for (int c = 0; c < columns_; ++c) values_[c] = sqlite3_column_value(stmt_, c);
    return true;
  }
  if (rc == SQLITE_DONE) return false;
  throw sqliteError(db_, rc, "sqlite3_step");
}

SqliteQuery::Cell SqliteQuery::cell(int column) const {
  switch (sqlite3_value_type(values_[column])) {
    case SQLITE_NULL: return Cell::Null;
    case SQLITE_INTEGER: return Cell::Integer;
    case SQLITE_FLOAT: return Cell::Real;
    // Blobs fall here too, and text() turns them into hex.
    default: return Cell::Text;
  }
}

int64_t SqliteQuery::integer(int column) const { return sqlite3_value_int64(values_[column]); }

double SqliteQuery::real(int column) const { return sqlite3_value_double(values_[column]); }

std::string_view SqliteQuery::storedText(int column) const {
  sqlite3_value* v = values_[column];
  // The text is asked for before the size, because a conversion to UTF-8 can change the byte
  // count.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return {bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(v))};
}

std::string_view SqliteQuery::text(int column) {
  sqlite3_value* v = values_[column];
  switch (sqlite3_value_type(v)) {
    case SQLITE_FLOAT:
      scratch_ = exactRealText(sqlite3_value_double(v));
      return scratch_;
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_value_blob(v));
      const int n = sqlite3_value_bytes(v);
      static constexpr char kHex[] = "0123456789ABCDEF";
      scratch_ = "X'";
      for (int i = 0; i < n; ++i) {
        scratch_ += kHex[bytes[i] >> 4];
        scratch_ += kHex[bytes[i] & 15];
      }
      scratch_ += '\'';
      return scratch_;
    }
    default: {
      const std::string_view t = storedText(column);
      // Valid bytes are returned as a view into SQLite's own memory; the other results share
      // scratch_, so a call on another column can overwrite them.
      if (platform::isValidUtf8(t)) return t;
      scratch_ = platform::cp932ToUtf8(t);
      return scratch_;
    }
  }
}

}  // namespace platform::odbc
