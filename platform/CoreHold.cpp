/*
 * Pins the calling thread to its current core by narrowing its affinity mask, and puts the saved
 * mask back on destruction; thread-local state lets nested holds see the outer one.
 */
#include "platform/CoreHold.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/FailureLog.h"

namespace platform {
namespace {

struct Held {
  bool held = false;
  cpu_set_t cores;
};
thread_local Held held;

}  // namespace

CoreHold::CoreHold() {
  // A nested hold returns with outer_ false, so its destructor leaves the mask alone.
  if (held.held) return;
  const int core = ::sched_getcpu();
  if (core < 0 || core >= CPU_SETSIZE || ::sched_getaffinity(0, sizeof held.cores, &held.cores) != 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  if (::sched_setaffinity(0, sizeof one, &one) != 0) return;
  held.held = outer_ = true;
}

CoreHold::~CoreHold() {
  if (!outer_) return;
  held.held = false;
  if (::sched_setaffinity(0, sizeof held.cores, &held.cores) != 0)
    logFailure("the thread keeps one core: " + std::string(std::strerror(errno)));
}

const cpu_set_t* CoreHold::heldFrom() { return held.held ? &held.cores : nullptr; }

}  // namespace platform
