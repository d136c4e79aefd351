#pragma once
// The end of a process by a signal it caught: after its own steps a handler
// ends the process by the same signal, so that its parent sees it as ended
// by that signal.

namespace platform {

// The signal's default action back and the signal let through (a handler
// that passed it on, or a mask, may hold it back), then raised again: the
// process ends as it would have without a handler.  Async-signal-safe.
void endBySignal(int sig);

}  // namespace platform
