#pragma once
// Rows written into the database file of a SQLite data source with
// libsqlite3 itself, in one transaction.  The SQLite ODBC driver prepares
// its statement again for every row it is given; here one prepared INSERT
// takes every row, or a block of rows at once.  Values are bound as the driver binds them (integers,
// doubles and texts as they are), and a failure is reported with the
// driver's SQLSTATE and words, so a table written either way is the same.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::odbc {

class SqliteWrite {
 public:
  // The file opened for writing (it must exist), or nullptr.
  static std::unique_ptr<SqliteWrite> open(const std::string& file);
  ~SqliteWrite();
  SqliteWrite(const SqliteWrite&) = delete;
  SqliteWrite& operator=(const SqliteWrite&) = delete;

  // Each throws Error as the driver would on a failure.
  void begin();
  void execute(const std::string& sql);
  void prepare(const std::string& sql);  // the INSERT whose rows follow
  void bindInteger(int index, int32_t value);  // 1-based
  void bindReal(int index, double value);
  void bindText(int index, std::string_view value);  // kept until insertRows
  void insertRows();  // runs the INSERT with the values bound
  // The most parameters one statement may hold.
  int maxParameters() const;
  void commit();
  // Drops what the transaction wrote; errors ignored.
  void rollback();

 private:
  explicit SqliteWrite(sqlite3* db) : db_(db) {}
  [[noreturn]] void fail(int rc, const std::string& what);
  sqlite3* db_;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace platform::odbc
