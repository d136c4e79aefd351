/*
 * Writes floating-point values as text and reads one narrow kind of text back. The writers rest
 * mainly on std::to_chars, which ignores the locale; realText and printfRealText merely wrap their
 * appending forms. RealFormat checks a format text once in parse, and append then picks the
 * shortest, hexadecimal or printf writer for each value. plainDecimal is a shortcut that refuses
 * whatever it cannot convert exactly.
 */
#include "platform/RealText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace platform {

std::string realText(double value) {
  std::string out;
  appendRealText(out, value);
  return out;
}

void appendRealText(std::string& out, double value) {
  // The longest shortest form, such as "-2.2250738585072014e-308", has 24 characters, so the error
  // code needs no check.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void appendFixedRealText(std::string& out, double value) {
  // Tiny values take more room than huge ones: 5e-324 has 324 places after the point, which still
  // fits.
  char buffer[400];  // the largest double's 309 digits fit
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  out.append(buffer, end);
}

std::string singleText(float value) {
  char buffer[32];
  // The float overload matters: widened to double first, 0.1f would come out as
  // "0.10000000149011612".
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

std::string realHexText(double value) {
  if (!std::isfinite(value)) return realText(value);
  // signbit also sees the sign of negative zero, giving "-0x0p+0". The prefix is added here
  // because to_chars writes none.
  std::string out = std::signbit(value) ? "-0x" : "0x";
  const double magnitude = std::fabs(value);
  if (magnitude != 0 && magnitude < std::numeric_limits<double>::min()) {
    // A subnormal as C's printf writes it, "0x0.<fraction>p-1022": some
    // readers scale "0x1p-1074" through a power that underflows to zero.
    char digits[16];
    // With the sign cleared and a subnormal's exponent bits zero, the whole word is the 52-bit
    // fraction, exactly 13 hex digits. The smallest double has fraction 1 and gives
    // "0x0.0000000000001p-1022". The fraction is not zero here, so trimming zeros leaves at least
    // one digit.
    const uint64_t fraction = std::bit_cast<uint64_t>(magnitude);
    std::snprintf(digits, sizeof digits, "%013llx", static_cast<unsigned long long>(fraction));
    std::string f(digits);
    while (!f.empty() && f.back() == '0') f.pop_back();
    return out + "0." + f + "p-1022";
  }
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::hex).ptr;
  return out.append(buffer, end);
}

std::optional<RealFormat> RealFormat::parse(std::string_view f) {
  RealFormat format;
  if (f.empty()) return format;
  if (f == "%a") {
    format.form_ = Form::Hex;
    return format;
  }
  if (f.size() < 4 || f.size() > 5 || f[0] != '%' || f[1] != '.') return std::nullopt;
  // Drops "%." and the conversion letter: "%.15g" leaves "15". The size test above allows one or
  // two characters here, so once they are known to be digits stoi cannot throw.
  const std::string_view digits = f.substr(2, f.size() - 3);
  if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  // A leading zero is refused: "%.05f" is no format, while "%.0f" is.
  if (digits.size() == 2 && digits[0] == '0') return std::nullopt;
  const int precision = std::stoi(std::string(digits));
  if (precision > 17) return std::nullopt;
  if (f.back() != 'f' && f.back() != 'e' && f.back() != 'g') return std::nullopt;
  format.form_ = Form::Printf;
  format.conversion_ = f.back();
  format.precision_ = precision;
  return format;
}

void RealFormat::append(std::string& out, double value) const {
  switch (form_) {
    case Form::Shortest: appendRealText(out, value); return;
    case Form::Hex: out += realHexText(value); return;
    case Form::Printf: appendPrintfRealText(out, value, conversion_, precision_); return;
  }
}

std::string printfRealText(double value, char conversion, int precision) {
  std::string out;
  appendPrintfRealText(out, value, conversion, precision);
  return out;
}

void appendPrintfRealText(std::string& out, double value, char conversion, int precision) {
  const bool capitals = conversion == 'E' || conversion == 'G';
  const char lower = capitals ? static_cast<char>(conversion - 'A' + 'a') : conversion;
  const std::chars_format kind = lower == 'f'   ? std::chars_format::fixed
                                 : lower == 'e' ? std::chars_format::scientific
                                                : std::chars_format::general;
  // to_chars with a precision writes what printf writes in the C locale,
  // without printf's big-number arithmetic.
  char number[512];  // "%.100f" of the largest double fits
  const auto [end, ec] = std::to_chars(number, number + sizeof number, value, kind, precision);
  const size_t from = out.size();
  if (ec == std::errc()) {
    out.append(number, end);
  } else {
    // A precision in the hundreds: printf itself, into the text.
    const char format[] = {'%', '.', '*', conversion, '\0'};
    // The first call only measures. The text then gets one byte more for snprintf's terminator,
    // which the last resize drops again. Capitals need no work on this path, since the conversion
    // is passed on as given.
    const int n = std::snprintf(nullptr, 0, format, precision, value);
    out.resize(from + static_cast<size_t>(n) + 1);
    std::snprintf(out.data() + from, static_cast<size_t>(n) + 1, format, precision, value);
    out.resize(from + static_cast<size_t>(n));
    return;
  }
  // Starts at from, so that text already in out keeps its case.
  if (capitals)
    for (size_t i = from; i < out.size(); ++i)
      if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
}

bool plainDecimal(std::string_view text, double& value) {
  // 10^0 ... 10^18, every one a double exactly: at most 19 digits leave at
  // most 18 after the point.
  static constexpr double kTens[] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                     1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  // At most 19 digits: their integer cannot overflow 64 bits.
  if (end - p > 20) return false;
  uint64_t digits = 0;
  const char* const first = p;
  // A character below "0" becomes a huge unsigned number, so one comparison rejects both sides of
  // the digit range.
  for (; p != end && static_cast<unsigned>(*p - '0') < 10; ++p) digits = digits * 10 + unsigned(*p - '0');
  if (p == first) return false;
  long afterPoint = 0;
  if (p != end) {
    // Exponents, blanks, a plus sign, "inf" and "nan" end up refused here or by the test for a
    // first digit.
    if (*p != '.') return false;
    const char* const fraction = ++p;
    for (; p != end && static_cast<unsigned>(*p - '0') < 10; ++p) digits = digits * 10 + unsigned(*p - '0');
    afterPoint = p - fraction;
    if (p != end || afterPoint == 0 || p - first > 20) return false;
  } else if (p - first > 19) {
    // Twenty digits without a point pass the length test above and may have wrapped the integer,
    // so they are refused before it is used.
    return false;
  }
  // Up to 2^53 the integer converts exactly, so the division is the only rounding: "30864.5"
  // becomes 308645 / 10.
  if (digits > (uint64_t{1} << 53)) return false;
  const double v = static_cast<double>(digits) / kTens[afterPoint];
  // Negated as a double, so that "-0" keeps its sign.
  value = negative ? -v : v;
  return true;
}

}  // namespace platform
