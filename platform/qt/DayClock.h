#pragma once
// The clock of the forms' timers: seconds since midnight, local time.
#include <QTime>

namespace platform {

inline float secondsSinceMidnight() {
  return static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}

}  // namespace platform
