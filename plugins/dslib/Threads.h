#pragma once
// Work shared among a few threads: the calling thread and up to threads - 1
// started for the call, each running the same routine (which takes its next
// piece of work from a counter of its own) until it returns.
#include <thread>
#include <vector>

namespace dslib {

template <class Work>
void runOnThreads(int threads, Work&& work) {
  std::vector<std::thread> pool;
  if (threads > 1) pool.reserve(static_cast<size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) {
    try {
      pool.emplace_back([&work] { work(); });
    } catch (...) {
      break;  // no more threads to be had: the ones running share the work
    }
  }
  work();
  for (auto& t : pool) t.join();
}

}  // namespace dslib
