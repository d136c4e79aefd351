#pragma once
// A query's rows read from a PostgreSQL server in the server's text, one
// row at a time (libpq's single-row mode), on the connection libpq made for
// the query (PgCopy): the road of a query whose columns COPY's binary form
// does not serve, so that no row is fetched through psqlODBC.  A failure of
// the server, the connection lost among them, is thrown as odbc::Error.
#include <memory>
#include <string>
#include <vector>

#include "platform/odbc/CopyStream.h"
#include "platform/odbc/PgCopy.h"

struct pg_result;

namespace platform::odbc {

class PgTextRows {
 public:
  // Sends the query on the connection (which the rows then own) with its
  // results in text; nullptr, logged, when libpq does not send it.
  static std::unique_ptr<PgTextRows> start(std::unique_ptr<PgCopy> connection, const std::string& query);
  ~PgTextRows();
  PgTextRows(const PgTextRows&) = delete;
  PgTextRows& operator=(const PgTextRows&) = delete;

  // The next row's fields (a field's text, length -1 for NULL), valid until
  // the next call; false at the end.
  bool next(std::vector<CopyField>& fields);
  // The refusal of a row's text for the reason given, naming the query.
  Error refusal(const std::string& why) const;

 private:
  PgTextRows(std::unique_ptr<PgCopy> connection, std::string query)
      : owner_(std::move(connection)), query_(std::move(query)) {}
  void clearRow();
  std::unique_ptr<PgCopy> owner_;
  std::string query_;
  pg_result* row_ = nullptr;
  bool ended_ = false;
};

}  // namespace platform::odbc
