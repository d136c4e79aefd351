#pragma once
// The rows of a started COPY read from the server on a thread of their own,
// so that libpq reads the next rows while the cells of the last ones are
// made.  The rows are handed on in buffers of about kBufferBytes: the
// fields as they came, each after the 4 bytes of its length, and beside them
// the lengths as the stream's parser checked them (-1 for NULL), which are
// the ones to go by.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outside/importkit/HandOver.h"
#include "platform/NamedThread.h"

namespace platform::odbc {
class PgCopy;
}

namespace importkit {

// A buffer of rows: the fields' bytes, each after its 4-byte length, and the
// lengths, one a field.
struct CopyRows {
  std::string bytes;
  std::vector<int32_t> lengths;
  int rows = 0;
};

class CopyReader {
 public:
  // The fields' bytes of a buffer; their lengths take as much again at most.
  static constexpr size_t kBufferBytes = size_t{128} << 10;
  static constexpr size_t kMostWaiting = 2;
  // The most columns of a result (PostgreSQL's limit).
  static constexpr size_t kMostColumns = 1664;
  // The most bytes of rows held: the buffers waiting, the one being filled
  // and the one taken, each with its lengths (at most one for every 4 bytes).
  static constexpr size_t kBytesInFlight = (kMostWaiting + 2) * (2 * kBufferBytes + 4 * kMostColumns + 4096);

  // Starts reading the COPY's rows of `columns` fields each.
  CopyReader(platform::odbc::PgCopy& copy, size_t columns);
  // Stops the thread; the COPY is not touched afterwards.
  ~CopyReader();
  CopyReader(const CopyReader&) = delete;
  CopyReader& operator=(const CopyReader&) = delete;

  // The next buffer of rows; false at the end.  A failure of the server or
  // of the stream, or a row of another number of fields, is thrown here
  // once the rows before it are taken.
  bool next(CopyRows& rows);

 private:
  void run(platform::odbc::PgCopy& copy, size_t columns);
  HandOver<CopyRows> ready_{kMostWaiting};
  platform::NamedThread thread_;
};

}  // namespace importkit
