/*
 * Reads the messages of a PostgreSQL COPY in binary format and splits each row into fields without
 * decoding them. The constructor fixes the column types; read is then called once per message in
 * the order they arrive, because headerRead_ and ended_ carry the position in the stream from one
 * call to the next. Lengths, widths and the inside of numeric values are checked before a row is
 * reported, and whatever does not fit is thrown as the Error that refusal builds.
 */
#include "platform/odbc/CopyStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "platform/ByteReader.h"
#include "platform/FailureFrames.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/PgTypes.h"

namespace platform::odbc {
namespace {

constexpr unsigned char kSignature[11] = {'P', 'G', 'C', 'O', 'P', 'Y', '\n', 0xff, '\r', '\n', 0};
// The header's flags whose meaning a reader must know (bit 16: each row
// has its oid first); none is asked for.
constexpr uint32_t kCriticalFlags = 0xffff0000u;

// numeric's signs: positive, negative, NaN, and (from PostgreSQL 14)
// infinity and minus infinity; its display scale's bits; its digits' base.
constexpr uint16_t kNumericSigns[] = {0x0000, 0x4000, 0xC000, 0xD000, 0xF000};
// The largest scale is therefore 16383; a value with a higher bit set is refused.
constexpr uint16_t kNumericScaleMask = 0x3FFF;
constexpr int16_t kNumericBase = 10000;

std::string hex16(uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(v));
  return text;
}

}  // namespace

// -1 stands for a type without a fixed width here, and read then skips the width check.
int32_t binaryWidthOf(uint32_t oid) {
  switch (oid) {
    case pgtype::kBool: return 1;
    case pgtype::kInt2: return 2;
    case pgtype::kInt4: case pgtype::kOid: case pgtype::kFloat4: case pgtype::kDate:
      return 4;
    case pgtype::kInt8: case pgtype::kFloat8: case pgtype::kMoney: case pgtype::kTime:
    case pgtype::kTimestamp: case pgtype::kTimestampTz:
      return 8;
    case pgtype::kTimeTz: return 12;
    case pgtype::kUuid: return 16;
    default: return -1;
  }
}

// Returns an empty string for a well formed value, otherwise the reason. The value is four 16-bit
// numbers followed by its digits in base 10000: 12345.67 has the digits 1, 2345 and 6700, so its
// length is 8 + 3 * 2 = 14. A negative length is read as no data and fails the length check.
std::string numericFault(const char* data, int32_t length) {
  ByteReader in(data, length < 0 ? 0 : static_cast<size_t>(length));
  const auto ndigits = in.big<uint16_t>();
  (void)in.big<int16_t>();  // the weight: every value of it is a number the server holds
  const auto sign = in.big<uint16_t>();
  const auto dscale = in.big<uint16_t>();
  if (!in.ok() || in.left() != size_t{ndigits} * 2)
    return "numeric の長さ " + std::to_string(length) + " が桁の数 " + std::to_string(ndigits) + " と合いません";
  if (std::find(std::begin(kNumericSigns), std::end(kNumericSigns), sign) == std::end(kNumericSigns))
    return "numeric の符号 " + hex16(sign) + " はサーバーの符号ではありません";
  if ((dscale & kNumericScaleMask) != dscale)
    return "numeric の表示桁数 " + std::to_string(dscale) + " が " + std::to_string(kNumericScaleMask) + " を超えます";
  for (uint16_t d = 0; d < ndigits; ++d) {
    // Read as signed, so 0xFFFF arrives as -1 and is refused like 10000.
    const auto digit = in.big<int16_t>();
    if (digit < 0 || digit >= kNumericBase)
      return "numeric の桁 " + std::to_string(digit) + " が 0〜9999 の外です";
  }
  return {};
}

CopyStream::CopyStream(std::string query, const std::vector<uint32_t>& types) : query_(std::move(query)), types_(types) {
  // Keeps widths_ parallel to types_; read uses one index for both.
  for (const uint32_t oid : types) widths_.push_back(binaryWidthOf(oid));
}

