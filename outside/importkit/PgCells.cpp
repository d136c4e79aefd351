#include "outside/importkit/PgCells.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "outside/importkit/FetchThread.h"
#include "platform/ByteReader.h"
#include "platform/Encoding.h"
#include "platform/RealText.h"
#include "platform/odbc/CopyStream.h"
#include "platform/odbc/PgTypes.h"

namespace importkit {
namespace {

namespace oid = platform::odbc::pgtype;

bool wholeNumber(const char* data, int32_t length, int64_t& v) {
  platform::ByteReader in(data, static_cast<size_t>(length));
  if (length == 2) v = in.big<int16_t>();
  else if (length == 4) v = in.big<int32_t>();
  else if (length == 8) v = in.big<int64_t>();
  else return false;
  return true;
}

// The driver reads a real from the server's text with strtod: NaN is the
// one strtod gives.
double asDriverReads(double v) { return std::isnan(v) ? std::strtod("NaN", nullptr) : v; }

// numeric's binary form as the server prints it: base-10000 digits, the
// weight of the first, the sign (or NaN, infinities) and the decimals shown.
// A form the server would not send (CopyStream refuses it) is no text.
bool numericText(const char* data, int32_t length, std::string& out) {
  if (!platform::odbc::numericFault(data, length).empty()) return false;
  platform::ByteReader in(data, static_cast<size_t>(length));
  const int ndigits = in.big<uint16_t>();
  const int weight = in.big<int16_t>();
  const auto sign = in.big<uint16_t>();
  const int dscale = in.big<uint16_t>();
  const std::string_view digits = in.bytes(in.left());
  out.clear();
  if (sign == 0xC000) return out = "NaN", true;
  if (sign == 0xD000) return out = "Infinity", true;
  if (sign == 0xF000) return out = "-Infinity", true;
  const auto digit = [&](int d) {
    return d >= 0 && d < ndigits ? platform::ByteReader(digits, 2 * static_cast<size_t>(d)).big<int16_t>() : 0;
  };
  if (sign == 0x4000) out += '-';
  int d = 0;
  if (weight < 0) {
    d = weight + 1;
    out += '0';
  } else {
    for (; d <= weight; ++d) {
      const std::string four = std::to_string(10000 + digit(d)).substr(1);
      out += d == 0 ? four.substr(std::min(four.find_first_not_of('0'), size_t{3})) : four;
    }
  }
  if (dscale > 0) {
    out += '.';
    const size_t end = out.size() + static_cast<size_t>(dscale);
    for (int i = 0; i < dscale; ++d, i += 4) out += std::to_string(10000 + digit(d)).substr(1);
    out.resize(end);
  }
  return true;
}

// A date (days from 2000-01-01) as the server writes it in ISO style: the
// year of at least four digits ("YYYY-MM-DD", "YYYY-MM-DD BC" before year
// 1), "infinity", "-infinity"; false for a day outside the server's dates
// (4713 BC to 5874897).
bool dateText(const char* data, int32_t length, std::string& out) {
  if (length != 4) return false;
  const auto days = platform::ByteReader(data, 4).big<int32_t>();
  if (days == INT32_MIN) return out = "-infinity", true;
  if (days == INT32_MAX) return out = "infinity", true;
  const int64_t julianDay = int64_t{days} + 2451545;
  if (julianDay < 0 || julianDay >= 2147483494) return false;
  // The Julian day to a Gregorian date, as the server counts.
  auto julian = static_cast<uint32_t>(julianDay);
  julian += 32044;
  uint32_t quad = julian / 146097;
  const uint32_t extra = (julian - quad * 146097) * 4 + 3;
  julian += 60 + quad * 3 + extra / 146097;
  quad = julian / 1461;
  julian -= quad * 1461;
  int y = static_cast<int>(julian * 4 / 1461);
  julian = (y != 0 ? (julian + 305) % 365 : (julian + 306) % 366) + 123;
  y += static_cast<int>(quad * 4);
  const int year = y - 4800;
  quad = julian * 2141 / 65536;
  const int day = static_cast<int>(julian - 7834 * quad / 256);
  const int month = static_cast<int>((quad + 10) % 12 + 1);
  char text[32];
  const int n = year > 0 ? std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day)
                         : std::snprintf(text, sizeof text, "%04d-%02d-%02d BC", 1 - year, month, day);
  out.assign(text, static_cast<size_t>(n));
  return true;
}

bool digits(std::string_view t, size_t from, size_t n) {
  if (t.size() < from + n) return false;
  for (size_t i = from; i < from + n; ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return true;
}

}  // namespace

std::optional<PgCell> pgCellOf(uint32_t type, platform::odbc::RowBlocks::Kind kind) {
  using Kind = platform::odbc::RowBlocks::Kind;
  const bool whole = type == oid::kInt2 || type == oid::kInt4 || type == oid::kInt8;
  switch (kind) {
    case Kind::Integer:
      if (whole) return PgCell::Integer;
      break;
    case Kind::Real:
      if (type == oid::kFloat4) return PgCell::Float4;
      if (type == oid::kFloat8) return PgCell::Float8;
      break;
    case Kind::Text:
      if (whole) return PgCell::IntegerText;
      if (type == oid::kNumeric) return PgCell::Numeric;
      if (type == oid::kText || type == oid::kVarchar || type == oid::kBpchar) return PgCell::Text;
      if (type == oid::kDate) return PgCell::Date;
      if (type == oid::kBool) return PgCell::Bool;
      break;
  }
  return std::nullopt;
}

std::optional<std::string_view> sheetDateText(std::string_view t) {
  // "YYYY-MM-DD", a year of four digits (the server writes no year 0).
  if (!digits(t, 0, 4) || t[4] != '-' || !digits(t, 5, 2) || t[7] != '-' || !digits(t, 8, 2)) return std::nullopt;
  if (t.size() == 10) return t;
  // " HH:MM:SS", a fraction, and a time zone the driver leaves out.
  if (t[10] != ' ' || !digits(t, 11, 2) || t[13] != ':' || !digits(t, 14, 2) || t[16] != ':' || !digits(t, 17, 2))
    return std::nullopt;
  size_t at = 19;
  if (at < t.size() && t[at] == '.') {
    const size_t from = ++at;
    while (digits(t, at, 1)) ++at;
    if (at == from) return std::nullopt;
  }
  const size_t end = at;
  if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    if (!digits(t, ++at, 2)) return std::nullopt;
    for (at += 2; at + 3 <= t.size() && t[at] == ':' && digits(t, at + 1, 2);) at += 3;
  }
  if (at != t.size()) return std::nullopt;  // " BC", or no time of the server's
  return t.substr(0, end);
}

