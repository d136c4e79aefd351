#pragma once
// The system clipboard's plain text.  The GUI programs install the Qt form
// (platform/qt/QtClipboard.h); without it the text is kept in this process,
// which is what a program without windows and the tests see.
#include <functional>
#include <string>

namespace platform {

struct ClipboardBackend {
  std::function<void()> clear;
  std::function<void(const std::string&)> setText;
  std::function<std::string()> text;
};

void clearClipboard();
void setClipboardText(const std::string& text);
// The clipboard's plain text; empty when it holds none.
std::string clipboardText();

// Installs the backend and returns the previous one; an empty backend
// restores the in-process text.
ClipboardBackend setClipboardBackend(ClipboardBackend backend);

}  // namespace platform
