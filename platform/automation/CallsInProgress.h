#pragma once

namespace automation {

// Calls of this thread to other programs that wait for their answers.  While
// one waits, the thread's event loop runs (windows, timers and input go on),
// so a command that would pull the caller's state from under it (the
// program's end) waits until none is left.
int callsInProgress();
// The program is ending (a signal asked it to): every call to another
// program that waits for its answer, and every call made afterwards, fails
// at once as a call to an ended server does.  A window of the other program
// that holds its answer back (a form waiting for the user) then cannot hold
// the end up.  For every thread, for the rest of the process.
void abandonCalls();
bool callsAbandoned();
// Counts one such call for its lifetime (the remote calls hold one).
class CallInProgress {
 public:
  CallInProgress();
  ~CallInProgress();
  CallInProgress(const CallInProgress&) = delete;
  CallInProgress& operator=(const CallInProgress&) = delete;
};

}  // namespace automation
