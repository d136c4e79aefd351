/*
 * Turns rows from one of four sources (an ODBC statement, a SQLite query, a PostgreSQL COPY or
 * PostgreSQL text rows) into batches of tagged cells on a thread of its own. Each constructor
 * gives the thread a fill function, which run passes to handOverAll; full batches go through
 * ready_ and next takes them on the caller's thread. The thread uses the source by reference, so
 * the source must outlive this object, while the column list is copied.
 */
#include "outside/importkit/FetchThread.h"

#include <cstring>
#include <memory>
#include <optional>

#include "outside/importkit/CopyReader.h"

#include "platform/odbc/Odbc.h"
#include "platform/odbc/PgCopy.h"
#include "platform/odbc/PgTextRows.h"
#include "platform/odbc/SqliteQuery.h"

namespace importkit {

FetchThread::FetchThread(platform::odbc::Statement& statement, const std::vector<Kind>& kinds)
    : thread_("odbc fetch", [this, &statement, kinds] {
        // Made in the first call of fill, because a failure reaches next only when it is thrown
        // inside run; declared out here to last between calls.
        std::unique_ptr<platform::odbc::RowBlocks> blocks;
        run([&](CellBatch& batch) {
          if (!blocks) blocks = std::make_unique<platform::odbc::RowBlocks>(statement, kinds);
          const size_t got = blocks->fetch();
          for (size_t r = 0; r < got; ++r) {
            for (size_t c = 0; c < kinds.size(); ++c) {
              if (blocks->isNull(r, c)) {
                appendNull(batch.bytes);
                continue;
              }
              switch (kinds[c]) {
                case Kind::Integer: append(batch.bytes, QueryRows::kInteger, blocks->integer(r, c)); break;
                case Kind::Real: append(batch.bytes, QueryRows::kReal, blocks->real(r, c)); break;
                case Kind::Text: appendText(batch.bytes, blocks->text(r, c)); break;
              }
            }
            ++batch.rows;
          }
          return got > 0;
        });
      }) {}

FetchThread::FetchThread(platform::odbc::SqliteQuery& query, const std::vector<Kind>& kinds)
    : thread_("sqlite fetch", [this, &query, kinds] {
        using Cell = platform::odbc::SqliteQuery::Cell;
        run([&](CellBatch& batch) {
          // Up to 1,024 rows at a time, so that the hand-over is looked at
          // now and then only; long texts end a batch sooner.
          for (int n = 0; n < 1024 && batch.bytes.size() < kBatchBytes; ++n) {
            // Rows added before the end stay in the batch, which is handed over however small it
            // is.
            if (!query.step()) return false;
            for (size_t c = 0; c < kinds.size(); ++c) {
              const int column = static_cast<int>(c);
              const Cell cell = query.cell(column);
              // In a number column the value's own kind counts: a text found in an Integer column
              // goes out as a text, so the taker must go by the tag.
              if (cell == Cell::Null) appendNull(batch.bytes);
              else if (kinds[c] == Kind::Text || cell == Cell::Text) appendText(batch.bytes, query.text(column));
              else if (cell == Cell::Integer) append(batch.bytes, QueryRows::kInteger, query.integer(column));
              else append(batch.bytes, QueryRows::kReal, query.real(column));
            }
            ++batch.rows;
          }
          return true;
        });
      }) {}

FetchThread::FetchThread(platform::odbc::PgCopy& copy, const std::vector<PgCell>& cells)
    : thread_("copy cells", [this, &copy, cells] {
        // libpq reads the rows on the reader's thread; their cells are made here.
        std::optional<CopyReader> reader;
        CopyRows rows;
        // One block of COPY rows can be spread over several batches, so the place in it is kept
        // between calls of fill.
        int left = 0;
        size_t at = 0, field = 0;
        run([&](CellBatch& batch) {
          if (!reader) reader.emplace(copy, cells.size());
          for (int n = 0; n < 1024 && batch.bytes.size() < kBatchBytes; ++n) {
            if (left == 0) {
              if (!reader->next(rows)) return false;
              left = rows.rows;
              at = field = 0;
              // A block without rows is passed over; going on would take left below 0 and read
              // lengths that do not exist.
              if (left == 0) continue;
            }
            // Each field's length is the one the parser checked; its bytes
            // follow the 4 of the length as it came.
            for (const PgCell cell : cells) {
              const int32_t length = rows.lengths[field++];
              at += 4;
              if (!appendPgCell(batch.bytes, cell, rows.bytes.data() + at, length))
                throw copy.refusal("値がその型のバイナリ形式ではありません");
              // An int4 field moves at by 4 + 4 = 8, a NULL (negative length) by its 4 length
              // bytes only.
              if (length > 0) at += static_cast<size_t>(length);
            }
            --left;
            ++batch.rows;
          }
          return true;
        });
      }) {}

FetchThread::FetchThread(platform::odbc::PgTextRows& rows, const std::vector<PgTextCell>& cells)
    : thread_("pg text fetch", [this, &rows, cells] {
        std::vector<platform::odbc::CopyField> fields;
        run([&](CellBatch& batch) {
          for (int n = 0; n < 1024 && batch.bytes.size() < kBatchBytes; ++n) {
            if (!rows.next(fields)) return false;
            // Tested first, since the loop below indexes fields by the number of cells.
            if (fields.size() != cells.size()) throw rows.refusal("列の数が違う行があります");
            for (size_t c = 0; c < cells.size(); ++c)
              if (!appendPgTextCell(batch.bytes, cells[c], fields[c].data, fields[c].length))
                throw rows.refusal("値がその型のテキストではありません");
            ++batch.rows;
          }
          return true;
        });
      }) {}

FetchThread::~FetchThread() {
  // Stop must come before join: a thread waiting for room in ready_ would otherwise never end. It
  // sees the stop only when it hands over a batch, so join may wait for the current one to fill.
  ready_.stop();
  thread_.join();
}

void FetchThread::run(const std::function<bool(CellBatch&)>& fill) { handOverAll(ready_, kBatchBytes, fill); }

bool FetchThread::next(CellBatch& batch) { return ready_.take(batch); }

}  // namespace importkit
