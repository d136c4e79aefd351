#include "outside/importkit/CopyReader.h"

#include <cstdint>
#include <cstring>

#include "platform/odbc/Odbc.h"
#include "platform/odbc/PgCopy.h"

namespace importkit {

CopyReader::CopyReader(platform::odbc::PgCopy& copy, size_t columns)
    : thread_([this, &copy, columns] { run(copy, columns); }) {}

CopyReader::~CopyReader() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void CopyReader::run(platform::odbc::PgCopy& copy, size_t columns) {
  try {
    std::vector<platform::odbc::CopyField> fields;
    Buffer buffer;
    buffer.bytes.reserve(kBufferBytes + 4096);
    for (bool more = true; more;) {
      more = copy.next(fields);
      if (more) {
        if (fields.size() != columns)
          throw platform::odbc::Error("COPY", {{"HY000", 0, "a row of another number of columns"}});
        for (const platform::odbc::CopyField& f : fields) {
          buffer.bytes.append(reinterpret_cast<const char*>(&f.length), 4);
          if (f.length > 0) buffer.bytes.append(f.data, static_cast<size_t>(f.length));
        }
        ++buffer.rows;
      }
      if (buffer.bytes.size() < kBufferBytes && more) continue;
      if (buffer.rows == 0) break;
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || ready_.size() < kMostWaiting; });
      if (stop_) return;
      ready_.push_back(std::move(buffer));
      buffer = Buffer();
      if (!spare_.empty()) {
        buffer.bytes.swap(spare_.back());
        spare_.pop_back();
      } else {
        buffer.bytes.reserve(kBufferBytes + 4096);
      }
      changed_.notify_all();
    }
  } catch (...) {
    std::lock_guard lock(mutex_);
    error_ = std::current_exception();
  }
  std::lock_guard lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

bool CopyReader::next(std::string& rows, int& count) {
  std::unique_lock lock(mutex_);
  if (rows.capacity() > 0 && spare_.size() < kMostWaiting) {
    rows.clear();
    spare_.push_back(std::move(rows));
  }
  rows = std::string();
  changed_.wait(lock, [&] { return done_ || !ready_.empty(); });
  if (!ready_.empty()) {
    rows = std::move(ready_.front().bytes);
    count = ready_.front().rows;
    ready_.pop_front();
    changed_.notify_all();
    return true;
  }
  if (error_) std::rethrow_exception(error_);
  return false;
}

}  // namespace importkit
