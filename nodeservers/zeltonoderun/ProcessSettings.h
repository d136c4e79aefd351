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
// Serves events until no library call is being performed: the members that
// use the current folder, the environment or the run's arrays wait so.
void waitForIdle();

// The loader's message callback: hands the share file to the message window's
// addMessage, on the server's main thread.
void messageCallback();

}  // namespace zeltonoderun
