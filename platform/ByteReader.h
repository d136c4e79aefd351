#pragma once
// Whole numbers of a given byte order read from bytes in memory, the cursor
// moving past each (the binary forms of files and streams: PostgreSQL's
// COPY, the workbooks' zip and compound files, the automation link's
// frames).  The reader never reads past the end it was given: a read that
// would fails the reader, reads nothing and gives 0, and every read after it
// gives 0 too, so that a record's reads may be checked once with ok().
#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace platform {

class ByteReader {
 public:
  ByteReader(const char* data, size_t size) : at_(data), end_(data + size) {}
  // The bytes from `from` on; a reader past their end has failed.
  explicit ByteReader(std::string_view bytes, size_t from = 0)
      : at_(bytes.data() + std::min(from, bytes.size())),
        end_(bytes.data() + bytes.size()),
        ok_(from <= bytes.size()) {}

  template <std::integral T>
  T big() {
    return read<T, std::endian::big>();
  }
  template <std::integral T>
  T little() {
    return read<T, std::endian::little>();
  }
  // The next n bytes, pointing into the input; empty when fewer are left.
  std::string_view bytes(size_t n) {
    if (!take(n)) return {};
    at_ += n;
    return {at_ - n, n};
  }
  // Passes over n bytes; false when fewer are left.
  bool skip(size_t n) {
    if (!take(n)) return false;
    at_ += n;
    return true;
  }

  bool ok() const { return ok_; }
  // Marks the reader failed (a value read was no value of its field).
  void fail() { ok_ = false; }
  // The bytes not yet read, and where they begin.
  size_t left() const { return static_cast<size_t>(end_ - at_); }
  const char* here() const { return at_; }

 private:
  bool take(size_t n) {
    if (ok_ && n <= left()) return true;
    ok_ = false;
    return false;
  }
  template <std::integral T, std::endian order>
  T read() {
    if (!take(sizeof(T))) return 0;
    std::make_unsigned_t<T> v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      const size_t k = order == std::endian::big ? i : sizeof(T) - 1 - i;
      v = static_cast<std::make_unsigned_t<T>>(v << 8 | static_cast<unsigned char>(at_[k]));
    }
    at_ += sizeof(T);
    return static_cast<T>(v);
  }

  const char* at_;
  const char* end_;
  bool ok_ = true;
};

// The integer at `at` of bytes whose length the caller checked; 0 where
// they are not there.
template <std::integral T>
T littleAt(std::string_view bytes, size_t at) {
  return ByteReader(bytes, at).little<T>();
}
template <std::integral T>
T bigAt(std::string_view bytes, size_t at) {
  return ByteReader(bytes, at).big<T>();
}

}  // namespace platform
