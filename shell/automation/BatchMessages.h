#pragma once
// The process-wide message window during an automation batch: the client's
// own message window object (its prtMessage member) takes every message
// until the batch ends.
#include <string>

#include "platform/automation/Object.h"

namespace kbxautomation {

// The client's object becomes the message window; null restores the
// workbench's own.
void setClientMessageWindow(automation::ObjectPtr window);
automation::ObjectPtr clientMessageWindow();
// Prints through the current message window; false when that fails.
bool printMessage(const std::string& text);

}  // namespace kbxautomation
