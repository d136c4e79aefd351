// The binary COPY stream of a query's result fed as bytes, without a
// server: a stream that lies about a length, a count or its end is refused
// naming the query before anything is taken for it, and the date cells made
// of its fields are the server's own text, with no undefined arithmetic on
// any day the stream may hold.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "outside/importkit/PgCells.h"
#include "outside/importkit/QueryRows.h"
#include "platform/odbc/CopyStream.h"
#include "platform/odbc/Odbc.h"

namespace {

using platform::odbc::CopyField;
using platform::odbc::CopyStream;

std::string be16(int v) { return {static_cast<char>(v >> 8 & 0xff), static_cast<char>(v & 0xff)}; }
std::string be32(int64_t v) {
  std::string out;
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>(v >> s & 0xff);
  return out;
}
const std::string kSignature("PGCOPY\n\xff\r\n\0", 11);
std::string header(int64_t extension = 0) { return kSignature + be32(0) + be32(extension); }
std::string field(const std::string& bytes) { return be32(static_cast<int64_t>(bytes.size())) + bytes; }
const std::string kNull = be32(-1);
const std::string kTrailer = be16(0xffff);

// A row of an integer and a text column.
std::string row(int32_t i, const std::string& t) { return be16(2) + field(be32(i)) + field(t); }

const std::vector<uint32_t> kTypes{23, 25};  // integer, text
const std::string kQuery = "SELECT i, t FROM lies";

// Reads the messages as PgCopy does: the rows, then the end.  The rows'
// integers and texts, "|" between fields; the refusal's text when refused.
std::string readAll(const std::vector<std::string>& messages, const std::vector<uint32_t>& types = kTypes) {
  CopyStream stream(kQuery, types);
  std::vector<CopyField> fields;
  std::string out;
  try {
    for (const std::string& m : messages) {
      if (!stream.read(m.data(), m.size(), fields)) continue;
      for (const CopyField& f : fields) out += (f.length < 0 ? "NULL" : std::to_string(f.length)) + "|";
      out += ";";
    }
    if (!stream.ended()) return out + "<no trailer>";
  } catch (const platform::odbc::Error& e) {
    return out + "<" + e.recordLines() + ">";
  }
  return out;
}

}  // namespace

TEST(CopyStream, TheServersFormIsReadRowByRow) {
  // The header leads the first row's message (as the server sends it), or
  // stands alone; an extension the reader does not know is passed over.
  EXPECT_EQ(readAll({header() + row(7, "ab"), row(8, ""), kTrailer}), "4|2|;4|0|;");
  EXPECT_EQ(readAll({header(3) + "xyz", be16(2) + kNull + kNull, kTrailer}), "NULL|NULL|;");
  EXPECT_EQ(readAll({header() + kTrailer}), "");
}

