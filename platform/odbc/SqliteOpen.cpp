#include "platform/odbc/SqliteOpen.h"

#include <sqlite3.h>

namespace platform::odbc {
namespace {

// The ODBC driver's wait on a locked database, in milliseconds.
constexpr int kBusyMilliseconds = 100000;

}  // namespace

sqlite3* openSqliteFile(const std::string& file, bool writable) {
  sqlite3* db = nullptr;
  // One thread at a time uses the connection: no lock around every call.
  const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX |
                    (file.rfind("file:", 0) == 0 ? SQLITE_OPEN_URI : 0);
  if (file.empty() || sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  return db;
}

}  // namespace platform::odbc
