#pragma once
// Work over rows cut into blocks of a fixed size, the blocks shared among a
// few threads.  The blocks do not depend on the number of threads, so sums
// taken block by block and then added in block order come out the same on
// every machine and every run.
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace learnkit {

inline constexpr int kRowBlock = 4096;

inline int rowBlockCount(int rows, int blockRows = kRowBlock) {
  return rows > 0 ? static_cast<int>((static_cast<long long>(rows) + blockRows - 1) / blockRows) : 0;
}

// Calls work(block, firstRow, endRow) once for every block of blockRows
// rows; the first exception a block throws is thrown again here after all
// threads end.
template <class Work>
void forEachRowBlock(int rows, Work&& work, int blockRows = kRowBlock) {
  const int blocks = rowBlockCount(rows, blockRows);
  const int threads =
      std::min({blocks, 8, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))});
  if (threads <= 1) {
    for (int b = 0; b < blocks; ++b) work(b, b * blockRows, rows - b * blockRows < blockRows ? rows : (b + 1) * blockRows);
    return;
  }
  std::atomic<int> next{0};
  std::exception_ptr failed;
  std::mutex failedLock;
  auto run = [&] {
    try {
      for (int b = next++; b < blocks; b = next++) work(b, b * blockRows, rows - b * blockRows < blockRows ? rows : (b + 1) * blockRows);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failedLock);
      if (!failed) failed = std::current_exception();
      next = blocks;
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (int t = 1; t < threads; ++t) {
    try {
      pool.emplace_back(run);
    } catch (...) {
      break;  // no more threads to be had: the ones running share the blocks
    }
  }
  run();
  for (auto& t : pool) t.join();
  if (failed) std::rethrow_exception(failed);
}

}  // namespace learnkit
