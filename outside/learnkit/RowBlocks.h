#pragma once
// Work over rows cut into blocks of a fixed size, the blocks shared among a
// few threads.  The blocks do not depend on the number of threads, so sums
// taken block by block and then added in block order come out the same on
// every machine and every run.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "plugins/dslib/Threads.h"

namespace learnkit {

inline constexpr int kRowBlock = 4096;

inline int rowBlockCount(int rows, int blockRows = kRowBlock) {
  return rows > 0 ? static_cast<int>((static_cast<long long>(rows) + blockRows - 1) / blockRows) : 0;
}

// The threads worth starting now: the cores that no other task is running
// on (the runnable tasks of /proc/loadavg less this one), at least one, at
// most eight.  On a busy machine more threads than idle cores leave blocks
// waiting for a thread the scheduler has set aside.
inline int idleCores() {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int running = 1, total = 0;
  double l1 = 0, l5 = 0, l15 = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf %d/%d", &l1, &l5, &l15, &running, &total) != 5) running = 1;
    std::fclose(f);
  }
  return std::clamp(cores - (running - 1), 1, 8);
}

// Calls work(block, firstRow, endRow) once for every block of blockRows
// rows, on at most `threads` threads (the calling one among them; 1 runs
// every block in order on the calling thread); the first exception a block
// throws is thrown again here after all threads end.
template <class Work>
void forEachRowBlockOn(int threads, int rows, Work&& work, int blockRows = kRowBlock) {
  const int blocks = rowBlockCount(rows, blockRows);
  threads = std::min(blocks, std::max(threads, 1));
  auto range = [&](int b) {
    work(b, b * blockRows, rows - b * blockRows < blockRows ? rows : (b + 1) * blockRows);
  };
  if (threads <= 1) {
    for (int b = 0; b < blocks; ++b) range(b);
    return;
  }
  std::atomic<int> next{0};
  std::exception_ptr failed;
  std::mutex failedLock;
  auto run = [&] {
    try {
      for (int b = next++; b < blocks; b = next++) range(b);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failedLock);
      if (!failed) failed = std::current_exception();
      next = blocks;
    }
  };
  dslib::runOnThreads(threads, run);
  if (failed) std::rethrow_exception(failed);
}

// The same on as many threads as there are idle cores.
template <class Work>
void forEachRowBlock(int rows, Work&& work, int blockRows = kRowBlock) {
  const int blocks = rowBlockCount(rows, blockRows);
  forEachRowBlockOn(blocks > 1 ? idleCores() : 1, rows, std::forward<Work>(work), blockRows);
}

}  // namespace learnkit
