#pragma once
// Comma-separated text as users' files hold it: records end at CR LF, LF or a
// lone CR; a field that begins with a double quote is quoted (RFC 4180: a
// doubled quote is one quote, separators and line ends inside are text); a
// separator at the end of a record ends an empty last field; an empty line is
// no record.  Line numbers count physical lines from 1.
#include <cstddef>
#include <cstdio>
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

// The same records one at a time, from a text or from a file read in blocks
// (a file that is not UTF-8 as a whole is read as CP932, as readTextFile
// does), so that a large file is never held.
class CsvReader {
 public:
  CsvReader(std::string_view text, char separator = ',');
  CsvReader(const std::string& path, char separator, bool fromFile);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  bool opened() const { return opened_; }
  // The next record; false at the end or on an error.  On an error the
  // record read so far is given too (error() set).
  bool next(CsvRecord& record);
  size_t errorLine() const { return errorLine_; }
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }
  // Empty lines passed over before the records given so far; the caller may
  // clear the list.
  std::vector<size_t> blankLines;

 private:
  int peek(size_t ahead = 0);  // the byte at the position + ahead, -1 past the end
  void advance(size_t n = 1) { pos_ += n; }
  bool lineEnd();
  bool refill();

  std::string_view text_;
  std::string buffer_;  // the decoded block of a file
  std::FILE* file_ = nullptr;
  bool cp932_ = false, opened_ = true, eof_ = true;
  std::string rest_;  // bytes of a file block after its last line end
  size_t pos_ = 0, line_ = 1;
  char separator_;
  std::vector<size_t> pendingBlank_;
  size_t errorLine_ = 0;
  std::string error_;
  bool done_ = false;
};

}  // namespace platform
