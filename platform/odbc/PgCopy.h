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

struct pg_conn;

namespace platform::odbc {

// libpq's connection keywords and values from psqlODBC's completed
// connection string; nullopt where the driver's settings ask for its own
// road (above).
std::optional<std::vector<std::pair<std::string, std::string>>> libpqSettings(const std::string& completed);

// True where psqlODBC's completed connection string says it prepares
// statements on the server: a prepared query is then described by the
// server without being run.
bool preparesOnServer(const std::string& completed);

// One field of a row in COPY's binary form: its bytes, length -1 for NULL.
struct CopyField {
  const char* data = nullptr;
  int32_t length = -1;
};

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
  std::optional<std::vector<uint32_t>> resultTypes(const std::string& query);
  // Starts the COPY of the query's rows; false, logged, when the server
  // does not take it.
  bool start(const std::string& query);
  // The next row's fields, valid until the next call; false at the end.
  // A failure of the server or of the stream throws odbc::Error.
  bool next(std::vector<CopyField>& fields);

 private:
  explicit PgCopy(pg_conn* connection) : connection_(connection) {}
  bool take(void* out, size_t n);
  bool readInPlace(std::vector<CopyField>& fields);
  bool nextMessage();
  void finish();
  pg_conn* connection_;
  char* message_ = nullptr;  // the CopyData message being read
  size_t size_ = 0, at_ = 0;
  bool started_ = false, headerRead_ = false, ended_ = false;
  std::string row_;               // the current row's field bytes
  std::vector<int32_t> lengths_;  // and their lengths
};

}  // namespace platform::odbc
