/*
 * Keeps the process's two hook tables and passes each call to the function installed in its slot.
 * An empty slot gives no action, an empty string or a null pointer, so callers need no test of
 * their own. Both tables are function-local statics, made at first use, so hooks can be installed
 * during static initialisation.
 */
#include "system/ShellHooks.h"

#include <atomic>

#include "system/MainWindowHooks.h"

namespace shellHooks {

Hooks& hooks() {
  static Hooks h;
  return h;
}

namespace {
std::atomic<uint64_t> g_printed{0};
}  // namespace

void prtMessage(const std::string& text) {
  // Counted before the hook is looked up, so printedCount moves even with no message window.
  ++g_printed;
  if (auto& f = hooks().prtMessage) f(text);
}

uint64_t printedCount() { return g_printed; }

void writeDebugLine(const std::string& text) {
  if (auto& f = hooks().writeDebugLine) f(text);
}

void writeDebugLines(const std::vector<std::string>& lines) {
  for (const auto& l : lines) writeDebugLine(l);
}

std::string askPassword(QWidget* parent) {
  auto& f = hooks().askPassword;
  return f ? f(parent) : std::string();
}

}  // namespace shellHooks

namespace shell {

namespace {
template <class T>
T* answer(const std::function<T*()>& hook) {
  return hook ? hook() : nullptr;
}
}  // namespace

MainWindowHooks& mainWindowHooks() {
  static MainWindowHooks h;
  return h;
}

QWidget* mainWindow() { return answer(mainWindowHooks().mainWindow); }
QWidget* activeChildWindow() { return answer(mainWindowHooks().activeChildWindow); }
PrjFlow* activeEditProjectFlow() { return answer(mainWindowHooks().activeEditProjectFlow); }
PrgrssForm* progressWindow() { return answer(mainWindowHooks().progressWindow); }

}  // namespace shell
