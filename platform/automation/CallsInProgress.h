#pragma once

namespace automation {

// Calls of this thread to other programs that wait for their answers.  While
// one waits, the thread's event loop runs (windows, timers and input go on),
// so a command that would pull the caller's state from under it (the
// program's end) waits until none is left.
int callsInProgress();
// Counts one such call for its lifetime (the remote calls hold one).
class CallInProgress {
 public:
  CallInProgress();
  ~CallInProgress();
  CallInProgress(const CallInProgress&) = delete;
  CallInProgress& operator=(const CallInProgress&) = delete;
};

}  // namespace automation
