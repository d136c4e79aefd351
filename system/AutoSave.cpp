/*
 * Counts timer minutes towards the auto-save interval; the count stands still while auto-save is
 * disarmed and restarts only when a save falls due.
 */
#include "system/AutoSave.h"

#include "system/StartUpState.h"
#include "system/SystemParameters.h"

namespace shell {

bool autoSaveArmed() {
  return Module1::autoSaveOn == 1 && Module1::autoSaveMinutes != 0 && !Module1::automationMode;
}

bool AutoSaveCounter::tick(bool runInProgress) {
  if (!autoSaveArmed()) return false;
  if (minutes_ < INT16_MAX) ++minutes_;
  if (runInProgress || minutes_ < Module1::autoSaveMinutes) return false;
  minutes_ = 0;
  return true;
}

}  // namespace shell