// Each lie is refused with the query's text, at once: no length is taken on
// trust (a 4 GiB extension or field is not allocated, nor waited for).
TEST(CopyStream, AStreamThatLiesIsRefusedNamingTheQuery) {
  const std::string intRow = be16(2) + field(be32(1));
  const struct Case {
    const char* what;
    std::vector<std::string> messages;
    const char* why;  // what the refusal says
  } cases[] = {
      {"no signature", {"PGCOPX\n\xff\r\n" + std::string(10, '\0') + row(1, "a"), kTrailer}, "見出しがありません"},
      {"a header cut short", {kSignature + be32(0)}, "見出しがありません"},
      {"a critical flag", {kSignature + be32(0x10000) + be32(0) + row(1, "a"), kTrailer}, "フラグ"},
      {"a 4 GiB header extension", {header(0xffffffffLL) + row(1, "a"), kTrailer}, "長さ 4294967295 がメッセージの残り 15"},
      {"an extension past its message", {header(5) + "abc", kTrailer}, "長さ 5 がメッセージの残り 3"},
      {"a 2 GiB field", {header() + intRow + be32(0x7fffffff) + "abc", kTrailer}, "長さ 2147483647 がメッセージの残り 3"},
      {"a field past its message", {header() + intRow + be32(4) + "ab", kTrailer}, "長さ 4 がメッセージの残り 2"},
      {"a negative length", {header() + intRow + be32(-2), kTrailer}, "長さ -2 は負"},
      {"an integer of 8 bytes", {header() + be16(2) + field(std::string(8, '\1')) + field("a"), kTrailer}, "1列目の長さ 8 がその型の幅 4"},
      {"an integer of 2 bytes", {header() + be16(2) + field("\1\1") + field("a"), kTrailer}, "1列目の長さ 2 がその型の幅 4"},
      {"more fields than columns", {header() + be16(3) + field(be32(1)) + field("a") + field("b"), kTrailer}, "列数 3 が結果の列数 2"},
      {"fewer fields than columns", {header() + be16(1) + field(be32(1)), kTrailer}, "列数 1 が結果の列数 2"},
      {"a field count of 32767", {header() + be16(0x7fff), kTrailer}, "列数 32767 が結果の列数 2"},
      {"a negative field count", {header() + be16(0xfffe), kTrailer}, "列数 -2 が結果の列数 2"},
      {"a count cut short", {header() + "\1", kTrailer}, "列数が途中で切れています"},
      {"a length cut short", {header() + intRow + std::string("\0\0", 2), kTrailer}, "長さが途中で切れています"},
      {"bytes after a row", {header() + row(1, "a") + "!", kTrailer}, "1 バイトが余っています"},
      {"bytes after the trailer", {header() + row(1, "a"), kTrailer + "!"}, "終わりの印のあとに"},
      {"a message after the trailer", {header() + row(1, "a"), kTrailer, row(2, "b")}, "終わりの印のあとに"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = readAll(c.messages);
    EXPECT_NE(got.find("<[HY000] クエリ「" + kQuery + "」の結果を読めません"), std::string::npos) << got;
    EXPECT_NE(got.find(c.why), std::string::npos) << got;
  }
  // A stream that ends before its trailer is not taken for a whole one.
  EXPECT_EQ(readAll({header() + row(1, "a")}), "4|1|;<no trailer>");
}

// Every fixed-width type the copy reads is held to its width; a type of
// varying length takes any (numeric, whose form is checked, is below).
TEST(CopyStream, AFixedWidthTypesLengthIsItsWidth) {
  const struct {
    uint32_t oid;
    int32_t width;
  } types[] = {{16, 1}, {21, 2}, {23, 4}, {20, 8}, {700, 4}, {701, 8}, {1082, 4}, {1042, -1}, {25, -1}, {1043, -1}};
  for (const auto& t : types) {
    SCOPED_TRACE(t.oid);
    EXPECT_EQ(platform::odbc::binaryWidthOf(t.oid), t.width);
    for (const int length : {0, 1, 2, 3, 4, 8, 9}) {
      const std::string got = readAll({header() + be16(1) + field(std::string(length, '\0')), kTrailer}, {t.oid});
      EXPECT_EQ(got.find('<') == std::string::npos, t.width < 0 || length == t.width) << length << " " << got;
    }
  }
}

namespace {

// The date cell of a day count, the server's text; "<refused>" when the
// bytes are no date of the server's.
std::string dateCell(int64_t days) {
  const std::string bytes = be32(days);
  std::string out;
  if (!importkit::appendPgCell(out, importkit::PgCell::Date, bytes.data(), 4)) return "<refused>";
  if (out.size() < 5 || out[0] != importkit::QueryRows::kText) return "<not a text cell>";
  return out.substr(5);
}

}  // namespace

// Days from 2000-01-01 as the server writes them; a day beyond the server's
// dates (which a lying stream may hold) is refused, not computed with an
// overflowing sum.
TEST(PgDateCells, DaysAreTheServersTextAndDaysBeyondItsDatesAreRefused) {
  const struct {
    int64_t days;
    const char* text;
  } cases[] = {
      {0, "2000-01-01"},
      {8770, "2024-01-05"},
      {-730119, "0001-01-01"},
      {-730120, "0001-12-31 BC"},
      {-746117, "0044-03-15 BC"},
      {-2451545, "4714-11-24 BC"},
      {2921940, "10000-01-01"},
      {2145031948, "5874897-12-31"},
      {INT32_MAX, "infinity"},
      {INT32_MIN, "-infinity"},
      {2145031949, "<refused>"},
      {2147442943, "<refused>"},
      {INT32_MAX - 1, "<refused>"},
      {-2451546, "<refused>"},
      {INT32_MIN + 1, "<refused>"},
  };
  for (const auto& c : cases) EXPECT_EQ(dateCell(c.days), c.text) << c.days;
}

// The server's texts a data sheet holds as dates, as the driver gives them;
// the others are nullopt and arrive as they are.
TEST(PgDateCells, SheetDatesAreYearsOneTo9999WithoutZone) {
  const struct {
    const char* server;
    const char* sheet;  // nullptr: not a sheet's date
  } cases[] = {
      {"2024-01-05", "2024-01-05"},
      {"0001-01-01", "0001-01-01"},
      {"9999-12-31", "9999-12-31"},
      {"2024-01-05 10:11:12", "2024-01-05 10:11:12"},
      {"2024-01-05 10:11:12.123456", "2024-01-05 10:11:12.123456"},
      {"2024-01-05 10:11:12+09", "2024-01-05 10:11:12"},
      {"2024-01-05 10:11:12.5-03:30", "2024-01-05 10:11:12.5"},
      {"1901-01-01 00:00:00+09:18:59", "1901-01-01 00:00:00"},
      {"0044-03-15 BC", nullptr},
      {"0044-03-15 10:00:00 BC", nullptr},
      {"0044-03-15 10:00:00+00 BC", nullptr},
      {"10000-01-01", nullptr},
      {"10000-01-01 00:00:00", nullptr},
      {"5874897-12-31", nullptr},
      {"infinity", nullptr},
      {"-infinity", nullptr},
      {"2024-01-05 10:11", nullptr},
      {"2024-01-05 10:11:12.", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = importkit::sheetDateText(c.server);
    if (c.sheet) {
      EXPECT_EQ(got.value_or("<none>"), c.sheet) << c.server;
    } else {
      EXPECT_FALSE(got) << c.server;
    }
  }
}

namespace {

// numeric's binary form: the count of digits, the weight, the sign, the
// display scale and the base-10000 digits.
std::string numeric(int ndigits, int weight, int sign, int dscale, const std::vector<int>& digits) {
  std::string out = be16(ndigits) + be16(weight) + be16(sign) + be16(dscale);
  for (const int d : digits) out += be16(d);
  return out;
}

// A numeric column's one value through the stream and into its cell: the
// cell's text, or the refusal's text.
std::string numericCell(const std::string& value) {
  CopyStream stream("SELECT n FROM lies", {1700});
  std::vector<CopyField> fields;
  try {
    const std::string message = header() + be16(1) + field(value);
    if (!stream.read(message.data(), message.size(), fields)) return "<no row>";
  } catch (const platform::odbc::Error& e) {
    return "<" + e.recordLines() + ">";
  }
  std::string out;
  if (!importkit::appendPgCell(out, importkit::PgCell::Numeric, fields[0].data, fields[0].length))
    return "<no cell>";
  return out.substr(5);
}

}  // namespace

// A numeric the server would never send (its own numeric_recv refuses a
// digit beyond 0..9999, a sign it does not know, a display scale beyond
// 16383) is refused by what is wrong, as the stream's other lies are, never
// made into another number or a text of 65,537 characters; the server's own
// values, its specials and extremes among them, are its text.
TEST(CopyStream, ANumericTheServerWouldRefuseIsRefusedByName) {
  const struct {
    const char* what;
    std::string value;
    std::string cell;  // the text, or a piece of the refusal
  } cases[] = {
      {"-1.50", numeric(2, 0, 0x4000, 2, {1, 5000}), "-1.50"},
      {"12345678.9", numeric(3, 1, 0, 1, {1234, 5678, 9000}), "12345678.9"},
      {"0.00001", numeric(1, -2, 0, 5, {1000}), "0.00001"},
      {"zero with two decimals", numeric(0, 0, 0, 2, {}), "0.00"},
      {"NaN", numeric(0, 0, 0xC000, 0, {}), "NaN"},
      {"Infinity", numeric(0, 0, 0xD000, 32, {}), "Infinity"},
      {"-Infinity", numeric(0, 0, 0xF000, 32, {}), "-Infinity"},
      {"a digit of 9999", numeric(1, 0, 0, 0, {9999}), "9999"},
      {"a digit of 12345", numeric(1, 0, 0, 0, {12345}), "1列目のnumeric の桁 12345 が 0〜9999 の外です"},
      {"a digit of 10000", numeric(2, 0, 0, 4, {1, 10000}), "1列目のnumeric の桁 10000 が 0〜9999 の外です"},
      {"a negative digit", numeric(1, 0, 0, 0, {0xffff}), "1列目のnumeric の桁 -1 が 0〜9999 の外です"},
      {"a digit of NaN", numeric(1, 0, 0xC000, 0, {12345}), "numeric の桁 12345"},
      {"a sign of 0x1234", numeric(1, 0, 0x1234, 0, {7}), "1列目のnumeric の符号 0x1234 はサーバーの符号ではありません"},
      {"a sign of 0x8000", numeric(1, 0, 0x8000, 0, {7}), "numeric の符号 0x8000"},
      {"a display scale of 65535", numeric(1, 0, 0, 65535, {1}), "1列目のnumeric の表示桁数 65535 が 16383 を超えます"},
      {"a display scale of 16384", numeric(1, 0, 0, 16384, {1}), "numeric の表示桁数 16384 が 16383 を超えます"},
      {"more digits than bytes", numeric(3, 0, 0, 0, {1}), "1列目のnumeric の長さ 10 が桁の数 3 と合いません"},
      {"fewer digits than bytes", numeric(0, 0, 0, 0, {1}), "numeric の長さ 10 が桁の数 0 と合いません"},
      {"a form cut short", numeric(0, 0, 0, 0, {}).substr(0, 6), "numeric の長さ 6 が桁の数 0 と合いません"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = numericCell(c.value);
    if (c.cell.find("numeric") == std::string::npos) {
      EXPECT_EQ(got, c.cell);
    } else {
      EXPECT_NE(got.find("<[HY000] クエリ「SELECT n FROM lies」の結果を読めません"), std::string::npos) << got;
      EXPECT_NE(got.find(c.cell), std::string::npos) << got;
    }
  }
  // The longest display scale the server sends is its text, digit for digit.
  const std::string longest = numericCell(numeric(1, -1, 0, 16383, {1234}));
  EXPECT_EQ(longest.size(), 2u + 16383u);
  EXPECT_EQ(longest.substr(0, 8), "0.123400");
}
