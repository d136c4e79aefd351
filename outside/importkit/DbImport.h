#pragma once
// The import of a database table through ODBC under a "##DatabaseImport"
// file: the taken columns of "table_name", all rows ("db_import") or the
// rows of the row selection ("dbs_import"):
// - "先頭から" s, n: rows s to s + n - 1 of the table's order;
// - "一定間隔" k, n: rows 1, 1 + k, 1 + 2k, ..., at most n;
// - "ランダム" seed, n: n distinct rows drawn as the sampling plug-in draws
//   them with the C run-time generator seeded by seed;
// - "SQL": SELECT <columns> FROM <table> WHERE <the user's text>, at most n
//   rows.  The text runs as one statement: a ";" outside quotes refuses it.
// Numbers are read as the database writes them: a whole number beyond 2^53
// makes its column text, one beyond 32 bits makes an integer column real; a
// decimal is the double nearest to it.  Each change (NULL completed, comma, line break, name, text column)
// is told through the run status, once per column.  A SQLite source's rows
// are read from its file, so that its REALs arrive exactly.  A PostgreSQL
// table's dates and timestamps are read as the server's text: as the driver
// gives them where a data sheet holds them as dates, else (before year 1,
// after 9999, infinite) as the server writes them, told.
#include <cstdint>
#include <memory>
#include <string>

#include "outside/importkit/ImportSettings.h"

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace importkit {

struct DbImportOutcome {
  int32_t code = 0;        // 0, 102 (selection values wrong), 103 (connection or query failed), 109
  std::string diagnostic;  // the driver's text for 103, the sheet's words for 109
  std::unique_ptr<dslib::DataSheet> sheet;
};

// True when the text holds no ";" outside quotes (single, double) and
// comments.
bool isOneStatement(const std::string& sqlText);

DbImportOutcome importTable(const ImportSettings& s, const std::string& connectionString, bool withSelection,
                            int64_t budgetBytes, dslib::KbxRunStatus* status);

}  // namespace importkit
