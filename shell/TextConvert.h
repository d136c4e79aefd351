#pragma once
// Conversions of value texts as the workbench's files hold them: decimal
// numbers with optional blanks around them, Booleans as "True"/"False" or a
// number (0 false, any other true).
#include <cstdint>
#include <optional>
#include <string_view>

namespace shell {

// A decimal number (sign, digits, point, exponent), blanks around allowed.
std::optional<double> parseNumber(std::string_view text);
// The number rounded half to even, when it fits the type.
std::optional<int32_t> parseLong(std::string_view text);
std::optional<int16_t> parseInteger(std::string_view text);
std::optional<bool> parseBool(std::string_view text);

}  // namespace shell
