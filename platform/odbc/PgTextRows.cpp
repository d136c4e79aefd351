#include "platform/odbc/PgTextRows.h"

#include <libpq-fe.h>

#include "platform/FailureLog.h"
#include "platform/odbc/Odbc.h"

namespace platform::odbc {

std::unique_ptr<PgTextRows> PgTextRows::start(std::unique_ptr<PgCopy> connection, const std::string& query) {
  pg_conn* conn = connection->connection();
  // Dates in ISO style and reals in their shortest exact text, as psqlODBC
  // sets its sessions whatever the server's configuration says, and bytea
  // in hex, the driver's form but for its "\x".
  PGresult* set = PQexec(conn, "SET DateStyle = 'ISO'; SET extra_float_digits = 2; SET bytea_output = 'hex'");
  const bool settled = PQresultStatus(set) == PGRES_COMMAND_OK;
  if (!settled)
    platform::logFailure("the server did not take the driver's session settings: " +
                         libpqError("", set, conn).recordLines());
  PQclear(set);
  if (!settled) return nullptr;
  // One statement through the extended protocol, as the server described it
  // (PgCopy::resultTypes); its rows come as they are made.
  if (!PQsendQueryParams(conn, query.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)) {
    platform::logFailure("libpq did not send the query for its rows in text: " +
                         libpqError("", nullptr, conn).recordLines());
    return nullptr;
  }
  // Right after the query is sent the mode is always taken; without it the
  // rows would come whole.
  if (!PQsetSingleRowMode(conn)) {
    platform::logFailure("libpq did not take the single-row mode for the query's rows in text");
    return nullptr;
  }
  return std::unique_ptr<PgTextRows>(new PgTextRows(std::move(connection), query));
}

PgTextRows::~PgTextRows() { clearRow(); }  // a query not read to its end ends with the connection

void PgTextRows::clearRow() {
  if (row_) PQclear(row_);
  row_ = nullptr;
}

bool PgTextRows::next(std::vector<CopyField>& fields) {
  clearRow();
  if (ended_) return false;
  pg_conn* conn = owner_->connection();
  // A row comes as a result of its own (single-row mode); the end as an
  // empty result that closes the rows, a failure as the server's error.
  row_ = PQgetResult(conn);
  const ExecStatusType status = row_ ? PQresultStatus(row_) : PGRES_FATAL_ERROR;
  if (status == PGRES_SINGLE_TUPLE) {
    const int n = PQnfields(row_);
    fields.resize(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c) {
      fields[c].data = PQgetvalue(row_, 0, c);
      fields[c].length = PQgetisnull(row_, 0, c) ? -1 : PQgetlength(row_, 0, c);
    }
    return true;
  }
  ended_ = true;
  const bool ok = status == PGRES_TUPLES_OK;
  Error error = ok ? Error("", {}) : libpqError("SQLFetch", row_, conn);
  clearRow();
  while (PGresult* rest = PQgetResult(conn)) PQclear(rest);
  if (!ok) throw error;
  return false;
}

Error PgTextRows::refusal(const std::string& why) const {
  return Error("SQLFetch", {{"HY000", 0, "クエリ「" + query_ + "」の結果を読めません（サーバーのテキストの行：" + why + "）"}});
}

}  // namespace platform::odbc
