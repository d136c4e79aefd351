#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ParallelLoop.h"

namespace {

std::vector<int> timesRun(int blocks, int threads) {
  std::vector<std::atomic<int>> runs(static_cast<size_t>(blocks));
  platform::parallelBlocks(blocks, threads, [&](int b) { ++runs[static_cast<size_t>(b)]; });
  std::vector<int> out;
  for (auto& r : runs) out.push_back(r.load());
  return out;
}

}  // namespace

TEST(ParallelLoop, RunsEveryBlockOnceOnAnyNumberOfThreads) {
  struct Case {
    int blocks, threads;
  };
  for (const Case c : {Case{0, 4}, Case{1, 8}, Case{3, 8}, Case{1000, 1}, Case{1000, 2}, Case{1000, 8},
                       Case{1000, 64}, Case{5, -3}}) {
    const std::vector<int> runs = timesRun(c.blocks, c.threads);
    EXPECT_EQ(runs, std::vector<int>(static_cast<size_t>(c.blocks), 1)) << c.blocks << " blocks on " << c.threads;
  }
}

TEST(ParallelLoop, RowBlocksCoverTheRowsInFixedBlocks) {
  std::vector<int> cover(10001, 0);
  std::vector<int> firsts(4, -1);
  platform::forEachRowBlockOn(8, 10001, [&](int b, int from, int to) {
    firsts[static_cast<size_t>(b)] = from;
    for (int r = from; r < to; ++r) ++cover[static_cast<size_t>(r)];
    EXPECT_EQ(to - from, b < 3 ? 3000 : 1001);
  }, 3000);
  EXPECT_EQ(cover, std::vector<int>(10001, 1));
  EXPECT_EQ(firsts, (std::vector<int>{0, 3000, 6000, 9000}));
  EXPECT_EQ(platform::rowBlockCount(0), 0);
  EXPECT_EQ(platform::rowBlockCount(platform::kRowBlock + 1), 2);
}

TEST(ParallelLoop, TheThreadRuleIsTheCoresAtMostEight) {
  const int threads = platform::loopThreads();
  EXPECT_GE(threads, 1);
  EXPECT_LE(threads, platform::kMostLoopThreads);
  EXPECT_EQ(platform::loopThreadsNote(), std::to_string(threads) + " threads (the cores, at most 8)");
}

// A block that starts a loop of its own, on a worker or on the caller, runs
// it to its end: no thread waits for one that waits for it.
TEST(ParallelLoop, LoopsInsideBlocksEnd) {
  std::atomic<int> inner{0};
  platform::parallelBlocks(64, 8, [&](int) {
    platform::parallelBlocks(16, 8, [&](int) {
      platform::parallelBlocks(4, 8, [&](int) { ++inner; });
    });
  });
  EXPECT_EQ(inner.load(), 64 * 16 * 4);
}

TEST(ParallelLoop, LoopsFromSeveralThreadsAtOnceEachEnd) {
  std::vector<std::thread> callers;
  std::vector<int> sums(6, 0);
  for (size_t i = 0; i < sums.size(); ++i)
    callers.emplace_back([&sums, i] {
      for (int round = 0; round < 50; ++round) {
        std::vector<int> parts(100, 0);
        platform::parallelBlocks(100, 8, [&](int b) { parts[static_cast<size_t>(b)] = b; });
        for (int p : parts) sums[i] += p;
      }
    });
  for (auto& t : callers) t.join();
  EXPECT_EQ(sums, std::vector<int>(6, 50 * 4950));
}

TEST(ParallelLoop, ABlocksExceptionReachesTheCallerAndTheLoopsGoOn) {
  for (const int threads : {1, 8}) {
    std::atomic<int> after{0};
    EXPECT_THROW(platform::parallelBlocks(1000, threads, [&](int b) {
      if (b == 10) throw std::runtime_error("block 10");
      if (b > 900) ++after;
    }), std::runtime_error);
    // Inside a block the inner loop's exception reaches the block.
    bool caught = false;
    platform::parallelBlocks(2, threads, [&](int b) {
      if (b != 0) return;
      try {
        platform::parallelBlocks(10, threads, [](int i) {
          if (i == 3) throw std::logic_error("inner");
        });
      } catch (const std::logic_error&) {
        caught = true;
      }
    });
    EXPECT_TRUE(caught);
    EXPECT_EQ(timesRun(100, threads), std::vector<int>(100, 1));
  }
}

// A child made by fork has none of the pool's workers: its loops run on its
// own thread, and it ends through its exit handlers (which leave the pool its
// parent's workers wait in alone).
TEST(ParallelLoop, AForkedChildRunsItsLoopsAndEnds) {
  EXPECT_EQ(timesRun(100, 8), std::vector<int>(100, 1));  // the pool made in the parent
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::vector<int> runs = timesRun(100, 8);
    std::exit(runs == std::vector<int>(100, 1) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
