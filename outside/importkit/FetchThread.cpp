#include "outside/importkit/FetchThread.h"

#include <cstring>
#include <memory>

#include "platform/odbc/Odbc.h"
#include "platform/odbc/PgCopy.h"
#include "platform/odbc/SqliteQuery.h"

namespace importkit {

FetchThread::FetchThread(platform::odbc::Statement& statement, const std::vector<Kind>& kinds)
    : thread_([this, &statement, kinds] {
        std::unique_ptr<platform::odbc::RowBlocks> blocks;
        run([&](CellBatch& batch) {
          if (!blocks) blocks = std::make_unique<platform::odbc::RowBlocks>(statement, kinds);
          const size_t got = blocks->fetch();
          for (size_t r = 0; r < got; ++r) {
            for (size_t c = 0; c < kinds.size(); ++c) {
              if (blocks->isNull(r, c)) {
                batch.bytes += '\0';
                continue;
              }
              switch (kinds[c]) {
                case Kind::Integer: append(batch.bytes, '\1', blocks->integer(r, c)); break;
                case Kind::Real: append(batch.bytes, '\2', blocks->real(r, c)); break;
                case Kind::Text: appendText(batch.bytes, blocks->text(r, c)); break;
              }
            }
            ++batch.rows;
          }
          return got > 0;
        });
      }) {}

FetchThread::FetchThread(platform::odbc::SqliteQuery& query, const std::vector<Kind>& kinds)
    : thread_([this, &query, kinds] {
        using Cell = platform::odbc::SqliteQuery::Cell;
        run([&](CellBatch& batch) {
          // Up to 1,024 rows at a time, so that the hand-over is looked at
          // now and then only; long texts end a batch sooner.
          for (int n = 0; n < 1024 && batch.bytes.size() < kBatchBytes; ++n) {
            if (!query.step()) return false;
            for (size_t c = 0; c < kinds.size(); ++c) {
              const int column = static_cast<int>(c);
              const Cell cell = query.cell(column);
              if (cell == Cell::Null) batch.bytes += '\0';
              else if (kinds[c] == Kind::Text || cell == Cell::Text) appendText(batch.bytes, query.text(column));
              else if (cell == Cell::Integer) append(batch.bytes, '\1', query.integer(column));
              else append(batch.bytes, '\2', query.real(column));
            }
            ++batch.rows;
          }
          return true;
        });
      }) {}

FetchThread::FetchThread(platform::odbc::PgCopy& copy, const std::vector<PgCell>& cells)
    : thread_([this, &copy, cells] {
        std::vector<platform::odbc::CopyField> fields;
        run([&](CellBatch& batch) {
          for (int n = 0; n < 1024 && batch.bytes.size() < kBatchBytes; ++n) {
            if (!copy.next(fields)) return false;
            if (fields.size() != cells.size())
              throw platform::odbc::Error("COPY", {{"HY000", 0, "a row of another number of columns"}});
            for (size_t c = 0; c < cells.size(); ++c)
              if (!appendPgCell(batch.bytes, cells[c], fields[c].data, fields[c].length))
                throw platform::odbc::Error("COPY", {{"HY000", 0, "a value not in its type's binary form"}});
            ++batch.rows;
          }
          return true;
        });
      }) {}

FetchThread::~FetchThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool FetchThread::handOver(CellBatch& batch) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return stop_ || ready_.size() < kMostWaiting; });
  if (stop_) return false;
  ready_.push_back(std::move(batch));
  batch = CellBatch();
  batch.bytes.reserve(kBatchBytes + 4096);
  changed_.notify_all();
  return true;
}

void FetchThread::run(const std::function<bool(CellBatch&)>& fill) {
  try {
    CellBatch batch;
    batch.bytes.reserve(kBatchBytes + 4096);
    bool more = true;
    while (more) {
      more = fill(batch);
      if (batch.bytes.size() >= kBatchBytes && !handOver(batch)) return;
    }
    if (batch.rows > 0 && !handOver(batch)) return;
  } catch (...) {
    std::lock_guard lock(mutex_);
    error_ = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

bool FetchThread::next(CellBatch& batch) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return done_ || !ready_.empty(); });
  if (!ready_.empty()) {
    batch = std::move(ready_.front());
    ready_.pop_front();
    changed_.notify_all();
    return true;
  }
  if (error_) std::rethrow_exception(error_);
  return false;
}

}  // namespace importkit
