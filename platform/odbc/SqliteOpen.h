#pragma once
// The opening of a SQLite file that the SQLite ODBC driver would reach, read
// directly with SQLite.
#include <string>

struct sqlite3;

namespace platform::odbc {

// The file (a "file:" URI too) opened read-only or for writing, for one
// thread at a time, with the driver's wait on a locked database; null when
// it cannot be opened.
sqlite3* openSqliteFile(const std::string& file, bool writable);

}  // namespace platform::odbc