bool appendPgCell(std::string& out, PgCell cell, const char* data, int32_t length) {
  if (length < 0) {
    appendNull(out);
    return true;
  }
  int64_t i = 0;
  std::string text;
  switch (cell) {
    case PgCell::Integer:
      if (!wholeNumber(data, length, i)) return false;
      append(out, QueryRows::kInteger, i);
      return true;
    case PgCell::IntegerText:
      if (!wholeNumber(data, length, i)) return false;
      appendText(out, std::to_string(i));
      return true;
    case PgCell::Float4: {
      if (length != 4) return false;
      const auto f = std::bit_cast<float>(platform::ByteReader(data, 4).big<uint32_t>());
      // The shortest text of the float, read as a double.
      double r = f;
      if (std::isfinite(f)) {
        const std::string shortest = platform::singleText(f);
        std::from_chars(shortest.data(), shortest.data() + shortest.size(), r);
      }
      append(out, QueryRows::kReal, asDriverReads(r));
      return true;
    }
    case PgCell::Float8: {
      if (length != 8) return false;
      const auto r = std::bit_cast<double>(platform::ByteReader(data, 8).big<uint64_t>());
      append(out, QueryRows::kReal, asDriverReads(r));
      return true;
    }
    case PgCell::Numeric:
      if (!numericText(data, length, text)) return false;
      appendText(out, text);
      return true;
    case PgCell::Text: {
      const std::string_view bytes(data, static_cast<size_t>(length));
      if (platform::isValidUtf8(bytes)) appendText(out, bytes);
      else appendText(out, platform::cp932ToUtf8(bytes));
      return true;
    }
    case PgCell::Date:
      if (!dateText(data, length, text)) return false;
      appendText(out, text);
      return true;
    case PgCell::Bool:
      if (length != 1) return false;
      appendText(out, data[0] ? "1" : "0");
      return true;
  }
  return false;
}

}  // namespace importkit
