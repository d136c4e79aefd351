#pragma once
// Text helpers of the engine: number texts, joining, splitting, trimming, and the
// enumeration of index combinations that lays out probability tables.
#include <string>
#include <string_view>
#include <vector>

namespace bn {

// Decimal text padded with zeros up to minDigits digits; the sign comes first.
std::string intToString(int value, int minDigits = 0);
// The value formatted with "%.15g", for the engine's messages; the files a
// program reads back take platform::realText, which keeps every bit.
std::string doubleToString(double value);
// The same text appended to `out`.
void appendDoubleText(std::string& out, double value);
// True for the empty text and a text of blanks and tabs only.
bool isBlank(std::string_view text);

std::string join(std::string_view separator, const std::vector<std::string>& texts);
template <typename... Texts>
std::string joinTexts(std::string_view separator, const Texts&... texts) {
  return join(separator, std::vector<std::string>{std::string(texts)...});
}

// Pieces between occurrences of the whole delimiter; an empty text gives none.
std::vector<std::string> split(std::string_view delimiter, std::string_view text);
// Comma-separated cells with double-quote quoting ("" inside a quoted cell is
// one quote); unquoted cells are trimmed.
std::vector<std::string> splitCsv(std::string_view line);
// Drops surrounding blanks, tabs and one pair of enclosing double quotes.
std::string trim(std::string_view text);
// Every occurrence of `from` replaced, the replacements not searched again.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
// Every index list (i1, ..., ik) with 0 <= ij < sizes[j], last position fastest.
// A size of 0 ends the size list there.
std::vector<std::vector<int>> enumerateCombinations(const std::vector<int>& sizes);

}  // namespace bn
