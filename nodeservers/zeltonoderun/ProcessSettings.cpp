#include "nodeservers/zeltonoderun/ProcessSettings.h"

#include <QCoreApplication>
#include <QThread>

#include "platform/automation/Automation.h"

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
  while (g_runActive) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

namespace {
void deliverMessage() {
  auto& s = processSettings();
  if (!s.messageBox) return;
  automation::Args args{automation::Variant(s.shareFile)};
  automation::tryCall(s.messageBox, "addMessage", args);
}
}  // namespace

void messageCallback() {
  auto* app = QCoreApplication::instance();
  if (!app || app->thread() == QThread::currentThread()) {
    deliverMessage();
    return;
  }
  QMetaObject::invokeMethod(app, &deliverMessage, Qt::BlockingQueuedConnection);
}

}  // namespace zeltonoderun
