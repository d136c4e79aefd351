#pragma once
// The yield hook: a routine the engine calls now and then while a run goes on,
// on the thread that runs it.  A client pumps its events there, so that a stop
// request or a progress poll reaches the run, which blocks its caller.
#include <chrono>
#include <functional>

namespace bn {

using YieldHook = std::function<void()>;

// The longest time the engine's loops let pass between two calls of the hook
// is about this plus one step of the running algorithm.
inline constexpr std::chrono::milliseconds kYieldInterval{20};

// Sets the calling thread's hook (an empty function: none) and gives back the
// one set before.
YieldHook setYieldHook(YieldHook hook);

// Called by the engine's long loops: runs the calling thread's hook when one
// is set and kYieldInterval has passed since it last ran.  A run started from
// inside the hook does not call it again.
void yieldPoint();

}  // namespace bn
