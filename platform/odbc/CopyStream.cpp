#include "platform/odbc/CopyStream.h"

#include <cstring>
#include <utility>

#include "platform/FailureFrames.h"
#include "platform/odbc/Odbc.h"

namespace platform::odbc {
namespace {

template <typename T>
T bigEndian(const char* b) {
  uint64_t v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v = v << 8 | static_cast<unsigned char>(b[i]);
  return static_cast<T>(v);
}

constexpr unsigned char kSignature[11] = {'P', 'G', 'C', 'O', 'P', 'Y', '\n', 0xff, '\r', '\n', 0};
// The header's flags whose meaning a reader must know (bit 16: each row
// has its oid first); none is asked for.
constexpr uint32_t kCriticalFlags = 0xffff0000u;

}  // namespace

int32_t binaryWidthOf(uint32_t oid) {
  switch (oid) {
    case 16: return 1;                        // boolean
    case 21: return 2;                        // smallint
    case 23: case 26: case 700: case 1082:    // integer, oid, real, date
      return 4;
    case 20: case 701: case 790: case 1083:   // bigint, double precision, money, time
    case 1114: case 1184:                     // timestamp, timestamp with time zone
      return 8;
    case 1266: return 12;                     // time with time zone
    case 2950: return 16;                     // uuid
    default: return -1;
  }
}

CopyStream::CopyStream(std::string query, const std::vector<uint32_t>& types) : query_(std::move(query)) {
  for (const uint32_t oid : types) widths_.push_back(binaryWidthOf(oid));
}

Error CopyStream::refusal(const std::string& why) const {
  return Error("COPY", {{"HY000", 0, platform::frameText<platform::Frame::CopyDataNotRead>(query_, why)}});
}

void CopyStream::readHeader(const char*& at, const char* end) {
  if (end - at < 19 || std::memcmp(at, kSignature, 11) != 0) throw refusal("バイナリ形式の見出しがありません");
  if (bigEndian<uint32_t>(at + 11) & kCriticalFlags) throw refusal("知らない見出しのフラグがあります");
  const auto extension = bigEndian<uint32_t>(at + 15);
  at += 19;
  if (extension > static_cast<size_t>(end - at))
    throw refusal("見出しの拡張部の長さ " + std::to_string(extension) + " がメッセージの残り " +
                  std::to_string(end - at) + " バイトを超えます");
  at += extension;  // its contents are not used
  headerRead_ = true;
}

bool CopyStream::read(const char* message, size_t size, std::vector<CopyField>& fields) {
  const char* at = message;
  const char* const end = message + size;
  if (ended_) throw refusal("終わりの印のあとにデータがあります");
  if (!headerRead_) {
    readHeader(at, end);
    if (at == end) return false;
  }
  if (end - at < 2) throw refusal("行の列数が途中で切れています");
  const auto count = bigEndian<int16_t>(at);
  at += 2;
  if (count == -1) {
    if (at != end) throw refusal("終わりの印のあとにデータがあります");
    ended_ = true;
    return false;
  }
  if (count < 0 || static_cast<size_t>(count) != widths_.size())
    throw refusal("行の列数 " + std::to_string(count) + " が結果の列数 " + std::to_string(widths_.size()) +
                  " と違います");
  fields.resize(widths_.size());
  for (size_t f = 0; f < widths_.size(); ++f) {
    if (end - at < 4) throw refusal("フィールドの長さが途中で切れています");
    const auto length = bigEndian<int32_t>(at);
    at += 4;
    if (length < -1) throw refusal("フィールドの長さ " + std::to_string(length) + " は負です");
    if (length >= 0 && widths_[f] >= 0 && length != widths_[f])
      throw refusal(std::to_string(f + 1) + "列目の長さ " + std::to_string(length) + " がその型の幅 " +
                    std::to_string(widths_[f]) + " と違います");
    if (length > end - at)
      throw refusal("フィールドの長さ " + std::to_string(length) + " がメッセージの残り " +
                    std::to_string(end - at) + " バイトを超えます");
    fields[f] = {at, length};
    if (length > 0) at += length;
  }
  if (at != end) throw refusal("行のあとに " + std::to_string(end - at) + " バイトが余っています");
  return true;
}

}  // namespace platform::odbc
