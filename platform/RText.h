#pragma once
// Texts as they enter R (and S) statements.
#include <string>
#include <string_view>

namespace platform {

// The text as an R string literal in double quotes: backslash, quote, line
// breaks and tab escaped, every other control character written in octal
// ("\001"), which S reads as well; other bytes (UTF-8 too) unchanged.
std::string rStringLiteral(std::string_view text);

}  // namespace platform
