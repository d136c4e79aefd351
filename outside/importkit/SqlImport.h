#pragma once
// The import of a query's result into a data sheet: the query is the "SQL"
// entry of a "##SQL" parameter file (an older file is the query as a whole),
// run as written through the connection string the caller hands over (a
// query that only reads a SQLite source is read from the source's file, so
// that its REALs arrive exactly; a query on a PostgreSQL source is read
// with libpq over the driver's own settings, its COPY or its text rows,
// where every column's values come back as the driver gives them, PgCells.h
// and PgTextCells.h; its dates and
// timestamps a data sheet cannot hold as dates, before year 1, after 9999
// or infinite, arrive on either road as the server's text, told).
// Column names are cleaned as every import cleans them; a column holding an
// integer a number column would not give back (beyond 2^53) is text; a
// decimal (NUMERIC, DECIMAL) is read as the double nearest to it, a REAL as
// its double, but for a whole number beyond 2^53, which makes its column
// text as an integer does; a NULL is the missing value ("NA", 0).  The rows go into a sheet of the declared
// types; when a value asks for another type the rows so far are made again
// from that sheet, or, for a SQLite file's result or one with decimals, from
// a temporary file that keeps every fetched row, so memory stays within the
// sheet's budget; each change is told through the run status, once per
// column.
#include <cstdint>
#include <memory>
#include <string>

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace importkit {

struct SqlImportOutcome {
  int32_t code = 0;         // 0, 101, 102, 103 (connection or query failed), 109, 131 (no result set)
  std::string diagnostic;   // the driver's text for 103
  std::unique_ptr<dslib::DataSheet> sheet;
  bool copied = false;      // the rows came through PostgreSQL's COPY
  bool textRows = false;    // the rows came as libpq's text rows
};

// How a PostgreSQL source's rows are read: through libpq, its binary COPY
// where the driver's columns allow (the same values, several times faster
// than psqlODBC's cursor) or else its text rows, or through the driver
// alone.  psqlODBC's cursor fails with a crash (a null connection in its
// failure path) when the server goes mid-fetch: libpq tells that loss.
enum class PgRoad { Copy, Driver };

// The query and the memory size of a parameter file; 101 when it cannot be
// read, 102 when it holds no query.
int32_t readSqlParameters(const std::string& path, std::string& query, int32_t& memory);

// Column types of the result by the column's ADO type code: 2, 3, 16 to 21
// integer; 4, 5, 6, 14, 131 real; any other string.
int32_t columnTypeOfAdoCode(int16_t ado);

SqlImportOutcome importQuery(const std::string& connectionString, const std::string& query, int64_t budgetBytes,
                             dslib::KbxRunStatus* status, PgRoad pgRoad = PgRoad::Copy);

}  // namespace importkit
