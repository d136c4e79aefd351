#include "nodeservers/zeltonoderun/RunMessages.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <deque>
#include <filesystem>
#include <mutex>

#include "nodeservers/zeltonoderun/ProcessSettings.h"
#include "platform/Encoding.h"
#include "platform/FailureLog.h"
#include "platform/FileWrite.h"
#include "platform/TempName.h"
#include "platform/automation/Automation.h"

namespace zeltonoderun {
namespace {

struct Item {
  enum Kind { Lines, Text, End } kind;
  std::string text;           // Lines: the share file's text; Text: the message
  std::function<void()> end;  // End
};

std::mutex& queueMutex() {
  static std::mutex m;
  return m;
}

std::deque<Item>& queue() {
  static std::deque<Item> q;
  return q;
}

// The main thread is woken to hand the item on; a wait of the main thread
// serves the queue itself.
void push(Item item) {
  {
    std::lock_guard lock(queueMutex());
    queue().push_back(std::move(item));
  }
  if (auto* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, &deliverQueued, Qt::QueuedConnection);
}

// The message window's addMessage reads the lines of a file: each message
// goes in a file of its own beside the share file (the worker may be writing
// the share file meanwhile, and a wait served during this call may hand on
// the next message), removed once the window has read it.
void handOverLines(const automation::ObjectPtr& window, const std::string& text) {
  const std::string shareFile = processSettings().shareFile;
  const std::string folder = std::filesystem::path(shareFile).parent_path().string();
  const std::string file = folder.empty() ? std::string() : platform::getTempFileName(folder, "msg");
  const int error = file.empty() ? ENOENT : platform::writeWholeFile(file, text);
  if (error == 0) {
    automation::tryCall(window, "addMessage", automation::Args{automation::Variant(file)});
  } else {
    // The text still reaches the user, as the window's own line.
    platform::logFailure(platform::writeFailureText(file.empty() ? folder : file, error));
    automation::tryCall(window, "prtMessageWithoutAutoKaigyou", automation::Args{automation::Variant(text)});
  }
  std::error_code ec;
  if (!file.empty() && std::filesystem::exists(file, ec)) std::filesystem::remove(file, ec);
  if (ec) platform::logFailure(file + ": " + ec.message());
}

}  // namespace

void queueShareFileMessage(const std::string& shareFile) {
  if (shareFile.empty()) return;
  std::optional<std::string> text = platform::readFileBytes(shareFile);
  if (!text) {
    platform::logFailure("the message in " + shareFile + " could not be read");
    return;
  }
  if (!text->empty()) push({Item::Lines, std::move(*text), {}});
}

void queueText(std::string text) {
  if (!text.empty()) push({Item::Text, std::move(text), {}});
}

void queueRunEnd(std::function<void()> end) { push({Item::End, {}, std::move(end)}); }

void deliverQueued() {
  for (;;) {
    Item item;
    {
      std::lock_guard lock(queueMutex());
      if (queue().empty()) return;
      item = std::move(queue().front());
      queue().pop_front();
    }
    if (item.kind == Item::End) {
      item.end();
      continue;
    }
    // Taken afresh each time: a disconnect served meanwhile drops the window.
    const automation::ObjectPtr window = processSettings().messageBox;
    if (!window) continue;
    if (item.kind == Item::Lines) handOverLines(window, item.text);
    else automation::tryCall(window, "prtMessage", automation::Args{automation::Variant(item.text)});
  }
}

void serveWhile(const std::function<bool()>& waiting, QDeadlineTimer deadline) {
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  for (;;) {
    deliverQueued();
    if (!waiting() || deadline.hasExpired()) return;
    // A timer may fire a little before its time (a coarse one by up to 5 %):
    // the wake is armed again for what is left, so that the wait never
    // sleeps past its deadline with nothing else to wake it.
    if (!deadline.isForever()) wake.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, INT_MAX)));
    // An item queued from now on wakes this wait too.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace zeltonoderun
