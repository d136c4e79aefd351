#pragma once
// The rows of a result fetched by a thread of their own, so that the driver
// reads the next rows while the import looks at the last ones.  It is not a
// task of the pool of parallel loops (platform/ParallelLoop.h): it lives as
// long as the import and waits for the import to take its batches, so a pool
// worker held by it could leave a loop of the import (or of any other caller)
// waiting for that worker, and with no worker to spare the fetch would never
// start while the import waits for its first batch.  The thread
// hands over batches of about a megabyte: per cell a tag (QueryRows::Tag)
// and its bytes (8 for an integer or a real; a 4-byte
// length and the UTF-8 bytes for a text).  Through ODBC a cell has its
// column's kind; read from a SQLite file, a cell of a number column has the
// kind of the value the file holds, and a cell of a text column is text;
// read from PostgreSQL's COPY or its text rows, a cell is what the driver
// would give (PgCells.h, PgTextCells.h).
#include <algorithm>
#include <cstring>
#include <functional>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "outside/importkit/CopyReader.h"
#include "outside/importkit/HandOver.h"
#include "outside/importkit/PgCells.h"
#include "outside/importkit/PgTextCells.h"
#include "outside/importkit/QueryRows.h"
#include "platform/NamedThread.h"
#include "platform/odbc/RowBlocks.h"

namespace platform::odbc {
class PgCopy;
class PgTextRows;
class SqliteQuery;
class Statement;
}

namespace importkit {

struct CellBatch {
  std::string bytes;
  int rows = 0;
};

// One cell in the batches' form: a NULL's tag, a tag and a number's bytes,
// or a text.
inline void appendNull(std::string& out) { out += QueryRows::kNull; }
template <typename T>
void append(std::string& out, QueryRows::Tag tag, const T& value) {
  out += tag;
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
inline void appendText(std::string& out, std::string_view t) {
  const size_t at = out.size();
  const auto n = static_cast<uint32_t>(t.size());
  out.resize(at + 5 + t.size());
  char* to = out.data() + at;
  to[0] = QueryRows::kText;
  std::memcpy(to + 1, &n, 4);
  if (n > 0) std::memcpy(to + 5, t.data(), t.size());
}

class FetchThread {
 public:
  using Kind = platform::odbc::RowBlocks::Kind;
  // A batch's size, and how many may wait to be taken.
  static constexpr size_t kBatchBytes = size_t{1} << 20;
  static constexpr size_t kMostWaiting = 2;
  // The most bytes of rows between the driver and the taker: the batches
  // waiting, the one being filled, the one taken, and the driver call's
  // bound block of rows, or the COPY reader's buffers.
  static constexpr size_t kBytesInFlight =
      (kMostWaiting + 2) * kBatchBytes + std::max(platform::odbc::RowBlocks::kBlockBytes, CopyReader::kBytesInFlight);
  // Starts fetching the statement's result, one kind per column.
  FetchThread(platform::odbc::Statement& statement, const std::vector<Kind>& kinds);
  // Starts stepping the query's rows, one kind per column.
  FetchThread(platform::odbc::SqliteQuery& query, const std::vector<Kind>& kinds);
  // Starts reading a started COPY's rows, one cell form per column.
  FetchThread(platform::odbc::PgCopy& copy, const std::vector<PgCell>& cells);
  // Starts reading a started query's text rows, one cell form per column.
  FetchThread(platform::odbc::PgTextRows& rows, const std::vector<PgTextCell>& cells);
  // Stops the thread; the statement is not touched afterwards.
  ~FetchThread();
  FetchThread(const FetchThread&) = delete;
  FetchThread& operator=(const FetchThread&) = delete;

  // The next batch; false at the end.  An error of the driver is thrown
  // here once the batches before it are taken.
  bool next(CellBatch& batch);

 private:
  // Runs fill (which adds rows to the batch, false at the end) until the
  // end, handing the batches over.
  void run(const std::function<bool(CellBatch&)>& fill);
  HandOver<CellBatch> ready_{kMostWaiting};
  platform::NamedThread thread_;
};

}  // namespace importkit
