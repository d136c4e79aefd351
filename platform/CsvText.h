#pragma once
// Comma-separated text as users' files hold it: records end at CR LF, LF or a
// lone CR; a field that begins with a double quote is quoted (RFC 4180: a
// doubled quote is one quote, separators and line ends inside are text); a
// separator at the end of a record ends an empty last field; an empty line is
// no record.  Line numbers count physical lines from 1.  CsvRules::lenient()
// reads as the spreadsheet application reads and writes such text.
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CsvRecord {
  size_t line = 0;  // the line the record begins on
  std::vector<std::string> fields;
  // Each field as it stands in the text, quotes and all (CsvRules::keepRaw
  // of a text reader; empty otherwise).
  std::vector<std::string_view> raw;
};

// What a reader takes of what RFC 4180 leaves open.  The defaults are the
// workbench's files as above.
struct CsvRules {
  // A lone CR ends a record; otherwise it is text, and only LF and CR LF end
  // records.
  bool loneCrEnds = true;
  // An empty line is no record; otherwise it is a record of one empty field.
  bool skipEmptyLines = true;
  // An unclosed quote and text after a closing quote are errors; otherwise
  // an unclosed quoted field runs to the end of the text and text after a
  // closing quote joins the field as it stands.  Strict reading also makes
  // every line end inside quotes one LF; lenient keeps it as it stands.
  bool strictQuotes = true;
  // CsvRecord::raw is filled (a text reader only: the views are into its text).
  bool keepRaw = false;
  // The rules of the spreadsheet application's text, each field's raw text kept.
  static CsvRules lenient() { return {false, false, false, true}; }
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

// What a byte of a CP932 file that is no character becomes: U+FFFD, which
// the import notes look for.
inline constexpr std::string_view kUndecodable = "\xEF\xBF\xBD";

// The same records one at a time, from a text or from a file read in blocks,
// so that a large file is never held.  A file is read as CP932 when the great
// majority of its lines with bytes beyond ASCII are not UTF-8, as UTF-8
// otherwise; a byte that is no character of the file's encoding becomes
// kUndecodable.
class CsvReader {
 public:
  CsvReader(std::string_view text, char separator = ',', CsvRules rules = {});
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
  // The file is read as CP932.
  bool cp932() const { return cp932_; }
  // Bytes of the file that are no character may have become kUndecodable.
  bool standIns() const { return standIns_; }
  // Of a text reader: where the next record (or the empty lines before it)
  // begins in the text.
  size_t offset() const { return pos_; }
  // Empty lines passed over before the records given so far; the caller may
  // clear the list.
  std::vector<size_t> blankLines;

 private:
  // The byte at the position + ahead, -1 past the end.
  int peek(size_t ahead = 0) {
    return pos_ + ahead < text_.size() ? static_cast<unsigned char>(text_[pos_ + ahead]) : peekBeyond(ahead);
  }
  int peekBeyond(size_t ahead);  // peek past the block: the file's next block taken first
  void advance(size_t n = 1) { pos_ += n; }
  bool lineEnd();
  bool refill();

  std::string_view text_;
  std::string buffer_;  // the decoded block of a file
  std::FILE* file_ = nullptr;
  bool cp932_ = false, standIns_ = false, opened_ = true, eof_ = true;
  std::string rest_;  // bytes of a file block after its last line end
  size_t pos_ = 0, line_ = 1;
  char separator_;
  CsvRules rules_;
  std::vector<size_t> pendingBlank_;
  size_t errorLine_ = 0;
  std::string error_;
  bool done_ = false;
};

// Reads the text as readCsvText does but hands each record to take as soon
// as it is read instead of keeping it (a record cut short by an error
// included); take returns false to end the reading.  The result holds the
// blank lines and the error, no records.
CsvText readCsvRecords(std::string_view text, const std::function<bool(CsvRecord&)>& take, char separator = ',');

// Records whose number of fields differs from the first record's (the
// column names): how many, and the first of them.
struct CsvWidthCheck {
  size_t width = 0;       // the first record's fields
  size_t records = 0;     // records taken
  size_t ragged = 0;      // records of another width
  size_t firstLine = 0;   // the first such record's line
  size_t firstFields = 0; // and its fields
  void take(const CsvRecord& r);
  bool ok() const { return ragged == 0; }
};

// A field as a record holds it: in quotes, a quote doubled, when it holds
// the separator, a quote or a line end; as it is otherwise.
std::string csvField(std::string_view field, char separator = ',');
// The fields as one record, each written by csvField, without a line end.
// A record of one empty field is written "\"\"", so that it is no empty line.
std::string csvRecordText(const std::vector<std::string>& fields, char separator = ',');

// The line end the text's first record ends with, LF or CR LF (CR LF when
// it has none or a lone CR).
std::string_view csvLineEnd(std::string_view text, char separator = ',');

// "ファイル「<path>」の<line>行目" and, for more places, "ほか<more><unit>".
std::string csvPlaceText(const std::string& path, size_t line, size_t more, const char* unit = "か所");
// The refusal of a file whose rows differ in width from its first line:
// place, the first ragged row's field count against the column names'.
std::string csvRaggedText(const std::string& path, const CsvWidthCheck& check);
// The refusal of a file without rows of data: empty (no record at all), or
// titled (its column names only).
std::string csvEmptyText(const std::string& path, bool titled);
// The refusal of a file of no bytes brought in (dropped) as data.
std::string zeroSizeFileText(const std::string& path);

// A refusal naming the user's file: 「ファイル「<path>」：<reason>」.
std::string fileRefusalText(const std::string& path, const std::string& reason);
// The refusal of a file that cannot be read as records (CsvText::error).
std::string csvErrorText(const std::string& path, size_t line, const std::string& error);

}  // namespace platform
