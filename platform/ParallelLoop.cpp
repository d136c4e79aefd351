#include "platform/ParallelLoop.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/NamedThread.h"

namespace platform {

namespace {

// One loop as the pool sees it: the blocks left, the workers that joined it.
struct Loop {
  void (*run)(void*, int) = nullptr;
  void* context = nullptr;
  int blocks = 0;
  int helpersWanted = 0;
  int helpersJoined = 0;  // under the pool's lock
  int helpersIn = 0;      // joined and not yet left; under the pool's lock
  std::atomic<int> next{0};
  std::mutex failedLock;
  std::exception_ptr failed;

  void runBlocks() {
    for (int b = next++; b < blocks; b = next++) {
      try {
        run(context, b);
      } catch (...) {
        std::lock_guard<std::mutex> lock(failedLock);
        if (!failed) failed = std::current_exception();
        next = blocks;
      }
    }
  }
};

// Set on a thread while it runs blocks: a loop started there runs inline.
thread_local bool runningBlocks = false;

class Pool {
 public:
  explicit Pool(int workers) : owner_(::getpid()) {
    threads_ = new std::vector<NamedThread>;
    for (int i = 0; i < workers; ++i) {
      try {
        threads_->emplace_back("loop worker " + std::to_string(i + 1), [this] { work(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones made share the loops
      }
    }
  }

  // Ends the workers and frees the pool, in the process that made it.  A
  // child made by fork has none of the threads, and the pool's lock and
  // conditions may be held or waited on by them: it leaves the pool alone
  // (destroying a condition with waiters would wait for them for ever).
  static void end(Pool* pool) {
    if (::getpid() != pool->owner_) return;
    {
      std::lock_guard<std::mutex> lock(pool->lock_);
      pool->stopping_ = true;
    }
    pool->wake_.notify_all();
    bool onWorker = false;
    for (auto& t : *pool->threads_) {
      if (t.isCurrent()) {  // the program ends on a worker
        t.detach();
        onWorker = true;
      } else {
        t.join();
      }
    }
    if (onWorker) return;  // the worker is inside the pool's loop: the pool stays
    delete pool->threads_;
    delete pool;
  }

  int workers() const { return static_cast<int>(threads_->size()); }
  bool usable() const { return ::getpid() == owner_ && !threads_->empty(); }

  void run(Loop& loop) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      loops_.push_back(&loop);
    }
    if (loop.helpersWanted == 1) wake_.notify_one();
    else wake_.notify_all();
    runningBlocks = true;
    loop.runBlocks();
    runningBlocks = false;
    std::unique_lock<std::mutex> lock(lock_);
    if (auto at = std::find(loops_.begin(), loops_.end(), &loop); at != loops_.end()) loops_.erase(at);
    // The helpers still in the loop run blocks and wait for nothing.
    left_.wait(lock, [&] { return loop.helpersIn == 0; });
  }

 private:
  void work() {
    runningBlocks = true;
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !loops_.empty(); });
      if (stopping_) return;
      Loop* loop = loops_.front();
      if (++loop->helpersJoined >= loop->helpersWanted) loops_.pop_front();
      ++loop->helpersIn;
      lock.unlock();
      loop->runBlocks();
      lock.lock();
      // The loop's caller waits under this lock: the loop stays alive until
      // the notice is given.
      if (--loop->helpersIn == 0) left_.notify_all();
    }
  }

  pid_t owner_;
  std::vector<NamedThread>* threads_;
  std::mutex lock_;
  std::condition_variable wake_, left_;
  std::deque<Loop*> loops_;
  bool stopping_ = false;
};

std::atomic<bool> poolEnded{false};

struct PoolHolder {
  Pool* pool = new Pool(loopThreads() - 1);
  ~PoolHolder() {
    poolEnded = true;
    Pool::end(pool);
  }
};

// The pool, made at the first call; null once the program is ending.
Pool* pool() {
  if (poolEnded) return nullptr;
  static PoolHolder holder;
  return poolEnded ? nullptr : holder.pool;
}

}  // namespace

int loopThreads() {
  static const int threads = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMostLoopThreads);
  }();
  return threads;
}

std::string loopThreadsNote() {
  return std::to_string(loopThreads()) + " threads (the cores, at most " + std::to_string(kMostLoopThreads) + ")";
}

void runBlocks(int blocks, int threads, void (*run)(void*, int), void* context) {
  if (blocks <= 0) return;
  threads = std::min(threads, blocks);
  Pool* p = threads > 1 && !runningBlocks ? pool() : nullptr;
  if (!p || !p->usable()) {
    for (int b = 0; b < blocks; ++b) run(context, b);
    return;
  }
  Loop loop;
  loop.run = run;
  loop.context = context;
  loop.blocks = blocks;
  loop.helpersWanted = std::min(threads - 1, p->workers());
  p->run(loop);
  if (loop.failed) std::rethrow_exception(loop.failed);
}

}  // namespace platform
