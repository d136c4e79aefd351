#pragma once
// The cells of a PostgreSQL result read in COPY's binary form, put in the
// fetch thread's form (FetchThread.h) as the same column gives them through
// psqlODBC: the column's kind there and its server type decide the cell.
//   integer kind: smallint, integer, bigint as the whole number;
//   real kind: double precision as it is, real as the double of its
//     shortest text (the text the server prints and the driver reads);
//   text kind: numeric as the server's text, whole numbers in decimals,
//     text, varchar and char as the server holds them (bytes that are not
//     UTF-8 as CP932), a date as the driver writes it ("YYYY-MM-DD" of the
//     first four digits of the year, an era left out, "0000-00-00" for an
//     infinity), a boolean as "1" or "0".
#include <cstdint>
#include <optional>
#include <string>

#include "platform/odbc/RowBlocks.h"

namespace importkit {

enum class PgCell : uint8_t { Integer, IntegerText, Float4, Float8, Numeric, Text, Date, Bool };

// The cell of a column of the server's type oid read into kind; nullopt
// where the driver's road does not read that type into that kind as above.
std::optional<PgCell> pgCellOf(uint32_t oid, platform::odbc::RowBlocks::Kind kind);

// Appends one field's cell (length < 0: NULL); false when the bytes are not
// the type's binary form.
bool appendPgCell(std::string& out, PgCell cell, const char* data, int32_t length);

}  // namespace importkit
