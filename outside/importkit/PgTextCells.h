#pragma once
// The cells of a PostgreSQL result read in the server's text (libpq's text
// rows, platform/odbc/PgTextRows.h), put in the fetch thread's form
// (FetchThread.h) as the same column gives them through psqlODBC: the
// column's kind there and its server type decide the cell.
//   integer kind: smallint, integer, bigint, oid, xid as the whole number;
//   real kind: real, double precision read as the driver reads the text;
//   text kind: a boolean as "1" or "0", a uuid in capitals (the driver's
//     GUID), a bytea as its hex digits; the server's text of every other
//     type (money, which the driver reads as a real of its own, keeps the
//     driver's road); dates and timestamps arrive as the server's text and
//     are taken as the copy takes them (PgCells.h, sheetDateText); bytes
//     that are not UTF-8 as CP932.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/odbc/RowBlocks.h"

namespace importkit {

enum class PgTextCell : uint8_t { Integer, Real, Text, Bool, Uuid, Bytea };

// The cell of a column of the server's type oid read into kind; nullopt
// where the driver's road does not give that type's text as above.
std::optional<PgTextCell> pgTextCellOf(uint32_t oid, platform::odbc::RowBlocks::Kind kind);

// Appends one field's cell (length < 0: NULL); false when the text is not
// of the cell's form.
bool appendPgTextCell(std::string& out, PgTextCell cell, const char* data, int32_t length);

}  // namespace importkit
