#pragma once
// What an import does to a user's values.  A data sheet holds integers as
// 32-bit numbers and other numbers as doubles, so an integer beyond ±2^53, or
// one written with a 0 before another digit ("007"), cannot come back as it
// was written: a column holding such a value is taken as text.  A decimal or
// exponent text is a real, the double nearest to it, as every reader reads
// it, however many digits it was written with.  Every change
// an import makes (such a column, a comma, a line break, an empty value or a
// NULL taken as the missing value, a cleaned name) is told once per column
// and kind: the source, the column, how many cells and one example; a
// repeated name once for all its repeats.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/RealText.h"

namespace platform {

// A text as a data-sheet cell or column name keeps it: the sheet file holds
// a column's texts as lines of comma-separated items, so a comma becomes the
// full-width comma and line ends are dropped; a NUL byte, which would end
// the text for its later readers, is dropped too.
std::string storableText(std::string_view cell);

// True when the text is a word of an infinite value or of no number
// ("nan", "inf", "-Infinity", ...): a number column does not hold it.
bool notFiniteText(std::string_view text);

// The one rule of every import for a number a column keeps as text: true
// when the text is a whole number written without a point or an exponent
// (optional sign, digits only, blanks around allowed) that a number column
// would not give back as written: beyond ±2^53 ("9007199254740993") or with
// a 0 before another digit ("007", "-010"; not "0").  A text with a point or
// an exponent is no such value ("9007199254740993.0" is the real
// 9007199254740992, "3.455841920647860221e-01" the double strtod reads).
bool numberNeedsText(std::string_view text);
// The same of a whole number a database hands over as an integer: beyond
// ±2^53.
bool numberNeedsText(int64_t value);
// True when the text is a whole number (as numberNeedsText reads it) that
// the double nearest to it is not: a real column the user chose for it
// holds another number ("9007199254740993" is held as 9007199254740992).
bool wholeTextLosesDigits(std::string_view text);

// True when a real could have lost digits in a driver's rounding to 15
// significant digits: it has a fraction, or is too large for 15 digits.
bool realMayBeRounded(double value);

class ImportNotes;
class CsvReader;

// The names a table's columns are taken under: storable texts, an empty
// name "A<position>", a name met before "<name>_<n>" with the first free n;
// each change noted when notes are given (a repeated name once for all its
// repeats).
std::vector<std::string> importNames(const std::vector<std::string>& header, ImportNotes* notes);
// A column's name before a repeat is told apart: its storable text, or
// "A<position>" (from 1) for an empty one.  A name importNames gave that
// differs from it is a repeat's.
std::string importBaseName(const std::string& header, size_t column);

class ImportNotes {
 public:
  // DriverRounded: a real that a driver hands over rounded to 15 significant
  // digits (it cannot be told from the value whether it was changed).
  // Undecodable: a byte of a CP932 source that is no character, taken as
  // U+FFFD; UndecodableUtf8 the same of a UTF-8 source.  NotFiniteAsText: a column of numbers and "nan"/"inf" words,
  // taken as text.  NotANumberAsMissing: a cell of a number column (the
  // user chose its type) that is no number of that type, taken as missing.
  // NotADateAsText: a database's date or timestamp that a data sheet cannot
  // hold as a date (before year 1, after year 9999, infinite), taken as the
  // database's own text.
  // WholeAsNearestReal: a whole number of a real column (the user chose its
  // type) that no double is, taken as the nearest one.  DriverDates: a
  // PostgreSQL date or timestamp as the driver hands it, where the server's
  // text could not be had (it cannot be told from the value whether it was
  // changed).  NoNumberAsZero: a text of a column turned into numbers that
  // holds no number at all ("abc", ""), taken as 0.
  enum Kind {
    KeptAsText,
    Comma,
    LineBreak,
    EmptyAsMissing,
    NullAsMissing,
    NameCleaned,
    DriverRounded,
    NulDropped,
    Undecodable,
    NotFiniteAsText,
    NotANumberAsMissing,
    UndecodableUtf8,
    NameRepeated,
    NotADateAsText,
    WholeAsNearestReal,
    DriverDates,
    NoNumberAsZero
  };

  // source: "ファイル「<path>」", "テーブル「<name>」", ...
  explicit ImportNotes(std::string source) : source_(std::move(source)) {}

  // One changed cell of a column; place is the line or row it is on, the
  // example the value as it was (the first one noted is kept).  For
  // EmptyAsMissing and NullAsMissing, example is the missing value.
  void note(size_t column, Kind kind, size_t place, std::string_view example);
  // A column's name as it was and as it is taken.  A name given a suffix
  // because it was met before (`repeated`) is noted once per name as it
  // was: the count, and the first and the last name its repeats took, so
  // that a header of one name many times tells one line, not one a column.
  void noteName(size_t column, const std::string& before, const std::string& after, bool repeated = false);
  // What storableText does to a text cell (comma, line break, NUL byte) and
  // a U+FFFD that stands for an undecodable byte of the file the cell was
  // read from (given when it was decoded with stand-ins), noted.
  void noteText(size_t column, size_t place, std::string_view cell, const CsvReader* source = nullptr);
  void forget(size_t column, Kind kind) { notes_.erase({column, kind}); }
  bool empty() const { return notes_.empty(); }
  size_t count(size_t column, Kind kind) const;

  // One line per column and kind, columns in order, for the message window.
  std::vector<std::string> lines(const std::vector<std::string>& columnNames) const;

 private:
  struct Note {
    size_t first = 0, count = 0;
    std::string example;
    std::string last;  // NameRepeated: the name the last repeat took
  };
  std::string source_;
  std::map<std::pair<size_t, int>, Note> notes_;
  // A repeated name as it was, and the column of its first repeat (where
  // its note is kept).
  std::map<std::string, size_t> repeats_;
};

}  // namespace platform
