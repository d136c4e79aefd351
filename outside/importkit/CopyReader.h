#pragma once
// The rows of a started COPY read from the server on a thread of their own,
// so that libpq reads the next rows while the cells of the last ones are
// made.  The rows are handed on in buffers of about kBufferBytes: per field
// its 4-byte length (-1 for NULL), big-endian as the server sends it, and
// its bytes.
#include <cstddef>
#include <string>

#include "outside/importkit/HandOver.h"
#include "platform/NamedThread.h"

namespace platform::odbc {
class PgCopy;
}

namespace importkit {

class CopyReader {
 public:
  static constexpr size_t kBufferBytes = size_t{256} << 10;
  static constexpr size_t kMostWaiting = 2;
  // The most bytes of rows held: the buffers waiting, the one being filled
  // and the one taken.
  static constexpr size_t kBytesInFlight = (kMostWaiting + 2) * (kBufferBytes + 4096);

  // Starts reading the COPY's rows of `columns` fields each.
  CopyReader(platform::odbc::PgCopy& copy, size_t columns);
  // Stops the thread; the COPY is not touched afterwards.
  ~CopyReader();
  CopyReader(const CopyReader&) = delete;
  CopyReader& operator=(const CopyReader&) = delete;

  // The next buffer of rows and their count; false at the end.  A failure
  // of the server or of the stream, or a row of another number of fields,
  // is thrown here once the rows before it are taken.
  bool next(std::string& rows, int& count);

 private:
  struct Buffer {
    std::string bytes;
    int rows = 0;
  };
  void run(platform::odbc::PgCopy& copy, size_t columns);
  HandOver<Buffer> ready_{kMostWaiting};
  platform::NamedThread thread_;
};

}  // namespace importkit
