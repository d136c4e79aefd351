#pragma once
// A query's result read from a PostgreSQL server with libpq, as
// COPY (query) TO STDOUT (FORMAT binary), over the settings psqlODBC
// connected with: its completed connection string gives the server, port,
// database, user, password and SSL mode.  Where that string holds settings
// that change what a query does or what its values read as through the
// driver (libpq options of its own, statements run at connect, a read-only
// session, line-end conversion, true as -1), there is no such reading and
// the caller keeps the driver.  Nothing of the settings is logged.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/odbc/CopyStream.h"

struct pg_conn;
struct pg_result;

namespace platform::odbc {

// libpq's connection keywords and values from psqlODBC's completed
// connection string; nullopt where the driver's settings ask for its own
// road (above).
std::optional<std::vector<std::pair<std::string, std::string>>> libpqSettings(const std::string& completed);

// psqlODBC's completed connection string with the password the driver was
// given in place of the one it wrote (it writes each byte beyond ASCII as
// "%ff", so that libpq would not connect with it).
std::string withPassword(const std::string& completed, const std::string& password);

// True where psqlODBC's completed connection string says it prepares
// statements on the server: a prepared query is then described by the
// server without being run.
bool preparesOnServer(const std::string& completed);

// The query with the result columns marked in asText (by position) read
// as the server's text ("SELECT k1, k2::text FROM (query) AS q(k1, k2)");
// the columns take the wrapper's names, the query's own are the caller's.
std::string serverTextQuery(const std::string& query, const std::vector<bool>& asText);

// The table a query reads whole, "SELECT * FROM name" (the name plain or in
// double quotes, with its schema or not; blanks and closing semicolons
// allowed, keywords in any case), as the query wrote the name; "" for any
// other query.
std::string wholeTableName(const std::string& query);

// The server's refusal or libpq's failure as an Error of `what`: the
// result's SQLSTATE and message, or the connection's message.
Error libpqError(const std::string& what, pg_result* result, pg_conn* connection);

class PgCopy {
 public:
  // Connects with the settings (texts in UTF-8); nullptr, with a log line
  // that names no setting, when libpq does not connect or the server is
  // older than 12 (whose reals print fewer digits through the driver).
  static std::unique_ptr<PgCopy> connect(const std::vector<std::pair<std::string, std::string>>& settings);
  ~PgCopy();
  PgCopy(const PgCopy&) = delete;
  PgCopy& operator=(const PgCopy&) = delete;

  // The server's type (oid) of each result column, the query parsed and not
  // run; nullopt, logged, when the server does not take the query alone.
  // A query that reads a plain table whole (wholeTableName: no child
  // tables, no row security, no generated columns) is then copied as the
  // table, which the server sends without running a query: the same rows
  // in the same order at less of its time.
  std::optional<std::vector<uint32_t>> resultTypes(const std::string& query);
  // Starts the COPY of the query's rows, of the result's server types
  // (resultTypes); false, logged, when the server does not take it.
  bool start(const std::string& query, const std::vector<uint32_t>& types);
  // The next row's fields, valid until the next call; false at the end.
  // A failure of the server, or a stream that is no COPY of the result's
  // columns (CopyStream.h), throws odbc::Error.
  bool next(std::vector<CopyField>& fields);
  // The refusal of the started COPY's stream for the reason given (a value
  // not in its type's form), naming the query.
  Error refusal(const std::string& why) const;
  // The connection, for a query read on it row by row (PgTextRows).
  pg_conn* connection() const { return connection_; }

 private:
  explicit PgCopy(pg_conn* connection) : connection_(connection) {}
  bool nextMessage();
  void finish();
  pg_conn* connection_;
  char* message_ = nullptr;  // the CopyData message being read
  size_t size_ = 0;
  std::optional<CopyStream> stream_;
  bool ended_ = false;
  std::string table_;  // the table copied whole, as the server names it, or ""
};

}  // namespace platform::odbc
