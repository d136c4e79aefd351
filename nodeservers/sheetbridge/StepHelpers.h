#pragma once
// Small helpers of SheetBridge's routines: a quiet file removal.  (A step
// whose failure is passed over runs through platform::attempt, which logs it.)
#include <string>

#include "platform/Paths.h"

namespace sheetbridge {

using platform::removeQuietly;

}  // namespace sheetbridge
