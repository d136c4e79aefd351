/*
 * Turns value texts into numbers and Booleans, and table texts into spreadsheet cells. parseNumber
 * checks the whole text against the decimal form before converting it, and the integer and Boolean
 * readers build on it, so a text with anything left over gives nullopt and not a partial value.
 */
#include "platform/TextConvert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/SplitAt.h"
#include "platform/TextCase.h"

namespace platform {
namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

template <typename T>
std::optional<T> roundedInto(std::string_view text) {
  auto v = parseNumber(text);
  if (!v) return std::nullopt;
  // 2.5 gives 2 and 3.5 gives 4. The range is tested after rounding: for int16_t 32767.4 fits,
  // while 32767.5 becomes 32768 and does not.
  double r = std::nearbyint(*v);  // default rounding mode: half to even
  if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r > static_cast<double>(std::numeric_limits<T>::max()))
    return std::nullopt;
  return static_cast<T>(r);
}
}  // namespace

std::optional<double> parseNumber(std::string_view text) {
  std::string_view s = trimmed(text);
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, "." does not.
  if (digits == 0) return std::nullopt;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
    if (exp == 0) return std::nullopt;
  }
  // This check also keeps out what strtod would accept, such as "inf", "nan" and hexadecimal.
  if (i != n) return std::nullopt;
  // The fast conversion first; a leading "+" or a value out of range goes
  // through strtod (both round correctly).
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + n, v);
  if (ec == std::errc() && end == s.data() + n) return v;
  std::string copy(s);
  v = std::strtod(copy.c_str(), nullptr);
  // "1e999" overflows to infinity and is refused; a value too small ends as zero or nearly so and
  // is kept.
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int32_t> parseLong(std::string_view text) { return roundedInto<int32_t>(text); }
std::optional<int16_t> parseInteger(std::string_view text) { return roundedInto<int16_t>(text); }

std::optional<bool> parseBool(std::string_view text) {
  std::string_view s = trimmed(text);
  if (platform::equalsNoCase(s, "true")) return true;
  if (platform::equalsNoCase(s, "false")) return false;
  auto v = parseNumber(s);
  if (!v) return std::nullopt;
  // Not rounded first, so "0.5" is true.
  return *v != 0.0;
}

std::string spreadsheetText(const std::string& text) {
  if (!text.empty() && (text[0] == '=' || text[0] == '\'')) return "'" + text;
  return text;
}

// An empty text stays empty, so its cell does not hold a lone apostrophe.
std::string spreadsheetTextCell(const std::string& text) { return text.empty() ? text : "'" + text; }

}  // namespace platform
