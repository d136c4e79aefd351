#pragma once
// Items handed from one thread that makes them to one that takes them, at
// most `most` waiting.  The maker's end, or its failure, reaches the taker
// once the items before it are taken; the taker's stop frees a maker
// waiting for room.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace importkit {

template <class T>
class HandOver {
 public:
  explicit HandOver(size_t most) : most_(most) {}

  // Maker: waits for room; false (the item not taken) once the taker stopped.
  bool put(T&& item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stop_ || ready_.size() < most_; });
    if (stop_) return false;
    ready_.push_back(std::move(item));
    changed_.notify_all();
    return true;
  }
  // Maker: no more items; with the failure that ended them, if any.
  void end(std::exception_ptr error = nullptr) {
    std::lock_guard lock(mutex_);
    error_ = std::move(error);
    done_ = true;
    changed_.notify_all();
  }
  // Taker: no more items are wanted.
  void stop() {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  // Taker: the next item; false at the end.  The maker's failure is thrown
  // here.
  bool take(T& item) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return done_ || !ready_.empty(); });
    if (!ready_.empty()) {
      item = std::move(ready_.front());
      ready_.pop_front();
      changed_.notify_all();
      return true;
    }
    if (error_) std::rethrow_exception(error_);
    return false;
  }

 private:
  const size_t most_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> ready_;
  std::exception_ptr error_;
  bool done_ = false, stop_ = false;
};

// Maker: fills items of rows (fill adds rows to `bytes` and counts them in
// `rows`; false at the end) and hands each over once it holds itemBytes or
// more, the last one at the end unless it is empty, until the end, the
// taker's stop, or a failure, which is handed over as the end.
template <class T, class Fill>
void handOverAll(HandOver<T>& to, size_t itemBytes, Fill&& fill) {
  try {
    T item;
    item.bytes.reserve(itemBytes + 4096);
    for (bool more = true; more;) {
      more = fill(item);
      if (item.bytes.size() < itemBytes && (more || item.rows == 0)) continue;
      if (!to.put(std::move(item))) return;  // the taker stopped
      item = T();
      item.bytes.reserve(itemBytes + 4096);
    }
    to.end();
  } catch (...) {
    to.end(std::current_exception());
  }
}

}  // namespace importkit
