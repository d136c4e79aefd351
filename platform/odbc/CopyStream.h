#pragma once
// The rows of a query's binary COPY as the server sends them: one CopyData
// message a row, the first led by the header (signature, flags, extension),
// the last the trailer (a field count of -1).  Every length in a message is
// checked against what is left of that message, and a field's against its
// column's type (a fixed-width type's length is its width), before anything
// is taken for it; nothing is allocated for a declared length.  A numeric
// field is held to what the server's own reader takes (numericFault).  A
// stream that does not hold to this is refused with odbc::Error naming the
// query and what is wrong.
// The bytes come from libpq (PgCopy) or, in tests, from anywhere.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class ByteReader;
}

namespace platform::odbc {

class Error;

// One field of a row in COPY's binary form: its bytes, length -1 for NULL.
struct CopyField {
  const char* data = nullptr;
  int32_t length = -1;
};

// The width of the binary form of the server's type (oid), -1 where its
// values differ in length.
int32_t binaryWidthOf(uint32_t oid);

// What is wrong with a numeric's binary form (its length against its count
// of digits, a sign the server does not know, a display scale beyond 16383,
// a digit beyond 0..9999), as the server refuses such a value; "" for a
// value the server sends.
std::string numericFault(const char* data, int32_t length);

class CopyStream {
 public:
  // The query (for the messages) and its result columns' server types.
  CopyStream(std::string query, const std::vector<uint32_t>& types);

  // One message's row into fields (pointing into the message); false when
  // the message holds no row (the header alone, or the trailer).  A message
  // after the trailer, or one that is no row of these columns, throws.
  bool read(const char* message, size_t size, std::vector<CopyField>& fields);
  // True once the trailer was read.
  bool ended() const { return ended_; }
  // The refusal of this query's stream for the reason given.
  Error refusal(const std::string& why) const;

 private:
  void readHeader(ByteReader& in);
  std::string query_;
  std::vector<uint32_t> types_;
  std::vector<int32_t> widths_;
  bool headerRead_ = false, ended_ = false;
};

}  // namespace platform::odbc
