/*
 * Decides whether a name can stand bare in an R statement and turns text into R literals; the name
 * test works by exclusion, from first character to reserved words.
 */
#include "model/RLanguage.h"

#include <algorithm>
#include <array>

#include "platform/RText.h"

namespace rlang {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool isSyntacticName(const std::string& name) {
  if (name.empty()) return false;
  if (!isAsciiLetter(name[0]) && name[0] != '.') return false;
  // R reads ".5" as a number, so ".5a" fails here while ".a5" goes on.
  if (name[0] == '.' && name.size() > 1 && isDigit(name[1])) return false;
  // Goes byte by byte, so a byte outside ASCII fails the name.
  for (char c : name)
    if (!isAsciiLetter(c) && !isDigit(c) && c != '.' && c != '_') return false;
  // "..." and "..1", "..2" ... are reserved as well.
  if (name.size() >= 3 && name.compare(0, 2, "..") == 0 &&
      std::all_of(name.begin() + 2, name.end(), [](char c) { return isDigit(c) || c == '.'; }))
    return false;
  static const std::array<const char*, 19> reserved = {
      "if",  "else", "repeat", "while", "function", "for", "in", "next", "break", "TRUE", "FALSE", "NULL",
      "Inf", "NaN",  "NA",     "NA_integer_", "NA_real_", "NA_character_", "NA_complex_"};
  // Whole-word, case-sensitive match: "if" is refused, "if1" and "If" pass.
  return std::none_of(reserved.begin(), reserved.end(), [&](const char* r) { return name == r; });
}

std::string stringLiteral(const std::string& text) { return platform::rStringLiteral(text); }

}  // namespace rlang
