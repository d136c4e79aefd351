/*
 * Holds the settings and the run flag shared by the whole process; waitForIdle serves queued
 * messages until that flag is cleared.
 */
#include "nodeservers/zeltonoderun/ProcessSettings.h"

#include "nodeservers/zeltonoderun/RunMessages.h"

namespace zeltonoderun {
namespace {
bool g_runActive = false;
}

ProcessSettings& processSettings() {
  static ProcessSettings s;
  return s;
}

bool runActive() { return g_runActive; }
void setRunActive(bool active) { g_runActive = active; }

void waitForIdle() {
  serveWhile([] { return g_runActive; });
}

void messageCallback() { queueShareFileMessage(processSettings().shareFile); }

}  // namespace zeltonoderun
