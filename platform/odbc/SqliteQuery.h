#pragma once
// A read-only query on the database file of a SQLite data source, read
// through libsqlite3 itself.  The SQLite ODBC driver hands every value over
// as the text SQLite makes of it, which keeps only 15 significant digits of
// a REAL; read here, a REAL is the double the file holds, and the rows come
// without the driver's per-value copies.  The columns get the names and the
// classes (integer, real, text) the driver gives them, so a result read
// either way has the same columns.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/odbc/RowBlocks.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace platform::odbc {

// The class the SQLite ODBC driver gives a column of this declared type
// (nullptr: a computed column, which it gives as text).
RowBlocks::Kind sqliteDriverKind(const char* declaredType);

// A REAL as a text that reads back as the same double: SQLite's own text
// when it does, the shortest one that does otherwise.
std::string exactRealText(double value);

// One thread at a time may use a query (it may be another than the one that
// prepared it).
class SqliteQuery {
 public:
  // The query prepared on the file, or nullptr where reading it directly
  // does not apply: the file does not open read only, the text is not one
  // statement SQLite prepares, or the statement would write or gives no
  // columns.  The caller then runs it through ODBC as before, where the
  // driver reports what is wrong in its own words.
  static std::unique_ptr<SqliteQuery> prepare(const std::string& file, const std::string& sql);
  ~SqliteQuery();
  SqliteQuery(const SqliteQuery&) = delete;
  SqliteQuery& operator=(const SqliteQuery&) = delete;

  int columnCount() const { return columns_; }
  // Name and class of a column (0-based).
  std::string name(int column) const;
  RowBlocks::Kind kind(int column) const;
  // True for a column declared DECIMAL: SQLite keeps its values as it keeps
  // a NUMERIC column's (a REAL is a double), though the driver gives its
  // class as text.
  bool decimal(int column) const;

  // The next row; false at the end.  Throws Error when SQLite fails.
  bool step();
  enum class Cell { Null, Integer, Real, Text };
  // The current row's cells (0-based): a text is UTF-8 (bytes that are not
  // are read as CP932, as the driver's texts are), a blob its bytes in hex
  // as the driver writes them (X'00FF');
  // text() of a number is its exact text.  A text is valid until the next
  // call.  A REAL is the double the file holds, whatever the column's
  // declared type and however many digits it was written with.
  Cell cell(int column) const;
  int64_t integer(int column) const;
  double real(int column) const;
  std::string_view text(int column);
  // A Text cell's bytes as the file holds them, unchecked; valid until the
  // next call.
  std::string_view storedText(int column) const;

 private:
  SqliteQuery(sqlite3* db, sqlite3_stmt* stmt);
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  int columns_ = 0;
  // The current row's cells, taken once a row: reading a cell then costs
  // no statement call.
  std::vector<sqlite3_value*> values_;
  std::string scratch_;
};

}  // namespace platform::odbc
