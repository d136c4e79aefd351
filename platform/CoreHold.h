#pragma once
// A thread kept on the core it runs on for a while: a program it starts is
// made on that core (the system places a new process on a core its parent
// may use) and runs there at once while the thread waits, and its end wakes
// the thread there, where on another core each would wait for that core's
// turn (a busy machine) or for the core to wake (an idle one).
#include <sched.h>

namespace platform {

// Keeps the calling thread on its core while the hold lives and hands its
// cores back at the end; a hold inside another on the same thread leaves
// the thread to the outer one.  Nothing is kept when the system refuses:
// the thread runs as before.
class CoreHold {
 public:
  CoreHold();
  ~CoreHold();
  CoreHold(const CoreHold&) = delete;
  CoreHold& operator=(const CoreHold&) = delete;

  // The calling thread's cores before its outermost hold; null when the
  // thread is not held.
  static const cpu_set_t* heldFrom();

 private:
  bool outer_ = false;
};

}  // namespace platform
