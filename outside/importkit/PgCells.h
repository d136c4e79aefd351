#pragma once
// The cells of a PostgreSQL result read in COPY's binary form, put in the
// fetch thread's form (FetchThread.h) as the same column gives them through
// psqlODBC: the column's kind there and its server type decide the cell.
//   integer kind: smallint, integer, bigint as the whole number;
//   real kind: double precision as it is, real as the double of its
//     shortest text (the text the server prints and the driver reads);
//   text kind: numeric as the server's text, whole numbers in decimals,
//     text, varchar and char as the server holds them (bytes that are not
//     UTF-8 as CP932), a date as the server writes it (ISO: the driver's
//     "YYYY-MM-DD" where a data sheet holds it as a date, else "0044-03-15
//     BC", "10000-01-01", "infinity": sheetDateText), a boolean as "1" or
//     "0".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/odbc/RowBlocks.h"

namespace importkit {

enum class PgCell : uint8_t { Integer, IntegerText, Float4, Float8, Numeric, Text, Date, Bool };

// The cell of a column of the server's type oid read into kind; nullopt
// where the driver's road does not read that type into that kind as above.
std::optional<PgCell> pgCellOf(uint32_t oid, platform::odbc::RowBlocks::Kind kind);

// A PostgreSQL date or timestamp in the server's ISO text as the driver
// hands it over where a data sheet holds it as a date ("2024-01-05",
// "2024-01-05 10:11:12.5", a time zone left out); nullopt for a date
// before year 1 (BC), after year 9999, or infinite, which the import takes
// as the server's text and tells: the driver would change it silently
// ("0044-03-15 BC" to "0044-03-15", "10000-01-01" to "1000-00-00",
// "infinity" to "0000-00-00" or "9999-12-31 23:59:59").
std::optional<std::string_view> sheetDateText(std::string_view serverText);

// A column the driver describes as a date or a timestamp (its ADO type
// adDBDate or adDBTimeStamp): one whose values sheetDateText reads.
inline bool dateOrTimestamp(int16_t ado) { return ado == 133 || ado == 135; }

// Appends one field's cell (length < 0: NULL); false when the bytes are not
// the type's binary form.
bool appendPgCell(std::string& out, PgCell cell, const char* data, int32_t length);

}  // namespace importkit
