#pragma once
// Comma-separated text as users' files hold it: records end at CR LF, LF or a
// lone CR; a field that begins with a double quote is quoted (RFC 4180: a
// doubled quote is one quote, separators and line ends inside are text); a
// separator at the end of a record ends an empty last field; an empty line is
// no record.  Line numbers count physical lines from 1.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CsvRecord {
  size_t line = 0;  // the line the record begins on
  std::vector<std::string> fields;
};

struct CsvText {
  std::vector<CsvRecord> records;
  // Empty lines that were passed over (not the empty end of the text).
  std::vector<size_t> blankLines;
  // Set when the text cannot be read as records: the line and the reason.
  size_t errorLine = 0;
  std::string error;
  bool ok() const { return error.empty(); }
};

// Reads the whole text (UTF-8).  On an error the records read so far stay.
CsvText readCsvText(std::string_view text, char separator = ',');

}  // namespace platform
