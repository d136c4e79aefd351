#include "outside/importkit/FetchThread.h"

#include <cstring>

namespace importkit {
namespace {

constexpr size_t kBatchBytes = size_t{1} << 20;
constexpr size_t kMostWaiting = 2;  // batches fetched and not yet taken

template <typename T>
void append(std::string& out, char tag, const T& value) {
  out += tag;
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

FetchThread::FetchThread(platform::odbc::Statement& statement, const std::vector<Kind>& kinds)
    : thread_([this, &statement, kinds] { run(statement, kinds); }) {}

FetchThread::~FetchThread() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void FetchThread::run(platform::odbc::Statement& statement, std::vector<Kind> kinds) {
  try {
    platform::odbc::RowBlocks blocks(statement, kinds);
    CellBatch batch;
    batch.bytes.reserve(kBatchBytes + 4096);
    const auto handOver = [&]() {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || ready_.size() < kMostWaiting; });
      if (stop_) return false;
      ready_.push_back(std::move(batch));
      batch = CellBatch();
      batch.bytes.reserve(kBatchBytes + 4096);
      changed_.notify_all();
      return true;
    };
    while (const size_t got = blocks.fetch()) {
      for (size_t r = 0; r < got; ++r) {
        for (size_t c = 0; c < kinds.size(); ++c) {
          if (blocks.isNull(r, c)) {
            batch.bytes += '\0';
            continue;
          }
          switch (kinds[c]) {
            case Kind::Integer: append(batch.bytes, '\1', blocks.integer(r, c)); break;
            case Kind::Real: append(batch.bytes, '\2', blocks.real(r, c)); break;
            case Kind::Text: {
              const std::string_view t = blocks.text(r, c);
              append(batch.bytes, '\3', static_cast<uint32_t>(t.size()));
              batch.bytes.append(t);
              break;
            }
          }
        }
        ++batch.rows;
      }
      if (batch.bytes.size() >= kBatchBytes && !handOver()) return;
    }
    if (batch.rows > 0 && !handOver()) return;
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
