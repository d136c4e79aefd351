#pragma once
// Conversions of value texts as the workbench's files hold them: decimal
// numbers with optional blanks around them, Booleans as "True"/"False" or a
// number (0 false, any other true).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SplitAt.h"

namespace platform {

// A decimal number (sign, digits, point, exponent), blanks around allowed.
std::optional<double> parseNumber(std::string_view text);
// The number rounded half to even, when it fits the type.
std::optional<int32_t> parseLong(std::string_view text);
std::optional<int16_t> parseInteger(std::string_view text);
std::optional<bool> parseBool(std::string_view text);

// The cell value that puts a table's text into a spreadsheet as that text: a
// text the spreadsheet would run as a formula ("=...") or whose leading
// apostrophe it would take as the text prefix gets an apostrophe in front.
// Data never becomes a formula in the user's workbook.
std::string spreadsheetText(const std::string& text);
// The cell value of a text column's cell: always the apostrophe in front, so
// that no text is read as a number or a date ("0.010" stays "0.010").
std::string spreadsheetTextCell(const std::string& text);

}  // namespace platform
