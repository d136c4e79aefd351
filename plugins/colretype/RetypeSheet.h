#pragma once
// Rebuilds a data sheet with new column names and types, converting every
// cell: texts read as numbers, numbers written as texts, reals truncated to
// integers.  Output column k is made from input column k.  A text read as a
// real that no double holds ("1e400", "inf", "nan") becomes the missing value
// (NaN), as the import takes it, and is told; so is a text that holds no
// number at all ("abc"), which becomes 0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dslib {
class DataSheet;
class KbxRunStatus;
}  // namespace dslib

namespace colretype {

// The type code of a type word: "整数" 2, "文字列" 1, any other word 3.
int32_t typeOfWord(const std::string& word);

// One cell converted (the conversion table of both exports).
// `none`, when given, is set to whether the text holds no leading number.
int32_t textToInteger(const char* text, bool* none = nullptr);  // leading number, 0 when none
double textToReal(const char* text, bool* none = nullptr);      // leading number, 0 when none; NaN beyond a double's range
int32_t realToInteger(double value);      // toward zero, kept in range
std::string integerToText(int32_t value);  // "%d"
std::string realToText(double value);      // the shortest text that reads back as the value

// The converted sheet: names.size() columns of the given names and types and
// as many rows as the input, built with the memory budget (the data sheet's
// budget rule; bytesBudget takes it as bytes).  The progress advances by 1
// every rows / 80 rows on the status object when there is one.  Both sheets
// are finished afterwards.  Null when the input has fewer columns than
// asked for, when a row cannot be written, or when a row or a cell's text
// cannot be read (`notes` then gets the one line naming it).  Each column
// whose texts became missing values, and each whose texts with no number
// became 0, adds one line to `notes` when given (its first row, the count
// and an example).
std::unique_ptr<dslib::DataSheet> retypeSheet(dslib::DataSheet& input, const std::vector<std::string>& names,
                                              const std::vector<int32_t>& types, int64_t budget,
                                              dslib::KbxRunStatus* status, bool bytesBudget = false,
                                              std::vector<std::string>* notes = nullptr);

}  // namespace colretype
