#pragma once
// Parallel loops on one pool of worker threads, made at the first loop that
// wants more than one thread and ended (its threads joined) when the program
// ends or the library holding it is unloaded.  A loop runs its blocks on the
// calling thread and on as many workers as it asks for, each taking the next
// block from a shared counter.  A loop started inside a block (on a worker or
// on a thread running blocks of its own loop) runs its blocks on that thread
// alone, so no thread ever waits for a thread that may be waiting for it.
//
// The thread rule, one for every kit: as many threads as the cores this
// process may run on, at most eight (loopThreads).  Blocks have a fixed size
// that does not depend on the number of threads, so results taken block by
// block and then combined in block order are the same on every machine.
#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

// The most threads a loop runs on.
inline constexpr int kMostLoopThreads = 8;
// Rows in a block unless a loop says otherwise.
inline constexpr int kRowBlock = 4096;

// The threads a parallel loop runs on: the cores the process may use, at
// most kMostLoopThreads, at least one.
int loopThreads();
// The rule as a line says it, for example "8 threads (the cores, at most 8)".
std::string loopThreadsNote();

// Calls run(context, block) for every block in [0, blocks) on at most
// `threads` threads (the calling one among them).  The first exception a
// block throws is thrown again here after every thread has left the loop;
// the blocks not yet started are then skipped.
void runBlocks(int blocks, int threads, void (*run)(void*, int), void* context);

// The same with a callable taking the block's number.
template <class Body>
void parallelBlocks(int blocks, int threads, Body&& body) {
  auto call = [](void* c, int b) { (*static_cast<std::remove_reference_t<Body>*>(c))(b); };
  runBlocks(blocks, threads, call, &body);
}

inline int rowBlockCount(int64_t rows, int blockRows = kRowBlock) {
  return rows > 0 ? static_cast<int>((rows + blockRows - 1) / blockRows) : 0;
}

// Calls work(block, firstRow, endRow) once for every block of blockRows rows
// on at most `threads` threads (1: every block in order on the calling thread).
template <class Work>
void forEachRowBlockOn(int threads, int rows, Work&& work, int blockRows = kRowBlock) {
  const int blocks = rowBlockCount(rows, blockRows);
  parallelBlocks(blocks, threads, [&](int b) {
    work(b, b * blockRows, rows - b * blockRows < blockRows ? rows : (b + 1) * blockRows);
  });
}

// The same on the threads of the rule.
template <class Work>
void forEachRowBlock(int rows, Work&& work, int blockRows = kRowBlock) {
  forEachRowBlockOn(loopThreads(), rows, std::forward<Work>(work), blockRows);
}

}  // namespace platform
