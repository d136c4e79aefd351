#pragma once
// The main window's auto-save check: a minute timer counts minutes while
// auto-save is on and saves the open projects when the interval is reached
// and no run is in progress.  Kept apart from the timer so that a test can
// tick it.
#include <cstdint>

namespace shell {

// True when the minute timer is to run: autoSaveOn is 1, autoSaveMinutes is
// not 0 and the process is not in automation mode.
bool autoSaveArmed();

class AutoSaveCounter {
 public:
  // One minute tick.  True when the open projects are to be saved now: the
  // interval is reached and no run keeps the progress window up.  While a
  // run is in progress the count goes on, so the save comes with the first
  // tick after the run.
  bool tick(bool runInProgress);
  int16_t minutes() const { return minutes_; }

 private:
  int16_t minutes_ = 0;
};

}  // namespace shell
