/*
 * Passes each clipboard call to the installed backend's handler or, where that handler is unset,
 * to a text kept in this process. One mutex guards both the backend and that text.
 */
#include "platform/Clipboard.h"

#include <mutex>

namespace platform {
namespace {

std::mutex g_clipboardMutex;
ClipboardBackend g_backend;
std::string g_localText;

// Returns a copy, so that the handler runs with the mutex released and may itself call back into
// here.
ClipboardBackend current() {
  std::lock_guard lock(g_clipboardMutex);
  return g_backend;
}

}  // namespace

void clearClipboard() {
  if (auto b = current(); b.clear) return b.clear();
  std::lock_guard lock(g_clipboardMutex);
  g_localText.clear();
}

void setClipboardText(const std::string& text) {
  if (auto b = current(); b.setText) return b.setText(text);
  std::lock_guard lock(g_clipboardMutex);
  g_localText = text;
}

std::string clipboardText() {
  if (auto b = current(); b.text) return b.text();
  std::lock_guard lock(g_clipboardMutex);
  return g_localText;
}

ClipboardBackend setClipboardBackend(ClipboardBackend backend) {
  std::lock_guard lock(g_clipboardMutex);
  ClipboardBackend previous = std::move(g_backend);
  g_backend = std::move(backend);
  return previous;
}

}  // namespace platform
