#pragma once
// PostgreSQL dates and timestamps at the edges of what a data sheet holds as
// a date, with the cell each should become and whether the import tells it:
// the driver would change those before year 1, after 9999 or infinite
// without a word ("0001-01-01 BC" to "0001-01-01", "10000-01-01" to
// "1000-00-00", "infinity" to "0000-00-00" or "9999-12-31 23:59:59").

namespace testsupport {

struct PgDateCase {
  const char* type;
  const char* value;
  const char* cell;  // the sheet's cell
  bool told;
};

inline constexpr PgDateCase kPgDateCases[] = {
    {"DATE", "2024-01-05", "2024-01-05", false},
    {"DATE", "0001-01-01", "0001-01-01", false},
    {"DATE", "9999-12-31", "9999-12-31", false},
    {"DATE", "0001-01-01 BC", "0001-01-01 BC", true},
    {"DATE", "0044-03-15 BC", "0044-03-15 BC", true},
    {"DATE", "10000-01-01", "10000-01-01", true},
    {"DATE", "5874897-12-31", "5874897-12-31", true},
    {"DATE", "infinity", "infinity", true},
    {"DATE", "-infinity", "-infinity", true},
    {"TIMESTAMP", "2024-01-05 10:11:12.5", "2024-01-05 10:11:12.5", false},
    {"TIMESTAMP", "0001-01-01 00:00:00", "0001-01-01 00:00:00", false},
    {"TIMESTAMP", "infinity", "infinity", true},
    {"TIMESTAMP", "-infinity", "-infinity", true},
    {"TIMESTAMP", "0044-03-15 10:00:00 BC", "0044-03-15 10:00:00 BC", true},
    {"TIMESTAMP", "10000-01-01 00:00:00", "10000-01-01 00:00:00", true},
    {"TIMESTAMPTZ", "2024-01-05 10:11:12.25+00", "2024-01-05 10:11:12.25", false},
    {"TIMESTAMPTZ", "infinity", "infinity", true},
};

}  // namespace testsupport
