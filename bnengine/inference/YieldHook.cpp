/*
 * Holds one hook per thread and runs it from yieldPoint once the interval has passed, with a flag
 * that blocks nested calls.
 */
#include "bnengine/inference/YieldHook.h"

#include <utility>

namespace bn {

namespace {

struct YieldState {
  YieldHook hook;
  std::chrono::steady_clock::time_point last{};
  bool inside = false;
};

thread_local YieldState state;

}  // namespace

YieldHook setYieldHook(YieldHook hook) {
  YieldHook previous = std::move(state.hook);
  state.hook = std::move(hook);
  return previous;
}

void yieldPoint() {
  YieldState& s = state;
  if (!s.hook || s.inside) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - s.last < kYieldInterval) return;
  s.inside = true;
  // The destructor also runs when the hook throws. Timing from the hook's end keeps a slow one
  // from running back to back.
  struct Leave {
    YieldState& s;
    ~Leave() {
      s.inside = false;
      s.last = std::chrono::steady_clock::now();
    }
  } leave{s};
  // A copy: the hook may set another hook while it runs.
  YieldHook hook = s.hook;
  hook();
}

}  // namespace bn
