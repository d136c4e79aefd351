#pragma once
// The process-wide message window during an automation batch: the client's
// own message window object (its prtMessage member) takes every message
// until the batch ends.
#include <string>

#include "platform/MsgBox.h"
#include "platform/automation/Object.h"
#include "platform/qt/Modal.h"

namespace kbxautomation {

// The client's object becomes the message window; null restores the
// workbench's own.
void setClientMessageWindow(automation::ObjectPtr window);
automation::ObjectPtr clientMessageWindow();
// Prints through the current message window; false when that fails.
bool printMessage(const std::string& text);

// While it lives nobody is asked: a message box is printed through the
// message window and takes its default button; a modal dialog is not shown,
// the message window names it and it ends as cancelled.  The previous
// handlers come back at its end.
class HeadlessRun {
 public:
  HeadlessRun();
  ~HeadlessRun();
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

 private:
  platform::MsgBoxHandler savedBox_;
  platform::ModalResponder savedModal_;
};

}  // namespace kbxautomation
