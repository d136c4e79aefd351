#pragma once
// The process-wide settings of the node-run server: one copy per process of
// the object properties, taken at every start of a run and of the data store,
// and the message window that the loader's message callback reaches.
#include <cstdint>
#include <string>

#include "platform/automation/Object.h"

namespace zeltonoderun {

struct ProcessSettings {
  std::string systemCmd, systemTemp, systemIcon, systemRoot, shareFile;
  int32_t maxMemory = 0;
  automation::ObjectPtr messageBox;
};

ProcessSettings& processSettings();

// True while a library call is being performed (one per process at a time).
bool runActive();
void setRunActive(bool active);
// Serves events and the run's messages until no library call is being
// performed: the members that use the current folder, the environment or the
// run's arrays wait so.
void waitForIdle();

// The loader's message callback, on the worker thread: the share file's
// message is queued for the message window's addMessage, which the main
// thread calls; the worker goes on at once.
void messageCallback();

}  // namespace zeltonoderun
