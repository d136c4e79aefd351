// The byte-order reader: each order and width read from the same bytes,
// the cursor moving past each value, and no read past the end it was given
// (a read that would gives 0, fails the reader and every later read).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ByteReader.h"

using platform::ByteReader;

namespace {

const std::string kBytes("\x01\x02\x03\x04\x05\x06\x07\x08\xff", 9);

}  // namespace

TEST(ByteReader, ReadsEachOrderAndWidthMovingItsCursor) {
  // Each row: the reads in turn, the value each gives, and what is left.
  const struct Row {
    const char* what;
    std::string (*reads)(ByteReader&);
    std::string values;
    size_t left;
  } rows[] = {
      {"big 16, 32, 16",
       [](ByteReader& r) {
         const auto a = r.big<uint16_t>();
         const auto b = r.big<uint32_t>();
         return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(r.big<uint16_t>());
       },
       "258 50595078 1800", 1},
      {"little 16, 32, 16",
       [](ByteReader& r) {
         const auto a = r.little<uint16_t>();
         const auto b = r.little<uint32_t>();
         return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(r.little<uint16_t>());
       },
       "513 100992003 2055", 1},
      {"big 64", [](ByteReader& r) { return std::to_string(r.big<uint64_t>()); }, "72623859790382856", 1},
      {"little 64", [](ByteReader& r) { return std::to_string(r.little<uint64_t>()); }, "578437695752307201", 1},
      {"signed, the sign bit set",
       [](ByteReader& r) {
         (void)r.skip(8);
         return std::to_string(r.big<int8_t>());
       },
       "-1", 0},
      {"signed 16 across the sign byte",
       [](ByteReader& r) {
         (void)r.skip(7);
         return std::to_string(r.big<int16_t>()) + " " + std::to_string(ByteReader(kBytes, 7).little<int16_t>());
       },
       "2303 -248", 0},
      {"bytes then a number",
       [](ByteReader& r) {
         const std::string_view b = r.bytes(3);
         return std::string(b.size() == 3 && b.data() == kBytes.data() ? "ok " : "moved ") +
                std::to_string(r.big<uint8_t>());
       },
       "ok 4", 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ByteReader r(kBytes);
    EXPECT_EQ(row.reads(r), row.values);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.left(), row.left);
    EXPECT_EQ(r.here(), kBytes.data() + kBytes.size() - row.left);
  }
}

TEST(ByteReader, NeverReadsPastItsEnd) {
  // Each row: where the reader starts, the read past its end; the reader
  // gives 0, reads nothing, and every later read fails too.
  const struct Row {
    const char* what;
    size_t from;
    uint64_t (*read)(ByteReader&);
  } rows[] = {
      {"32 bits of 1 byte left", 8, [](ByteReader& r) -> uint64_t { return r.big<uint32_t>(); }},
      {"64 bits of 5 left", 4, [](ByteReader& r) -> uint64_t { return r.little<uint64_t>(); }},
      {"16 bits at the end", 9, [](ByteReader& r) -> uint64_t { return r.big<uint16_t>(); }},
      {"a start past the end", 10, [](ByteReader& r) -> uint64_t { return r.big<uint8_t>(); }},
      {"bytes beyond the end", 2, [](ByteReader& r) -> uint64_t { return r.bytes(8).size(); }},
      {"a skip beyond the end", 0, [](ByteReader& r) -> uint64_t { return r.skip(SIZE_MAX) ? 1 : 0; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ByteReader r(kBytes, row.from);
    const size_t left = r.left();
    EXPECT_EQ(row.read(r), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.left(), left);  // nothing taken
    EXPECT_EQ(r.big<uint8_t>(), 0u);
    EXPECT_EQ(r.left(), left);
  }
  // The positional reads are the same reader's.
  EXPECT_EQ(platform::littleAt<uint16_t>(kBytes, 7), 0xff08u);
  EXPECT_EQ(platform::bigAt<uint32_t>(kBytes, 6), 0u);
  EXPECT_EQ(platform::bigAt<uint32_t>(kBytes, 5000), 0u);
  EXPECT_EQ(ByteReader(nullptr, 0).big<uint16_t>(), 0u);
}