// Only builds the error, with the query in its text; the caller throws it.
Error CopyStream::refusal(const std::string& why) const {
  return Error("COPY", {{"HY000", 0, platform::frameText<platform::Frame::CopyDataNotRead>(query_, why)}});
}

void CopyStream::readHeader(ByteReader& in) {
  const std::string_view signature = in.bytes(sizeof kSignature);
  const auto flags = in.big<uint32_t>();
  const auto extension = in.big<uint32_t>();
  // The reader's state is tested first, so memcmp runs only when all the signature's bytes are
  // there.
  if (!in.ok() || std::memcmp(signature.data(), kSignature, sizeof kSignature) != 0)
    throw refusal("バイナリ形式の見出しがありません");
  if (flags & kCriticalFlags) throw refusal("知らない見出しのフラグがあります");
  if (!in.skip(extension))  // its contents are not used
    throw refusal("見出しの拡張部の長さ " + std::to_string(extension) + " がメッセージの残り " +
                  std::to_string(in.left()) + " バイトを超えます");
  // Set only after every check has passed.
  headerRead_ = true;
}

// True means fields holds a row; false means the message held only the header, or the end mark.
// The fields point into the message and are not copies, so they must be used before its buffer
// goes away.
bool CopyStream::read(const char* message, size_t size, std::vector<CopyField>& fields) {
  ByteReader in(message, size);
  if (ended_) throw refusal("終わりの印のあとにデータがあります");
  if (!headerRead_) {
    readHeader(in);
    // The header may share its message with the first row or the end mark; reading goes on only if
    // bytes are left.
    if (in.left() == 0) return false;
  }
  const auto count = in.big<int16_t>();
  if (!in.ok()) throw refusal("行の列数が途中で切れています");
  // In place of a column count, -1 is the end mark; any later call is then refused.
  if (count == -1) {
    if (in.left() != 0) throw refusal("終わりの印のあとにデータがあります");
    ended_ = true;
    return false;
  }
  if (count < 0 || static_cast<size_t>(count) != widths_.size())
    throw refusal("行の列数 " + std::to_string(count) + " が結果の列数 " + std::to_string(widths_.size()) +
                  " と違います");
  fields.resize(widths_.size());
  for (size_t f = 0; f < widths_.size(); ++f) {
    const auto length = in.big<int32_t>();
    if (!in.ok()) throw refusal("フィールドの長さが途中で切れています");
    // -1 is NULL: no bytes follow, and the field keeps -1 as its length, which tells it from an
    // empty value of length 0.
    if (length < -1) throw refusal("フィールドの長さ " + std::to_string(length) + " は負です");
    if (length >= 0 && widths_[f] >= 0 && length != widths_[f])
      throw refusal(std::to_string(f + 1) + "列目の長さ " + std::to_string(length) + " がその型の幅 " +
                    std::to_string(widths_[f]) + " と違います");
    // Taken before the bytes are read, so the message can say how many there were.
    const size_t left = in.left();
    const std::string_view bytes = in.bytes(length < 0 ? 0 : static_cast<size_t>(length));
    if (!in.ok())
      throw refusal("フィールドの長さ " + std::to_string(length) + " がメッセージの残り " + std::to_string(left) +
                    " バイトを超えます");
    fields[f] = {bytes.data(), length};
    // numeric has no fixed width, so only this check looks at its length.
    if (length >= 0 && types_[f] == pgtype::kNumeric)
      if (const std::string fault = numericFault(bytes.data(), length); !fault.empty())
        throw refusal(std::to_string(f + 1) + "列目の" + fault);
  }
  // A message carries exactly one row; bytes left over mean the columns were not split as the
  // server wrote them.
  if (in.left() != 0) throw refusal("行のあとに " + std::to_string(in.left()) + " バイトが余っています");
  return true;
}

}  // namespace platform::odbc
